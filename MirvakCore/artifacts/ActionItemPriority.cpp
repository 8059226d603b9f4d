/*
 * Turns a priority into its stored text, title, symbol and rank, one switch for each, and reads
 * stored text back by comparing it with what toString gives for the listed priorities. Parsing has
 * no table of its own, so a new enumerator must be added to the switches and to the array in the
 * header before its text can be read back.
 */
#include "MirvakCore/artifacts/ActionItemPriority.h"

namespace mirvak {

std::string_view toString(ActionItemPriority priority) {
    switch (priority) {
    case ActionItemPriority::high:
        return "high";
    case ActionItemPriority::normal:
        return "normal";
    case ActionItemPriority::low:
        return "low";
    }
    // Reached when the value is none of the enumerators, such as one cast from an integer; it then
    // counts as normal, as an unset priority does.
    return "normal";
}

std::optional<ActionItemPriority> parseActionItemPriority(std::string_view raw) {
    for (const ActionItemPriority priority : allActionItemPriorities) {
        if (toString(priority) == raw) {
            return priority;
        }
    }
    return std::nullopt;
}

std::string_view title(ActionItemPriority priority) {
    switch (priority) {
    case ActionItemPriority::high:
        return "High";
    case ActionItemPriority::normal:
        return "Normal";
    case ActionItemPriority::low:
        return "Low";
    }
    return "Normal";
}

std::string_view symbol(ActionItemPriority priority) {
    switch (priority) {
    case ActionItemPriority::high:
        return "flag.fill";
    case ActionItemPriority::normal:
        return "flag";
    case ActionItemPriority::low:
        return "arrow.down";
    }
    return "flag";
}

int precedence(ActionItemPriority priority) {
    switch (priority) {
    case ActionItemPriority::high:
        return 0;
    case ActionItemPriority::normal:
        return 1;
    case ActionItemPriority::low:
        return 2;
    }
    return 1;
}

} // namespace mirvak
