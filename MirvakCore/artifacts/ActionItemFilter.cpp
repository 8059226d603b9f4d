/*
 * Converts the review filter to and from its stored text, gives its label and decides whether an
 * item passes it.
 */
#include "MirvakCore/artifacts/ActionItemFilter.h"

namespace mirvak {

std::string_view toString(ActionItemFilter filter) {
    switch (filter) {
    case ActionItemFilter::open:
        return "open";
    case ActionItemFilter::done:
        return "done";
    case ActionItemFilter::all:
        return "all";
    }
    // Reached only by a value outside the enumerators, which reads as "all".
    return "all";
}

std::optional<ActionItemFilter> parseActionItemFilter(std::string_view raw) {
    for (const ActionItemFilter filter : allActionItemFilters) {
        // Parsing compares with `toString`, so the two cannot drift apart. The match is exact:
        // "Open" gives no filter.
        if (toString(filter) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

std::string_view title(ActionItemFilter filter) {
    switch (filter) {
    case ActionItemFilter::open:
        return "Open";
    case ActionItemFilter::done:
        return "Done";
    case ActionItemFilter::all:
        return "All";
    }
    return "All";
}

bool includes(ActionItemFilter filter, const ActionItem& item) {
    // Tested before the filter, so even `all` hides a dismissed item.
    if (item.isDismissed) {
        return false;
    }
    switch (filter) {
    case ActionItemFilter::open:
        return !item.isDone;
    case ActionItemFilter::done:
        return item.isDone;
    case ActionItemFilter::all:
        return true;
    }
    return false;
}

} // namespace mirvak
