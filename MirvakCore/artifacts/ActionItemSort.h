#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The order of items inside a meeting. Stored as its raw value.
enum class ActionItemSort {
    timeline, // as the document keeps them
    priority, // by priority, then as dueDate
    dueDate,  // by due date, undated last, then creation time, then id
};

inline constexpr std::array<ActionItemSort, 3> allActionItemSorts{ActionItemSort::timeline, ActionItemSort::priority,
                                                                  ActionItemSort::dueDate};

std::string_view toString(ActionItemSort sort);
std::optional<ActionItemSort> parseActionItemSort(std::string_view raw);
// "Meeting order", "Priority first", "Due date first".
std::string_view title(ActionItemSort sort);

} // namespace mirvak
