/*
 * Converts the due-date focus to and from its stored text, gives its label and tests items against
 * it. The date tests work on whole calendar days of the given calendar, counted from the start of
 * the day that holds `now`.
 */
#include "MirvakCore/artifacts/ActionItemFocus.h"

namespace mirvak {

namespace {

constexpr int upcomingDays = 7;

} // namespace

std::string_view toString(ActionItemFocus focus) {
    switch (focus) {
    case ActionItemFocus::everything:
        return "everything";
    case ActionItemFocus::today:
        return "today";
    case ActionItemFocus::overdue:
        return "overdue";
    case ActionItemFocus::upcoming:
        return "upcoming";
    case ActionItemFocus::undated:
        return "undated";
    case ActionItemFocus::highPriority:
        return "highPriority";
    }
    return "everything";
}

std::optional<ActionItemFocus> parseActionItemFocus(std::string_view raw) {
    for (const ActionItemFocus focus : allActionItemFocuses) {
        // Exact, case-sensitive match; unknown text gives no value, and the fallback is left to
        // the caller.
        if (toString(focus) == raw) {
            return focus;
        }
    }
    return std::nullopt;
}

std::string_view title(ActionItemFocus focus) {
    switch (focus) {
    case ActionItemFocus::everything:
        return "Any deadline";
    case ActionItemFocus::today:
        return "Today";
    case ActionItemFocus::overdue:
        return "Overdue";
    case ActionItemFocus::upcoming:
        return "Next 7 days";
    case ActionItemFocus::undated:
        return "No due date";
    case ActionItemFocus::highPriority:
        return "High priority";
    }
    return "Any deadline";
}

bool includes(ActionItemFocus focus, const ActionItem& item, Date now, const ZonedCalendar& calendar) {
    if (item.isDismissed) {
        return false;
    }
    // May be empty; the focuses that depend on today then accept nothing, while the others still
    // work.
    const auto todayStart = calendar.startOfDay(now);
    switch (focus) {
    case ActionItemFocus::everything:
        return true;
    case ActionItemFocus::today:
        return item.dueDate && todayStart && calendar.isSameDay(*item.dueDate, *todayStart);
    case ActionItemFocus::overdue:
        // Measured against the start of the day, not `now`: an item due at 12:00 today is not
        // overdue at 15:00.
        return !item.isDone && item.dueDate && todayStart && *item.dueDate < *todayStart;
    case ActionItemFocus::upcoming: {
        if (!item.dueDate || !todayStart) {
            return false;
        }
        const auto limit = calendar.addingDays(*todayStart, upcomingDays);
        // Includes the first bound and excludes the last: on 4 March the range runs from 4 March
        // 00:00 up to, but not including, 11 March 00:00. Items due today therefore pass both
        // `today` and `upcoming`.
        return limit && *todayStart <= *item.dueDate && *item.dueDate < *limit;
    }
    case ActionItemFocus::undated:
        return !item.dueDate;
    case ActionItemFocus::highPriority:
        return item.priority == ActionItemPriority::high;
    }
    return false;
}

} // namespace mirvak
