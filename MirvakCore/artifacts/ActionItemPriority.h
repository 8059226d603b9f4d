#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The priority a user gives an action item, stored as its raw value text.
// An unset priority counts as normal.
enum class ActionItemPriority {
    high,
    normal,
    low,
};

inline constexpr std::array<ActionItemPriority, 3> allActionItemPriorities{
    ActionItemPriority::high, ActionItemPriority::normal, ActionItemPriority::low};

// "high", "normal", "low".
std::string_view toString(ActionItemPriority priority);
// Exactly the raw values, same letter case; nothing for any other text.
std::optional<ActionItemPriority> parseActionItemPriority(std::string_view raw);
// "High", "Normal", "Low".
std::string_view title(ActionItemPriority priority);
// The symbol shown beside the title (a freedesktop-style icon name is
// chosen by the view from this).
std::string_view symbol(ActionItemPriority priority);
// Order of precedence: high 0, normal 1, low 2.
int precedence(ActionItemPriority priority);

} // namespace mirvak
