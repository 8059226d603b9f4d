#pragma once

#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/ActionItemFilter.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <array>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The visible action items of one meeting, as the overview shows them.
struct ActionItemMeetingGroup {
    std::string meetingID;
    std::string title;
    Date startedAt;
    std::filesystem::path directory;
    std::vector<ActionItem> items;

    const std::string& id() const { return meetingID; }
    bool operator==(const ActionItemMeetingGroup&) const = default;
};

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

// The action items of the library's finished meetings, grouped by meeting,
// newest meeting first; the meetings with transcripts never scanned; the
// meetings whose file cannot be read, each with a problem line. A plain
// value; the grouping functions are pure and run on any thread.
struct ActionItemOverview {
    struct Input {
        std::filesystem::path directory;
        Meeting meeting;
    };

    std::vector<ActionItemMeetingGroup> groups;
    std::vector<std::string> unscannedMeetingIDs;
    std::vector<std::string> unreadableMeetingIDs;
    std::vector<std::string> problems;

    bool operator==(const ActionItemOverview&) const = default;

    // Reads each finished meeting's file; never fails as a whole. A stop
    // request ends the pass between meetings, keeping what was gathered.
    static ActionItemOverview load(const std::vector<Input>& meetings, std::stop_token stop = {});

    // The groups under the filter alone; groups left empty are dropped.
    std::vector<ActionItemMeetingGroup> groupsMatching(ActionItemFilter filter) const;
    // The groups under filter, focus, search text (every whitespace-
    // separated token must occur, ignoring case and diacritics, in the
    // meeting title, item text, effective owner or notes) and sort. Sorting
    // never moves meetings.
    std::vector<ActionItemMeetingGroup> groupsMatching(ActionItemFilter filter, ActionItemFocus focus,
                                               std::string_view search, ActionItemSort sort, Date now,
                                               const ZonedCalendar& calendar) const;

    // Whether `a` comes before `b` under the sort (priority and due date
    // sorts; timeline keeps the order and is not asked).
    static bool comesBefore(const ActionItem& a, const ActionItem& b, ActionItemSort sort);
};

} // namespace mirvak
