#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/ActionItemFilter.h"
#include "MirvakCore/artifacts/ActionItemFocus.h"
#include "MirvakCore/artifacts/ActionItemMeetingGroup.h"
#include "MirvakCore/artifacts/ActionItemSort.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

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

    // The search text of every item (meeting title, text, shown owner and
    // notes), folded once so that a search per keystroke only scans keys:
    // one list per group, one key per item, parallel to `groups`.
    struct SearchKeys {
        std::vector<std::vector<std::string>> perGroup;
    };
    SearchKeys searchKeys() const;
    // `text` compatibility- and case-folded (NFKC_Casefold: "ß" as "ss",
    // ligatures and full-width forms as plain letters, default-ignorable
    // characters such as a soft hyphen dropped), then decomposed without
    // its non-spacing marks, so that plain substring search matches as the
    // case- and diacritic-insensitive search does.
    static std::string searchKey(std::string_view text);
    // As above, with the search matched against `keys` made from this very
    // overview instead of comparing every field with ICU's collator.
    std::vector<ActionItemMeetingGroup> groupsMatching(ActionItemFilter filter, ActionItemFocus focus,
                                                       std::string_view search, ActionItemSort sort, Date now,
                                                       const ZonedCalendar& calendar, const SearchKeys& keys) const;

    // Whether `a` comes before `b` under the sort (priority and due date
    // sorts; timeline keeps the order and is not asked).
    static bool comesBefore(const ActionItem& a, const ActionItem& b, ActionItemSort sort);
};

} // namespace mirvak
