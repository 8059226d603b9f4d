/*
 * Checks the wording rules of the brief's views as plain functions: brief data goes in, a string,
 * an optional string or a yes or no comes out, with no window and no event loop. Small helpers
 * build people and past meetings around a constant time and a constant English calendar, so
 * relative words such as "yesterday" come out the same on whatever day the tests run. The tests
 * compare whole sentences, so a changed wording has to be changed here too. An absent line is an
 * empty optional for the counted lines and an empty string for captions and details.
 */
#include "Mirvak/calendar-views/MeetingBriefViewRules.h"

#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double day = 86'400;
const Date now{1'800'000'000};

// before(day) is the same time on the day before `now`.
Date before(double seconds) {
    return Date{now.secondsSince1970 - seconds};
}

// Zone and locale are both given, since the zone sets where a day ends and the locale sets the
// words, so the computer's own settings play no part.
ZonedCalendar english() {
    return ZonedCalendar::make("Europe/Lisbon", "en_US");
}

MeetingBriefAppearance appearance(const std::string& id, Date startedAt, MeetingBriefMatch match) {
    MeetingBriefAppearance result;
    result.meetingID = id;
    result.title = "Planning " + id;
    result.startedAt = startedAt;
    result.match = match;
    return result;
}

// The count is given apart from the appearances, as the met line takes its number from the one and
// its date from the other. No email is set; the id only looks like one.
MeetingBriefAttendee person(std::int64_t count, std::vector<MeetingBriefAppearance> appearances) {
    MeetingBriefAttendee result;
    result.id = "ana@example.com";
    result.name = "Ana Lima";
    result.meetingCount = count;
    result.appearances = std::move(appearances);
    return result;
}

TEST(MeetingBriefViewRulesTest, TheMetLine) {
    const ZonedCalendar calendar = english();
    const Date yesterday = before(day);

    struct Case {
        const char* name;
        MeetingBriefAttendee attendee;
        std::string expected;
    };
    std::vector<MeetingBriefAppearance> five;
    for (int index = 0; index < 5; ++index) {
        // The appearances lie 21, 22, 23, 24 and 25 days back, newest first. The line reads the
        // first, and 21 days are 3 weeks.
        five.push_back(appearance("m" + std::to_string(index), before((21 + index) * day), MeetingBriefMatch::email));
    }
    const std::vector<Case> cases{
        {"never met", person(0, {}), "First meeting in your archive"},
        {"once", person(1, {appearance("m1", yesterday, MeetingBriefMatch::email)}), "Met once \u00b7 last yesterday"},
        {"five times, date of the first appearance", person(5, five), "Met 5 times \u00b7 last 3 weeks ago"},
        {"first names only",
         person(1, {appearance("m1", yesterday, MeetingBriefMatch::speakerFirstName)}),
         "Met once \u00b7 last yesterday \u00b7 matched by first name only"},
    };
    for (const Case& test : cases) {
        // The match of the appearance adds the closing remark: a speaker's first name does, an
        // email address does not.
        EXPECT_EQ(MeetingBriefViewRules::metLine(test.attendee, now, calendar), test.expected) << test.name;
    }
}

TEST(MeetingBriefViewRulesTest, RelationLabelsAndCaptions) {
    // One item is reused with another relation each time. The owner stays "Ana" throughout, yet
    // only the "mentions" label names her.
    MeetingBriefItem item;
    item.owner = "Ana";
    item.relation = MeetingBriefItem::Relation::theirs;
    EXPECT_EQ(MeetingBriefViewRules::relationLabel(item), "Theirs");
    item.relation = MeetingBriefItem::Relation::yours;
    EXPECT_EQ(MeetingBriefViewRules::relationLabel(item), "Yours");
    item.relation = MeetingBriefItem::Relation::mentions;
    EXPECT_EQ(MeetingBriefViewRules::relationLabel(item), "Mentions them \u00b7 Ana");

    // The steps build on each other: no email gives an empty caption although the id is an
    // address, and the organization then stands alone because the email equals the name.
    MeetingBriefAttendee attendee = person(0, {});
    EXPECT_EQ(MeetingBriefViewRules::caption(attendee), "");
    attendee.email = "ana@example.com";
    EXPECT_EQ(MeetingBriefViewRules::caption(attendee), "ana@example.com");
    attendee.name = "ana@example.com";
    EXPECT_EQ(MeetingBriefViewRules::caption(attendee), "") << "an address that is the name is not repeated";
    attendee.organization = "Example";
    EXPECT_EQ(MeetingBriefViewRules::caption(attendee), "Example");
}

TEST(MeetingBriefViewRulesTest, MoreLinesAndTheFooter) {
    MeetingBriefAttendee attendee = person(1, {});
    // Five items are listed out of nine, so 9 - 5 = 4 remain; with a count of five nothing remains
    // and there is no line.
    attendee.openItems.resize(5);
    attendee.openItemCount = 9;
    EXPECT_EQ(MeetingBriefViewRules::moreItemsLine(attendee), "4 more open items");
    attendee.openItemCount = 5;
    EXPECT_EQ(MeetingBriefViewRules::moreItemsLine(attendee), std::nullopt);

    MeetingBrief brief;
    EXPECT_EQ(MeetingBriefViewRules::footerLine(brief),
              "No earlier meetings with these people in your archive. Built on this computer; nothing was sent.");
    EXPECT_EQ(MeetingBriefViewRules::olderMeetingsLine(brief), std::nullopt);
    // The older meetings are those related but not listed: 7 - 4 = 3, and 7 - 0 = 7 once the list
    // is cleared. The footer gives all 7 regardless of the list.
    brief.recentMeetings.resize(4);
    brief.relatedMeetingCount = 7;
    EXPECT_EQ(MeetingBriefViewRules::olderMeetingsLine(brief), "3 older related meetings");
    EXPECT_EQ(MeetingBriefViewRules::footerLine(brief),
              "Built on this computer from 7 related meetings; nothing was sent.");
    brief.recentMeetings.clear();
    EXPECT_EQ(MeetingBriefViewRules::olderMeetingsLine(brief), "7 older related meetings");

    EXPECT_EQ(MeetingBriefViewRules::problemsLine(brief), std::nullopt);
    // The line counts all eight problems, while the tooltip stops after the first five.
    for (int index = 1; index <= 8; ++index) {
        brief.problems.push_back("problem " + std::to_string(index));
    }
    EXPECT_EQ(MeetingBriefViewRules::problemsLine(brief), "8 saved files could not be read and were skipped.");
    EXPECT_EQ(MeetingBriefViewRules::problemsTooltip(brief), "problem 1\nproblem 2\nproblem 3\nproblem 4\nproblem 5");
}

TEST(MeetingBriefViewRulesTest, NamesAndTheDetailLine) {
    MeetingBrief brief;
    for (const char* name : {"Ana", "Bruno", "Carla"}) {
        MeetingBriefAttendee attendee;
        attendee.id = std::string("id-") + name;
        attendee.name = name;
        brief.attendees.push_back(attendee);
    }
    MeetingBriefMeeting meeting;
    // The names follow the meeting's order and not the brief's, and an id that no attendee has is
    // left out without a gap.
    meeting.attendeeIDs = {"id-Carla", "id-unknown", "id-Ana", "id-Bruno"};
    const std::vector<std::string> names = MeetingBriefViewRules::names(brief, meeting);
    EXPECT_EQ(names, (std::vector<std::string>{"Carla", "Ana", "Bruno"}));

    const ZonedCalendar calendar = english();
    struct Case {
        std::vector<std::string> names;
        bool sameSeries;
        std::string expected;
    };
    // The two parts are joined by a dot only when both are there, so neither part alone leaves a
    // stray separator.
    const std::vector<Case> cases{
        {names, false, "With Carla, Ana, and Bruno"},
        {{"Ana"}, true, "With Ana \u00b7 Same recurring meeting"},
        {{}, true, "Same recurring meeting"},
        {{}, false, ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(MeetingBriefViewRules::detailLine(test.names, test.sameSeries, calendar), test.expected);
    }
}

TEST(MeetingBriefViewRulesTest, PointsAndMeetingsWithoutPoints) {
    MeetingBriefMeeting meeting;
    EXPECT_EQ(MeetingBriefViewRules::noPointsLine(meeting), "No summary yet.");
    meeting.hasSummary = true;
    EXPECT_EQ(MeetingBriefViewRules::noPointsLine(meeting), "The summary has no key points.");

    // A point opens only if it has an offset and the second argument is true; each is taken away
    // once.
    MeetingBriefPoint point;
    EXPECT_FALSE(MeetingBriefViewRules::pointOpens(point, true)) << "a point without an offset is no button";
    point.offset = 12.5;
    EXPECT_TRUE(MeetingBriefViewRules::pointOpens(point, true));
    EXPECT_FALSE(MeetingBriefViewRules::pointOpens(point, false));
}

TEST(MeetingBriefViewRulesTest, TheConsentMessageListsWhatIsSent) {
    const std::string message = MeetingBriefViewRules::consentMessage();
    EXPECT_EQ(message.rfind("Mirvak will send:\n\u2022 The event title and start time\n\u2022 ", 0), 0u);
    // Ties the message to the prompt's own list: a line added to the disclosure has to turn up in
    // the message as a bullet.
    for (const std::string& line : MeetingBriefPrompt::disclosure()) {
        EXPECT_NE(message.find("\u2022 " + line), std::string::npos) << line;
    }
    EXPECT_NE(message.find("with the title and date of the meeting each comes from"), std::string::npos);
    EXPECT_NE(message.find("\n\nTranscripts, recordings, email addresses and links stay on this computer."),
              std::string::npos);
    EXPECT_EQ(MeetingBriefViewRules::consentTitle("OpenAI gpt"), "Send this brief to OpenAI gpt?");
    EXPECT_EQ(MeetingBriefViewRules::progressLine("B"), "Asking B\u2026");
}

} // namespace
} // namespace mirvak
