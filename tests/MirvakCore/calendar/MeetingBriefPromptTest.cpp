/*
 * Checks the text a brief is turned into for the AI service, the list of what is disclosed, the
 * fingerprint and the handling of the answer. Helpers make briefs with fixed dates, and
 * Prompt::request writes them out as lines that are compared character by character. Dates in
 * those lines follow ICU's default locale and the zone that is passed in, so each test that calls
 * request sets a ScopedLocale first. The fingerprint covers a version, the instructions and the
 * input, so it changes with any of them.
 */
#include "MirvakCore/calendar/MeetingBriefPrompt.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Prompt = MeetingBriefPrompt;

constexpr double start = 1'800'000'000; // 2027-01-15T08:00:00Z, a Friday
constexpr double day = 86'400;

// Runs with ICU's default locale set, then puts the previous one back.
class ScopedLocale {
public:
    // The old locale is copied in the initialiser, before the body replaces it. ICU's default
    // belongs to the whole process, so code on other threads would see the change as well.
    explicit ScopedLocale(const char* name) : previous_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    // Runs on a fatal assertion too, since that returns from the test, so the next test does not
    // inherit the locale.
    ~ScopedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }
    // A copy would put the old locale back a second time, perhaps after another one had been set.
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    icu::Locale previous_;
};

// Has neither attendees nor meetings; each case adds just what it is about.
MeetingBrief emptyBrief() {
    MeetingBrief brief;
    brief.eventIdentity = "google:primary:x1";
    brief.title = "Roadmap review";
    brief.start = Date{start};
    brief.end = Date{start + 3600};
    return brief;
}

MeetingBriefAttendee attendee(std::string name, std::int64_t met = 0) {
    MeetingBriefAttendee result;
    // Must come before the name is moved from on the next line.
    result.id = "name:" + name;
    result.name = std::move(name);
    result.meetingCount = met;
    // Lists five appearances at most, while meetingCount keeps the full number. The newest comes
    // first, two days before the event: with `met` 2 they fall on January 13 and 12, and the input
    // gives January 13 as the last.
    for (std::int64_t index = 0; index < std::min<std::int64_t>(met, 5); ++index) {
        result.appearances.push_back({"m" + std::to_string(index), "Sync", Date{start - (2 + index) * day},
                                      MeetingBriefMatch::email});
    }
    return result;
}

MeetingBriefItem item(MeetingBriefItem::Relation relation, std::string text) {
    MeetingBriefItem result;
    result.meetingID = "m9";
    result.meetingTitle = "Budget";
    // Thirty days before January 15, 2027 is December 16, 2026, the date in the expected lines.
    result.meetingStartedAt = Date{start - 30 * day};
    result.itemID = "i";
    result.text = std::move(text);
    result.relation = relation;
    return result;
}

// The character before AM is a narrow no-break space, as ICU writes it for en_US; an ordinary
// space would not compare equal. There is no line feed at the end, so each expected text begins
// with its own.
const std::string header = "Upcoming meeting: Roadmap review on Friday, January 15, 2027 at 8:00\u202fAM\n\nAttendees:";

TEST(MeetingBriefPrompt, InputOfSmallBriefs) {
    const ScopedLocale locale("en_US");
    const ZonedCalendar utc = ZonedCalendar::make("UTC", "");
    // Columns: how the brief differs from an empty one, the input.
    struct Case {
        const char* name;
        std::function<void(MeetingBrief&)> change;
        std::string input;
    };
    using Relation = MeetingBriefItem::Relation;
    // The line "Attendees:" stays even when there are none, but the heading for earlier meetings
    // appears only when there is one.
    const std::vector<Case> cases = {
        {"no attendees, no meetings: three lines", [](MeetingBrief&) {}, header},
        {"new attendee with an open item",
         [](MeetingBrief& b) {
             MeetingBriefAttendee a = attendee("Jane Doe");
             a.openItems = {item(Relation::theirs, "Send the deck")};
             a.openItemCount = 1;
             b.attendees = {a};
         },
         header + "\n- Jane Doe: no earlier meetings recorded\n"
                  "  - Open item (theirs, from Budget on Dec 16, 2026): Send the deck"},
        {"met once and twice",
         [](MeetingBrief& b) { b.attendees = {attendee("Jane Doe", 1), attendee("Bo Kim", 2)}; },
         header + "\n- Jane Doe: met 1 time, last on Jan 13, 2027\n- Bo Kim: met 2 times, last on Jan 13, 2027"},
        {"an address as name, at signs only, organisation and organiser",
         [](MeetingBrief& b) {
             // Of a name that is an address only the part before the at sign is sent, in keeping
             // with the disclosure's promise of no email addresses. "@@" leaves nothing of itself,
             // so the word "Attendee" takes its place.
             MeetingBriefAttendee address = attendee("jane.doe@acme.com");
             address.organization = "Acme";
             MeetingBriefAttendee signs = attendee("@@");
             signs.isOrganizer = true;
             MeetingBriefAttendee both = attendee("Bo Kim");
             both.organization = "Acme Labs";
             both.isOrganizer = true;
             b.attendees = {address, signs, both};
         },
         header + "\n- jane.doe (Acme): no earlier meetings recorded\n- Attendee, organizer: no earlier meetings "
                  "recorded\n- Bo Kim (Acme Labs), organizer: no earlier meetings recorded"},
        {"each relation",
         [](MeetingBrief& b) {
             MeetingBriefAttendee a = attendee("Jane Doe");
             // openItemCount is not set here and the lines are written all the same: they come
             // from the list, not from the count.
             a.openItems = {item(Relation::theirs, "A"), item(Relation::yours, "B"), item(Relation::mentions, "C")};
             b.attendees = {a};
         },
         header + "\n- Jane Doe: no earlier meetings recorded\n  - Open item (theirs, from Budget on Dec 16, 2026): A\n"
                  "  - Open item (yours, from Budget on Dec 16, 2026): B\n"
                  "  - Open item (mentions them, from Budget on Dec 16, 2026): C"},
        {"related meetings with and without points",
         [](MeetingBrief& b) {
             using Kind = MeetingBriefPoint::Kind;
             // Each point becomes a line under its meeting, with its kind as the label and in the
             // order given. The length of 1800 seconds is not part of the input. The second
             // meeting has no points and is reduced to its title and date.
             MeetingBriefMeeting withPoints{"m1", "Sync", Date{start - 7 * day}, 1800, {}, false, {{Kind::overview, "We planned.", {}, {}}, {Kind::decision, "Ship.", {}, {}}, {Kind::topic, "Budget.", {}, {}}, {Kind::question, "Who pays?", {}, {}}}, true};
             MeetingBriefMeeting bare{"m2", "Kickoff", Date{start - 14 * day}, 600, {}, true, {}, false};
             b.recentMeetings = {withPoints, bare};
         },
         header + "\n\nEarlier related meetings:\n- Sync on Jan 8, 2027\n  - Overview: We planned.\n"
                  "  - Decision: Ship.\n  - Topic: Budget.\n  - Question: Who pays?\n- Kickoff on Jan 1, 2027"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh brief for each case, so that no change carries over to the next.
        MeetingBrief brief = emptyBrief();
        c.change(brief);
        const MeetingBriefEnhancementRequest request = Prompt::request(brief, utc);
        EXPECT_EQ(request.input, c.input);
        EXPECT_EQ(request.eventIdentity, "google:primary:x1");
        EXPECT_EQ(request.instructions, Prompt::instructions);
        EXPECT_EQ(request.disclosure, Prompt::disclosure());
        // Puts the hashed text together again by hand: version, instructions and input, with a
        // line feed between them. Changing the version, the order or the separators fails here
        // even when the input is the same.
        EXPECT_EQ(request.fingerprint,
                  sha256Hex("meeting-brief-1\n" + std::string(Prompt::instructions) + "\n" + request.input));
    }
}

TEST(MeetingBriefPrompt, DatesFollowTheLocaleAndTheCalendarsZone) {
    const ScopedLocale locale("pt_BR");
    MeetingBrief brief = emptyBrief();
    brief.attendees = {attendee("Jane Doe", 1)};
    // São Paulo is three hours behind UTC, so 08:00 becomes 05:00. Only the dates and times are in
    // Portuguese; the words around them stay English in any locale.
    const std::string input = Prompt::request(brief, ZonedCalendar::make("America/Sao_Paulo", "")).input;
    EXPECT_EQ(input, "Upcoming meeting: Roadmap review on sexta-feira, 15 de janeiro de 2027 \u00e0s 05:00\n\nAttendees:\n"
                     "- Jane Doe: met 1 time, last on 13 de jan. de 2027");
}

TEST(MeetingBriefPrompt, FingerprintChangesWithAnyCharacterAndWithTheZone) {
    const ScopedLocale locale("en_US");
    MeetingBrief brief = emptyBrief();
    brief.attendees = {attendee("Jane Doe", 1)};
    const auto utc = ZonedCalendar::make("UTC", "");
    const std::string fingerprint = Prompt::request(brief, utc).fingerprint;
    EXPECT_EQ(Prompt::request(brief, utc).fingerprint, fingerprint);
    // SHA-256 has 32 bytes, written as two hexadecimal digits each.
    EXPECT_EQ(fingerprint.size(), 64u);
    MeetingBrief renamed = brief;
    renamed.title += "!";
    EXPECT_NE(Prompt::request(renamed, utc).fingerprint, fingerprint);
    // 8:00 UTC is the day before in Honolulu.
    EXPECT_NE(Prompt::request(brief, ZonedCalendar::make("Pacific/Honolulu", "")).fingerprint, fingerprint);
    // The same input under other instructions or another version.
    const std::string input = Prompt::request(brief, utc).input;
    // Version and instructions are constants that a test can't change, so the other texts are
    // hashed directly.
    EXPECT_NE(sha256Hex("meeting-brief-2\n" + std::string(Prompt::instructions) + "\n" + input), fingerprint);
    EXPECT_NE(sha256Hex("meeting-brief-1\n" + std::string(Prompt::instructions) + ".\n" + input), fingerprint);
}

TEST(MeetingBriefPrompt, InputLimitCountsCharacters) {
    const ScopedLocale locale("en_US");
    const auto utc = ZonedCalendar::make("UTC", "");
    // Text in which bytes and characters differ widely: a limit counted in bytes would be reached
    // after about 1,300 of these.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one character, 18 bytes
    const std::int64_t headerLength = text::characterCount(header) + 1;      // and the line feed
    // Once exactly at the limit, once a single character over it.
    for (const std::int64_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        MeetingBrief brief = emptyBrief();
        MeetingBriefAttendee a = attendee("x");
        std::string name;
        // What is left for the name after the header line, the "- " before it and the words after
        // it: 24,000 - 84 - 30 - 2 = 23,884 characters. The size in bytes can be used for those
        // words because they are plain ASCII.
        const std::int64_t wanted = Prompt::maximumInputCharacters - headerLength -
                                    static_cast<std::int64_t>(std::string(": no earlier meetings recorded").size()) -
                                    2 + extra;
        for (std::int64_t index = 0; index < wanted; ++index) {
            name += family;
        }
        a.name = name;
        brief.attendees = {a};
        const std::string input = Prompt::request(brief, utc).input;
        if (extra == 0) {
            EXPECT_EQ(text::characterCount(input), 24'000);
            EXPECT_FALSE(input.ends_with("[truncated]"));
        } else {
            // The mark is added on top of the limit: 24,000 characters, a line feed and the 11 of
            // "[truncated]".
            EXPECT_EQ(text::characterCount(input), 24'012);
            EXPECT_TRUE(input.ends_with("\n[truncated]"));
        }
    }
}

TEST(MeetingBriefPrompt, ValidatedOutput) {
    EXPECT_EQ(Prompt::validatedOutput("  - Ask about the budget\n"), "- Ask about the budget");
    try {
        // The line separator U+2028 counts as white space like the others, so nothing is left and
        // the call must throw.
        Prompt::validatedOutput(" \n\t \u2028");
        ADD_FAILURE() << "an empty answer passed";
    } catch (const CatalogError& error) {
        EXPECT_TRUE(error.isInvalid());
        EXPECT_EQ(error.description(), "The AI service returned an empty brief.");
    }
    const std::string heart = "\u2764\uFE0F"; // one character of two scalars
    std::string exact;
    for (int index = 0; index < 6000; ++index) {
        exact += heart;
    }
    EXPECT_EQ(Prompt::validatedOutput(exact), exact);
    // The limit is 6,000 characters, not scalars, of which `exact` has 12,000. A longer answer is
    // cut to 6,000 and the ellipsis comes on top.
    EXPECT_EQ(Prompt::validatedOutput(exact + "x"), exact + "\u2026");
}

// The consent's list says that open items go with their meetings' titles
// and dates: those meetings need not be among the related ones sent.
TEST(MeetingBriefPrompt, AnOpenItemOfAnOlderMeetingSendsThatMeetingsTitle) {
    const ScopedLocale locale("en_US");
    const CalendarAttendee jane{"Jane Doe", "jane.doe@acme.com", false};
    std::vector<std::shared_ptr<const ExploreMeeting>> meetings;
    // Five meetings with Jane, one to five days before the event. The oldest is the only one with
    // an action item.
    for (int index = 1; index <= 5; ++index) {
        ExploreMeeting meeting;
        meeting.id = "m" + std::to_string(index);
        meeting.title = index == 5 ? "Budget kickoff" : "Sync " + std::to_string(index);
        meeting.startedAt = Date{start - index * day};
        meeting.attendees = {jane};
        if (index == 5) {
            ActionItem item;
            item.id = "i1";
            item.text = "Send the budget";
            item.owner = "Jane Doe";
            meeting.actionItems = {item};
        }
        meetings.push_back(std::make_shared<const ExploreMeeting>(std::move(meeting)));
    }
    const CalendarEvent event =
        CalendarEvent::make("x1", CalendarProvider::google, "primary", "Roadmap review", Date{start},
                            Date{start + 3600}, {jane}, std::nullopt, std::nullopt, std::nullopt, true, false, false);
    const MeetingBrief brief = MeetingBriefBuilder::build(event, meetings, {}, {}, std::nullopt, Date{start});
    // The newest four fill the list, so "Budget kickoff" drops out of it. Its item is still open
    // for Jane and brings the title along.
    ASSERT_EQ(brief.recentMeetings.size(), 4u);
    EXPECT_NE(brief.recentMeetings.back().title, "Budget kickoff");
    const std::string input = Prompt::request(brief, ZonedCalendar::make("UTC", "")).input;
    EXPECT_NE(input.find("  - Open item (theirs, from Budget kickoff on Jan 10, 2027): Send the budget"),
              std::string::npos)
        << input;
    // Ties the wording of the list to the line just checked: whoever changes one has to look at
    // the other.
    EXPECT_NE(Prompt::disclosure()[3].find("with the title and date of the meeting each comes from"),
              std::string::npos);
}

TEST(MeetingBriefPrompt, DisclosureNamesTheMeetingsOfOpenItems) {
    // Compared word for word and in order. When the prompt starts to send something else, this
    // list has to change with it.
    EXPECT_EQ(Prompt::disclosure(),
              (std::vector<std::string>{
                  "The event title and start time",
                  "Attendee names and organizations inferred from email domains (not email addresses)",
                  "How often and when you last met each attendee",
                  "Text of open action items involving them, with the title and date of the meeting each comes from",
                  "Titles, dates and summary points of up to 4 related meetings"}));
    // Notices an edit of the instructions that changes their length in bytes; one that keeps the
    // length gets past this line.
    EXPECT_EQ(std::string(Prompt::instructions).size(), 457u);
}

} // namespace
} // namespace mirvak
