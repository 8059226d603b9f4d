/*
 * Builds action items and meetings in code and checks how they are gathered, filtered, sorted and
 * written out as Markdown. The load tests save real item files in a temporary folder and read them
 * back through `ActionItemOverview::load`. The focus, group and export tests skip the disk and
 * work on values made in memory. The current moment and the calendar are passed in where days
 * matter, so results don't depend on the machine's clock or time zone. Most expectations are
 * tables whose rows run through one loop, with the row's name added to a failure by
 * `SCOPED_TRACE`.
 */
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ActionItemChecklistExport.h"
#include "MirvakCore/artifacts/ActionItemOverview.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Shared by the test calendar and the meetings' own time zone, so both agree on where a day
// starts. The daylight saving test also depends on this zone's clock change.
constexpr const char* zone = "Europe/Lisbon";

ZonedCalendar lisbon() {
    return ZonedCalendar::gregorian(zone);
}

// Noon is the default hour, well away from midnight, so a test that cares about a day's edge has
// to pass the hour itself.
Date day(int year, int month, int dayOfMonth, int hour = 12) {
    return lisbon().date(year, month, dayOfMonth, hour).value();
}

// A manual item needs no source, offset or match key, so this is the smallest valid item. Each one
// gets the same creation time, which means that sorting by creation can't tell two of them apart
// unless a test changes it.
ActionItem item(std::string id, std::string text = "Task") {
    ActionItem result;
    result.id = std::move(id);
    result.origin = ActionItem::Origin::manual;
    result.text = std::move(text);
    result.owner = "You";
    result.isUserEdited = true;
    result.createdAt = Date{1000};
    return result;
}

Meeting meetingNamed(const std::string& title, Date startedAt, SessionState state = SessionState::finalized) {
    Meeting meeting(title, 0, {Source{"microphone", "Mic", "microphone"}});
    meeting.startedAt = startedAt;
    meeting.timezone = zone;
    meeting.state = state;
    return meeting;
}

class ActionItemOverviewLoadTest : public ::testing::Test {
protected:
    // Creates the meeting's folder and returns it with the meeting, ready to hand to `load`. The
    // saved document carries the id of this same meeting object, since a file that names another
    // meeting is refused as invalid.
    ActionItemOverview::Input addMeeting(const std::string& name, Date startedAt, std::vector<ActionItem> items,
                                         SessionState state = SessionState::finalized, bool transcripts = false) {
        const fs::path folder = temporary_.path() / name;
        fs::create_directories(folder);
        Meeting meeting = meetingNamed(name, startedAt, state);
        // With no items there is no file at all, which is a different state from a file whose
        // items are all dismissed. The tests below need both.
        if (!items.empty()) {
            ActionItemArtifacts::save(ActionItemsDocument(meeting.id(), 1, std::nullopt, {}, std::move(items)), folder);
        }
        if (transcripts) {
            // The revision folder stays empty: its presence is enough for `load` to count the
            // meeting as having transcripts.
            fs::create_directories(folder / "transcripts" / "rev-1");
        }
        return {folder, meeting};
    }

    // gtest builds a new fixture object for each test, so each test works with its own folder
    // object.
    test::TemporaryFolder temporary_;
};

// Nine meetings go in and three groups come out. Groups run from the latest start to the earliest,
// and equal starts are ordered by ascending meeting id. Meetings still recording or paused appear
// in no list, and neither does one whose items are all dismissed.
TEST_F(ActionItemOverviewLoadTest, ListsAndOrder) {
    ActionItem hidden = item("x-hidden");
    // Extracted items must have a source, an offset and a match key to be valid, so all three are
    // set. Dismissal is then the one reason for this item to stay out of the groups.
    hidden.origin = ActionItem::Origin::extracted;
    hidden.offset = 1;
    hidden.sourceID = "microphone";
    hidden.matchKey = "k";
    hidden.isDismissed = true;
    const auto older = addMeeting("Older", day(2025, 3, 1), {item("m-1")});
    const auto newer = addMeeting("Newer", day(2025, 3, 5), {item("m-2")});
    auto same = addMeeting("Same start", day(2025, 3, 1), {item("m-3")});
    // The recording and paused meetings start on 9 March, later than all the others, so either
    // would head the list if its state were ignored.
    const auto recording = addMeeting("Recording", day(2025, 3, 9), {item("m-4")}, SessionState::recording);
    const auto paused = addMeeting("Paused", day(2025, 3, 9), {item("m-5")}, SessionState::paused);
    // No item file but a transcript folder makes a meeting unscanned. The next one, "Nothing",
    // lacks both and must not be reported.
    const auto unscanned = addMeeting("Unscanned", day(2025, 3, 2), {}, SessionState::incomplete, true);
    const auto nothing = addMeeting("Nothing", day(2025, 3, 2), {});
    const auto allHidden = addMeeting("All hidden", day(2025, 3, 2), {hidden});
    auto unreadable = addMeeting("Broken", day(2025, 3, 3), {});
    // Written by hand because `save` is given documents of the current schema. The meeting id "x"
    // is wrong too, yet the expected problem speaks of a newer version, so the version has to be
    // judged before the id.
    test::writeFile(unreadable.directory / "action-items.json",
                    "{\"schemaVersion\":2,\"meetingID\":\"x\",\"extractorVersion\":1,\"transcriptIDs\":[],\"items\":[]}");

    const ActionItemOverview overview = ActionItemOverview::load(
        {older, newer, same, recording, paused, unscanned, nothing, allHidden, unreadable});
    std::vector<std::string> titles;
    for (const auto& group : overview.groups) {
        titles.push_back(group.title);
    }
    // The ids aren't set by this test, so which of the two 1 March meetings comes first is worked
    // out at run time.
    const bool olderFirst = older.meeting.id() < same.meeting.id();
    EXPECT_EQ(titles, (std::vector<std::string>{"Newer", olderFirst ? "Older" : "Same start",
                                                 olderFirst ? "Same start" : "Older"}));
    EXPECT_EQ(overview.unscannedMeetingIDs, std::vector<std::string>{unscanned.meeting.id()});
    EXPECT_EQ(overview.unreadableMeetingIDs, std::vector<std::string>{unreadable.meeting.id()});
    // A problem line joins the meeting's title and the error message, while the list above holds
    // the bare id for the same meeting.
    EXPECT_EQ(overview.problems,
              std::vector<std::string>{"Broken: The action items were saved by a newer version of Mirvak."});
}

TEST_F(ActionItemOverviewLoadTest, StopEndsThePassEarly) {
    const auto first = addMeeting("First", day(2025, 3, 1), {item("m-1")});
    std::stop_source stop;
    // The stop is requested before `load` starts, so the outcome doesn't hang on thread timing.
    // The meeting has a visible item and would otherwise give one group.
    stop.request_stop();
    EXPECT_TRUE(ActionItemOverview::load({first}, stop.get_token()).groups.empty());
}

// The focus rule from Wednesday 12 March 2025 at 15:00 in Lisbon.
TEST(ActionItemFocusTest, Table) {
    // Mid-afternoon leaves room for a due time that has passed on the same day: 01:00 on 12 March
    // must still count as today, not as overdue.
    const Date now = day(2025, 3, 12, 15);
    // name | due date | done | priority | focuses that include it
    struct Case {
        const char* name;
        std::optional<Date> due;
        bool done;
        std::optional<ActionItemPriority> priority;
        // Focuses left out of this list are expected to be false, so a row also guards against an
        // item turning up where it doesn't belong.
        std::vector<ActionItemFocus> included;
    };
    using F = ActionItemFocus;
    // The upcoming window runs from today's midnight up to, but not including, midnight seven days
    // later: here from 12 March 00:00 to 19 March 00:00. One second before the end is in, the end
    // itself is out. Finishing an item takes it out of overdue but not out of undated.
    const std::vector<Case> cases = {
        {"due earlier today", day(2025, 3, 12, 1), false, std::nullopt, {F::everything, F::today, F::upcoming}},
        {"due yesterday", day(2025, 3, 11), false, std::nullopt, {F::everything, F::overdue}},
        {"done and due yesterday", day(2025, 3, 11), true, std::nullopt, {F::everything}},
        {"due at today's start", day(2025, 3, 12, 0), false, std::nullopt, {F::everything, F::today, F::upcoming}},
        {"due at the limit", day(2025, 3, 19, 0), false, std::nullopt, {F::everything}},
        {"due just before the limit", Date{day(2025, 3, 19, 0).secondsSince1970 - 1}, false, std::nullopt,
         {F::everything, F::upcoming}},
        {"undated", std::nullopt, false, std::nullopt, {F::everything, F::undated}},
        {"unset priority is not high", std::nullopt, true, std::nullopt, {F::everything, F::undated}},
        {"high priority", std::nullopt, false, ActionItemPriority::high,
         {F::everything, F::undated, F::highPriority}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItem subject = item("m-1");
        subject.dueDate = c.due;
        subject.isDone = c.done;
        subject.priority = c.priority;
        // Walks all the focuses rather than the row's own list, which is what checks the ones that
        // must not match.
        for (const ActionItemFocus focus : allActionItemFocuses) {
            SCOPED_TRACE(std::string(toString(focus)));
            const bool expected = std::find(c.included.begin(), c.included.end(), focus) != c.included.end();
            EXPECT_EQ(includes(focus, subject, now, lisbon()), expected);
        }
        // Dismissal overrides even the widest focus, whatever the row's date, priority or done
        // state.
        subject.isDismissed = true;
        EXPECT_FALSE(includes(ActionItemFocus::everything, subject, now, lisbon()));
    }
}

TEST(ActionItemFocusTest, UpcomingAcrossADaylightSavingChange) {
    // Lisbon moves its clocks forward on 30 March 2025: seven calendar days
    // from 27 March end at local midnight of 3 April, not an hour off.
    const Date now = day(2025, 3, 27, 10);
    ActionItem subject = item("m-1");
    subject.dueDate = Date{day(2025, 4, 3, 0).secondsSince1970 - 1};
    EXPECT_TRUE(includes(ActionItemFocus::upcoming, subject, now, lisbon()));
    // Seven times 24 hours from midnight of 27 March would end at 01:00 on 3 April, because the
    // night of the change is an hour short. Such a window would wrongly take in this midnight, so
    // the end must come from calendar days.
    subject.dueDate = day(2025, 4, 3, 0);
    EXPECT_FALSE(includes(ActionItemFocus::upcoming, subject, now, lisbon()));
}

// Items are placed so that each sort gives a different order. "m-low" and "m-early" share a due
// date, "m-unset" and "m-early" both lack a priority, and "m-unset" also lacks a date. "m-done"
// shows up only where the filter lets finished items through.
ActionItemOverview sampleOverview() {
    ActionItem high = item("m-high", "Ship the build");
    high.priority = ActionItemPriority::high;
    high.dueDate = day(2025, 3, 20);
    ActionItem low = item("m-low", "Tidy the wiki");
    low.priority = ActionItemPriority::low;
    low.dueDate = day(2025, 3, 13);
    ActionItem unset = item("m-unset", "Order lunch");
    unset.notes = "Caf\xC3\xA9 on the corner";
    ActionItem early = item("m-early", "Book the room");
    early.dueDate = day(2025, 3, 13);
    // Earlier than the 1000 given by `item`, which settles the tie on 13 March in favour of
    // "m-early".
    early.createdAt = Date{500};
    ActionItem done = item("m-done", "Old thing");
    done.isDone = true;
    ActionItemOverview overview;
    overview.groups.push_back({"meeting-b", "Budget review", day(2025, 3, 10), "/b", {high, low, unset, early, done}});
    overview.groups.push_back({"meeting-a", "Kickoff", day(2025, 3, 1), "/a", {item("m-other", "Write notes")}});
    return overview;
}

// Flattens groups into one list, with a colon after each meeting id to mark where a group starts.
// A group left without items would still show as a lone "meeting-a:", so the comparison notices
// groups that should have been dropped.
std::vector<std::string> idsOf(const std::vector<ActionItemMeetingGroup>& groups) {
    std::vector<std::string> ids;
    for (const auto& group : groups) {
        ids.push_back(group.meetingID + ":");
        for (const auto& entry : group.items) {
            ids.push_back(entry.id);
        }
    }
    return ids;
}

TEST(ActionItemOverviewGroupsTest, FilterSearchAndSort) {
    const ActionItemOverview overview = sampleOverview();
    const Date now = day(2025, 3, 12, 15);
    using V = std::vector<std::string>;
    // name | filter | search | sort | expected ids
    struct Case {
        const char* name;
        ActionItemFilter filter;
        std::string search;
        ActionItemSort sort;
        V expected;
    };
    // Sorting works inside a group and leaves the order of the meetings alone. Blank search text
    // acts as no search. Each word may be found in a different place: for "budget ship", "budget"
    // comes from the meeting title and "ship" from the item text, so only "m-high" has both. In
    // the priority row "m-early" passes "m-unset" although the document lists it later, so equal
    // priorities don't simply keep document order.
    const std::vector<Case> cases = {
        {"timeline keeps document order", ActionItemFilter::open, "  \n ", ActionItemSort::timeline,
         {"meeting-b:", "m-high", "m-low", "m-unset", "m-early", "meeting-a:", "m-other"}},
        {"priority: unset between high and low", ActionItemFilter::open, "", ActionItemSort::priority,
         {"meeting-b:", "m-high", "m-early", "m-unset", "m-low", "meeting-a:", "m-other"}},
        {"due date: equal dates by creation, undated last", ActionItemFilter::open, "", ActionItemSort::dueDate,
         {"meeting-b:", "m-early", "m-low", "m-high", "m-unset", "meeting-a:", "m-other"}},
        {"cafe finds Café in notes", ActionItemFilter::all, "cafe", ActionItemSort::timeline,
         {"meeting-b:", "m-unset"}},
        {"CAFE too", ActionItemFilter::all, "CAFE", ActionItemSort::timeline, {"meeting-b:", "m-unset"}},
        {"title token lets the meeting through", ActionItemFilter::all, "kickoff", ActionItemSort::timeline,
         {"meeting-a:", "m-other"}},
        {"two tokens must both occur", ActionItemFilter::all, "budget ship", ActionItemSort::timeline,
         {"meeting-b:", "m-high"}},
        {"done filter", ActionItemFilter::done, "", ActionItemSort::timeline, {"meeting-b:", "m-done"}},
        {"nothing left drops every group", ActionItemFilter::all, "zebra", ActionItemSort::timeline, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(overview.groupsMatching(c.filter, ActionItemFocus::everything, c.search, c.sort, now, lisbon())),
                  c.expected);
    }
    // Leaving out the other arguments must give the same result as the table's done row, which
    // pins their defaults.
    EXPECT_EQ(idsOf(overview.groupsMatching(ActionItemFilter::done)), (V{"meeting-b:", "m-done"}));
    EXPECT_EQ(parseActionItemSort("dueDate"), ActionItemSort::dueDate);
    EXPECT_EQ(title(ActionItemFocus::upcoming), "Next 7 days");
    // Parsing is case-sensitive: the capitalised form gives no value instead of a near match.
    EXPECT_FALSE(parseActionItemFocus("Everything").has_value());
}

TEST(ActionItemChecklistExportTest, EmptyAndAllDismissed) {
    EXPECT_EQ(ActionItemChecklistExport::markdown({}, lisbon()), "# Mirvak action items\n");
    ActionItem hidden = item("m-1");
    // A group with nothing visible must leave no section heading or meeting date behind, so the
    // output equals that of an empty list.
    hidden.isDismissed = true;
    EXPECT_EQ(ActionItemChecklistExport::markdown({{"m", "T", day(2025, 3, 1), "/m", {hidden}}}, lisbon()),
              "# Mirvak action items\n");
}

TEST(ActionItemChecklistExportTest, LinesOfAGroup) {
    ActionItem full = item("m-1", "Send the deck");
    full.owner = "Ops";
    full.priority = ActionItemPriority::high;
    full.dueDate = day(2026, 3, 20);
    // 725 seconds are 12 minutes and 5 seconds, printed as 12:05 at the end of the line.
    full.offset = 725;
    // The run of two line breaks becomes one space, since a checklist entry has to stay on a
    // single line.
    ActionItem bare = item("m-2", "Line\n\none");
    // An empty owner still leaves the separator and its trailing space in the expected line.
    bare.owner = "";
    bare.isDone = true;
    // Both kinds of line break end a note line, and the CR LF pair counts once, giving three
    // quoted lines and no blank one between them.
    bare.notes = "first\r\nsecond\rthird";
    ActionItem empty = item("m-3", "Empty notes");
    // The assigned owner is printed in place of "You". Normal priority adds nothing to the line,
    // unlike high.
    empty.assignedOwner = "Ana";
    empty.priority = ActionItemPriority::normal;
    // Notes that are set but empty give one blank quoted line, while the first item, with no
    // notes, gives none.
    empty.notes = "";
    const std::string text = ActionItemChecklistExport::markdown(
        {{"m", "Q1 (plan). #2 & more: go", day(2026, 3, 2), "/m", {full, bare, empty}}}, lisbon());
    EXPECT_EQ(text,
              "# Mirvak action items\n"
              "\n"
              "## Q1 (plan). #2 & more: go\n"
              "\n"
              "Meeting: 2026-03-02\n"
              "\n"
              "- [ ] Send the deck \xE2\x80\x94 Ops \xC2\xB7 High priority \xC2\xB7 Due 2026-03-20 \xC2\xB7 12:05\n"
              "- [x] Line one \xE2\x80\x94 \n"
              "  > first\n"
              "  > second\n"
              "  > third\n"
              "- [ ] Empty notes \xE2\x80\x94 Ana\n"
              "  > \n");
}

TEST(ActionItemChecklistExportTest, EscapingAndControlCharacters) {
    struct Case {
        const char* name;
        std::string input;
        // What needs escaping depends on where the text lands: "1." would start a list at the
        // start of a line but is harmless inside one, and a trailing number sign would be
        // swallowed only in a heading.
        MarkdownPlace place;
        std::string expected;
    };
    // Line breaks are turned into spaces before markup is judged, so a pair of stars split over
    // two lines is still escaped. A star followed by a combining mark forms one visible character
    // with it, yet must be escaped as a star. The NUL is added as a single `char` because a string
    // literal would end there.
    const std::vector<Case> cases = {
        // name                                   input   place   expected
        {"a sentence keeps its punctuation", "Send the deck (v2). Then #3 - done!", MarkdownPlace::inLine,
         "Send the deck (v2). Then #3 - done!"},
        {"markup escaped", "*Q3* [plan] `x` <b>", MarkdownPlace::inLine, "\\*Q3\\* \\[plan\\] \\`x\\` \\<b>"},
        {"a list marker of a note line", "1. first", MarkdownPlace::lineStart, "1\\. first"},
        {"a heading's closing number sign", "Retro #", MarkdownPlace::heading, "Retro \\#"},
        {"a star before a combining mark", "*\xCC\x81x*", MarkdownPlace::inLine, "\\*\xCC\x81x\\*"},
        {"emphasis across a line break", "*Q3\nplan*", MarkdownPlace::inLine, "\\*Q3 plan\\*"},
        {"escape and NUL removed, tab kept", std::string("a\x1B[31mb\tc") + '\0' + "d", MarkdownPlace::inLine,
         "a[31mb\tcd"},
        {"line breaks at the ends vanish", "\r\n\u2028x\u2029\n", MarkdownPlace::inLine, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActionItemChecklistExport::escapedMarkdown(c.input, c.place), c.expected);
    }
    // Runs a control character through the whole export, to show that notes are filtered as well
    // and not just text passed to `escapedMarkdown` directly.
    ActionItem noted = item("m-1", "Text");
    noted.notes = "bell\x07here";
    const std::string text = ActionItemChecklistExport::markdown({{"m", "T", day(2025, 3, 1), "/m", {noted}}}, lisbon());
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_NE(text.find("  > bellhere\n"), std::string::npos);
}

TEST(ActionItemChecklistExportTest, DaysFollowTheCalendar) {
    // 23:30 in New York on 20 March is 21 March in Tokyo.
    const Date late = ZonedCalendar::gregorian("America/New_York").date(2026, 3, 20, 23).value();
    EXPECT_EQ(ActionItemChecklistExport::dayText(late, ZonedCalendar::gregorian("America/New_York")), "2026-03-20");
    EXPECT_EQ(ActionItemChecklistExport::dayText(late, ZonedCalendar::gregorian("Asia/Tokyo")), "2026-03-21");
    // ICU reports failure through this status, so the assertion must come before the calendar is
    // dereferenced. The created time zone needs no owner here, because `createInstance` adopts it.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> buddhist(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Asia/Bangkok"),
                                      icu::Locale("th_TH@calendar=buddhist"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    // The year is that of the calendar passed in: 2026 is 2569 in the Buddhist era, 543 years
    // ahead. Bangkok has already reached the 21st.
    EXPECT_EQ(ActionItemChecklistExport::dayText(late, ZonedCalendar(*buddhist)), "2569-03-21");
}

} // namespace
} // namespace mirvak
