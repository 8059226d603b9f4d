#pragma once

#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The due-date focus of the overview. Stored as its raw value.
enum class ActionItemFocus {
    everything,
    today,
    overdue,
    upcoming,
    undated,
    highPriority,
};

inline constexpr std::array<ActionItemFocus, 6> allActionItemFocuses{
    ActionItemFocus::everything, ActionItemFocus::today,   ActionItemFocus::overdue,
    ActionItemFocus::upcoming,   ActionItemFocus::undated, ActionItemFocus::highPriority};

std::string_view toString(ActionItemFocus focus);
std::optional<ActionItemFocus> parseActionItemFocus(std::string_view raw);
// "Any deadline", "Today", "Overdue", "Next 7 days", "No due date", "High
// priority".
std::string_view title(ActionItemFocus focus);
// Whether the item passes the focus on the calendar day of `now`. A
// dismissed item never does; only `overdue` looks at `isDone`.
bool includes(ActionItemFocus focus, const ActionItem& item, Date now, const ZonedCalendar& calendar);

} // namespace mirvak
