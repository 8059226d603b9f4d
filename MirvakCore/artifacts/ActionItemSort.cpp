/*
 * Gives a sort order its stored text and its title, and finds the order again by comparing text
 * with toString over the listed sorts.
 */
#include "MirvakCore/artifacts/ActionItemSort.h"

namespace mirvak {

std::string_view toString(ActionItemSort sort) {
    switch (sort) {
    case ActionItemSort::timeline:
        return "timeline";
    case ActionItemSort::priority:
        return "priority";
    case ActionItemSort::dueDate:
        return "dueDate";
    }
    return "timeline";
}

// The match is exact: "dueDate" is found, while "duedate" or an empty text gives nothing and
// leaves the choice of a default to the caller.
std::optional<ActionItemSort> parseActionItemSort(std::string_view raw) {
    for (const ActionItemSort sort : allActionItemSorts) {
        if (toString(sort) == raw) {
            return sort;
        }
    }
    return std::nullopt;
}

std::string_view title(ActionItemSort sort) {
    switch (sort) {
    case ActionItemSort::timeline:
        return "Meeting order";
    case ActionItemSort::priority:
        return "Priority first";
    case ActionItemSort::dueDate:
        return "Due date first";
    }
    return "Meeting order";
}

} // namespace mirvak
