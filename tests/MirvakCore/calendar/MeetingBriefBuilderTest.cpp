// The brief builder over small hand-built corpora.
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {
namespace {

using Builder = MeetingBriefBuilder;
using Meetings = std::vector<std::shared_ptr<const ExploreMeeting>>;

// Every time in these tests is an offset in seconds from this fixed instant, so no result depends
// on the clock.
constexpr double eventStart = 1'800'000'000;
constexpr double day = 86'400;

CalendarAttendee person(std::optional<std::string> name, std::optional<std::string> email = std::nullopt,
                        bool isSelf = false) {
    return {std::move(name), std::move(email), isSelf};
}

// The provider, calendar and id given here come back joined as the brief's eventIdentity,
// "google:primary:x1". The default title matters too: it differs from the default title of an
// earlier meeting, so the two are not taken for one series unless a test sets the titles.
CalendarEvent event(std::vector<CalendarAttendee> attendees, std::optional<CalendarAttendee> organizer = std::nullopt,
                    std::string title = "Roadmap review") {
    return CalendarEvent::make("x1", CalendarProvider::google, "primary", std::move(title), Date{eventStart},
                               Date{eventStart + 3600}, std::move(attendees), std::move(organizer),
                               "https://zoom.us/j/123456789", std::nullopt, true, false, false);
}

// A finished meeting `daysBefore` days before the event, described step
// by step: earlier("m").days(3).attendees({...}).speakers({...}).
struct EarlierMeeting {
    std::string id;
    // With the default, a meeting starts at eventStart - 86,400. Zero puts it at the very start of
    // the event, and fractions work: 0.5 is 43,200 seconds before.
    double daysBefore = 1;
    std::vector<CalendarAttendee> attendeeList;
    std::vector<std::string> speakerList; // one utterance each, none the user's
    std::vector<ActionItem> itemList;
    std::optional<SummaryDocument> summary;
    // Unlike the event's "Roadmap review", so a meeting left with this title is related to the
    // event by its people alone.
    std::string meetingTitle = "Sync";
    std::optional<std::string> calendarTitle;

    // The comma operator assigns first and then yields *this, so steps can be chained. The
    // reference may point into the temporary returned by earlier(), which dies at the end of the
    // full expression: copy the result into an EarlierMeeting or pass it to meeting() at once, and
    // never keep the reference.
    EarlierMeeting& days(double value) { return daysBefore = value, *this; }
    EarlierMeeting& attendees(std::vector<CalendarAttendee> value) { return attendeeList = std::move(value), *this; }
    EarlierMeeting& speakers(std::vector<std::string> value) { return speakerList = std::move(value), *this; }
    EarlierMeeting& items(std::vector<ActionItem> value) { return itemList = std::move(value), *this; }
    EarlierMeeting& title(std::string value) { return meetingTitle = std::move(value), *this; }
    EarlierMeeting& eventTitle(std::string value) { return calendarTitle = std::move(value), *this; }
};

EarlierMeeting earlier(std::string id) {
    EarlierMeeting result;
    result.id = std::move(id);
    return result;
}

// Turns the described shape into the shared, immutable meeting the builder takes. The speakers
// become utterances u0, u1 and so on, in the order given, and one utterance of the user follows in
// every meeting, even where no speakers were named.
std::shared_ptr<const ExploreMeeting> meeting(const EarlierMeeting& shape) {
    ExploreMeeting result;
    result.id = shape.id;
    result.title = shape.meetingTitle;
    result.calendarTitle = shape.calendarTitle;
    result.startedAt = Date{eventStart - shape.daysBefore * day};
    result.duration = 1800;
    result.attendees = shape.attendeeList;
    for (std::size_t index = 0; index < shape.speakerList.size(); ++index) {
        ExploreUtterance utterance;
        utterance.id = "u" + std::to_string(index);
        utterance.speaker = shape.speakerList[index];
        utterance.text = "hello";
        result.utterances.push_back(utterance);
    }
    // Labelled with the name of the person most tests look for. If the builder read names from the
    // user's own utterances, Jane Doe would be recognised by speaker name in meetings where the
    // tests expect no match or a weaker one.
    ExploreUtterance mine;
    mine.id = "mine";
    mine.speaker = "Jane Doe"; // the user's microphone never names others
    mine.isMine = true;
    result.utterances.push_back(mine);
    result.actionItems = shape.itemList;
    result.summary = shape.summary;
    return std::make_shared<const ExploreMeeting>(std::move(result));
}

// The owner and the assigned owner are separate: the assigned one, when present, decides whose
// item it is and which owner is shown. The done and dismissed flags keep their defaults, and tests
// that need them set them on the result.
ActionItem actionItem(std::string id, std::string text, std::string owner,
                      std::optional<std::string> assignedOwner = std::nullopt) {
    ActionItem item;
    item.id = std::move(id);
    item.text = std::move(text);
    item.owner = std::move(owner);
    item.assignedOwner = std::move(assignedOwner);
    return item;
}

// Runs the builder with the arguments most tests share. The user is known by the key "sam lee"
// unless a test passes other keys. The fixed problem text and the time ten minutes before the
// start are there to be found unchanged in the brief, which the test of caps and counts checks.
MeetingBrief build(const CalendarEvent& e, const Meetings& meetings, const Builder::Keys& self = {"sam lee"},
                   std::optional<std::string> excluding = std::nullopt) {
    return Builder::build(e, meetings, {"Sync: Transcripts could not be read: x"}, self, excluding,
                          Date{eventStart - 600});
}

std::vector<std::string> ids(const std::vector<Builder::Person>& people) {
    std::vector<std::string> result;
    for (const auto& p : people) {
        result.push_back(p.id + (p.isOrganizer ? "*" : ""));
    }
    return result;
}

TEST(MeetingBriefBuilder, PeopleOfTheEvent) {
    // Columns: attendees, organiser, the people's ids (* for the organiser).
    struct Case {
        const char* name;
        std::vector<CalendarAttendee> attendees;
        std::optional<CalendarAttendee> organizer;
        std::vector<std::string> people;
    };
    // An address is compared without case and without "mailto:", so both spellings of Jane's give
    // one person. Without an address the id is "name:" and the normalised name: "DOE, Jane"
    // becomes "name:jane doe" and merges with "Jane Doe". An organiser already listed keeps that
    // place and gains the mark; one not listed goes to the end. The user is dropped by the isSelf
    // flag or by a self key, so "Sam Lee" and "Lee, Sam" both go, the latter despite having an
    // address.
    const std::vector<Case> cases = {
        {"one address written twice",
         {person("Jane Doe", "Jane.Doe@Acme.com"), person("Jane", "mailto:jane.doe@acme.com")},
         std::nullopt,
         {"jane.doe@acme.com"}},
        {"the organiser is also an attendee",
         {person("Bo Kim", "bo@acme.com"), person("Jane Doe", "jane.doe@acme.com")},
         person("Jane", "JANE.DOE@acme.com"),
         {"bo@acme.com", "jane.doe@acme.com*"}},
        {"the organiser is missing from the list",
         {person("Bo Kim", "bo@acme.com")},
         person("Jane Doe", "jane.doe@acme.com"),
         {"bo@acme.com", "jane.doe@acme.com*"}},
        {"an organiser known by name only",
         {person("Jane Doe")},
         person("DOE, Jane"),
         {"name:jane doe*"}},
        {"the user, rooms, bots and nobody",
         {person("Me", "me@acme.com", true), person("Conference Room 2", "room2@acme.com"),
          person("Otter Assistant", "otter@acme.com"), person(std::nullopt, std::nullopt), person("Sam Lee"),
          person("Lee, Sam", "sam.lee@acme.com"), person("Bo Kim", "bo@acme.com")},
         std::nullopt,
         {"bo@acme.com"}},
        {"a name that repeats an earlier person's key",
         {person("Jane Doe", "jane.doe@acme.com"), person("Jane Doe"), person("Bo Kim")},
         std::nullopt,
         {"jane.doe@acme.com", "name:bo kim"}},
        {"only the user, rooms and bots",
         {person("Me", "me@acme.com", true), person("Conference Room 2", "room2@acme.com"), person("Sam Lee")},
         person("Otter Assistant", "otter@acme.com"),
         {}},
        {"nobody but a real organiser",
         {person("Me", "me@acme.com", true), person(std::nullopt, std::nullopt)},
         person("Bo Kim", "bo@acme.com"),
         {"bo@acme.com*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarEvent invitation = event(c.attendees, c.organizer);
        EXPECT_EQ(ids(Builder::people(invitation, {"sam lee"})), c.people);
        // hasPeople answers on its own whether a brief would have anybody in it, so it has to
        // agree with people() in every case, also where only the organiser is left.
        EXPECT_EQ(Builder::hasPeople(invitation, {"sam lee"}), !c.people.empty());
    }
}

// Each row holds a single earlier meeting, so the first person has either one appearance with the
// expected match or none. The rows go from the strongest evidence, an equal address, down to the
// weakest, a bare first name.
TEST(MeetingBriefBuilder, RecognitionInAnEarlierMeeting) {
    // Columns: the event's attendees, the earlier meeting, how the first
    // person was recognised in it (none: not at all).
    struct Case {
        const char* name;
        std::vector<CalendarAttendee> attendees;
        EarlierMeeting before;
        std::optional<MeetingBriefMatch> match;
    };
    const auto jane = person("Jane Doe", "jane.doe@acme.com");
    const std::vector<Case> cases = {
        {"by address, though the name matches too",
         {jane},
         earlier("m").attendees({person("Jane Doe", "JANE.DOE@acme.com")}).speakers({"Jane Doe"}),
         MeetingBriefMatch::email},
        {"by a calendar name", {jane}, earlier("m").attendees({person("Doe, Jane")}), MeetingBriefMatch::calendarName},
        {"by an address that spells the name", {person("Jane Doe")}, earlier("m").attendees({person(std::nullopt, "jane.doe@other.org")}), MeetingBriefMatch::calendarName},
        {"by a speaker name", {jane}, earlier("m").speakers({"JANE DOE"}), MeetingBriefMatch::speakerName},
        {"a one-word key never matches a calendar name",
         {person("Jane")},
         earlier("m").attendees({person("Jane")}),
         std::nullopt},
        {"a one-word key never matches a speaker name either, but a unique first name does",
         {person("Jane")},
         earlier("m").speakers({"Jane"}),
         MeetingBriefMatch::speakerFirstName},
        {"by the first name", {jane}, earlier("m").speakers({"Jane", "Bo"}), MeetingBriefMatch::speakerFirstName},
        {"no first name where calendar attendees were kept",
         {jane},
         earlier("m").attendees({person("Bo Kim")}).speakers({"Jane"}),
         std::nullopt},
        {"no first name shared by two people of the event",
         {jane, person("Jane Roe", "jane.roe@acme.com")},
         earlier("m").speakers({"Jane"}),
         std::nullopt},
        {"no first name that is no speaker key of its own",
         {jane},
         earlier("m").speakers({"Jane Smith"}),
         std::nullopt},
        {"no first name another speaker begins with",
         {jane},
         earlier("m").speakers({"Jane", "Jane Smith"}),
         std::nullopt},
        {"placeholder speakers name nobody", {person("Speaker 1")}, earlier("m").speakers({"Speaker 1"}), std::nullopt},
        {"the user's own name is no rival speaker",
         {person("Sam Roe", "sam.roe@acme.com")},
         earlier("m").speakers({"Sam", "Sam Lee"}),
         MeetingBriefMatch::speakerFirstName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingBrief brief = build(event(c.attendees), {meeting(c.before)});
        // front() on an empty vector is undefined, so the test stops here if nobody was kept. A
        // person without any match still belongs in the brief, as "Speaker 1" does.
        ASSERT_FALSE(brief.attendees.empty());
        const MeetingBriefAttendee& first = brief.attendees.front();
        if (c.match) {
            // One meeting gives one appearance even when both the address and the name match; the
            // stronger match is the one reported.
            ASSERT_EQ(first.appearances.size(), 1u);
            EXPECT_EQ(first.appearances[0].match, *c.match);
            EXPECT_EQ(first.meetingCount, 1);
        } else {
            EXPECT_TRUE(first.appearances.empty());
            EXPECT_EQ(first.meetingCount, 0);
        }
    }
}

// The person is Jane Doe-Smith throughout. An item is theirs by its owner, the user's by "You" in
// a meeting of two, or else a mention if its text names the person; an item that is none of these
// is not listed.
TEST(MeetingBriefBuilder, OpenItemsOfAPerson) {
    // Columns: the earlier meeting's other people (none: a meeting of two),
    // its items, the listed item ids with their relations.
    struct Case {
        const char* name;
        std::vector<std::string> others;
        std::vector<ActionItem> items;
        std::vector<std::pair<std::string, MeetingBriefItem::Relation>> listed;
    };
    using Relation = MeetingBriefItem::Relation;
    // The text contains "Jane", which is enough for a mention in other rows, so the empty result
    // shows that the flags keep these two items out.
    ActionItem done = actionItem("done", "Jane Doe books the room", "Jane Doe");
    done.isDone = true;
    ActionItem dismissed = actionItem("dismissed", "Jane Doe books the room", "Jane Doe");
    dismissed.isDismissed = true;
    // An assigned owner overrides the recorded one both ways: Bo's item assigned to "Doe-Smith,
    // Jane" becomes hers, and her item assigned to Bo is no longer listed. "You" counts as yours
    // only when Jane is the one other person; with Bo Kim there as well, the text has to name her.
    // Names are compared without accents or case, so "JÁNE" is Jane, but as whole words, so
    // "Janet" is not.
    const std::vector<Case> cases = {
        {"owned and naming the person", {}, {actionItem("a", "Jane Doe-Smith sends the deck", "jane doe-smith")}, {{"a", Relation::theirs}}},
        {"owned by the unique first name", {}, {actionItem("a", "Send the deck", "Jane")}, {{"a", Relation::theirs}}},
        {"assigned to the person", {}, {actionItem("a", "Send the deck", "Bo", "Doe-Smith, Jane")}, {{"a", Relation::theirs}}},
        {"assigned away from the person", {}, {actionItem("a", "Send the deck", "Jane Doe-Smith", "Bo")}, {}},
        {"yours in a meeting of two", {}, {actionItem("a", "Send the deck", "You")}, {{"a", Relation::yours}}},
        {"yours in a larger meeting", {"Bo Kim"}, {actionItem("a", "Send the deck", "You")}, {}},
        {"yours in a larger meeting, naming the person", {"Bo Kim"}, {actionItem("a", "Send the deck to Jane", "You")}, {{"a", Relation::mentions}}},
        {"done and dismissed", {}, {done, dismissed}, {}},
        {"a mention with accents and capitals", {"Bo Kim"}, {actionItem("a", "Ask J\u00c1NE about it", "Bo")}, {{"a", Relation::mentions}}},
        {"only whole words", {"Bo Kim"}, {actionItem("a", "Ask Janet about it", "Bo")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Jane speaks in every row under her first name. With the user that makes a meeting of
        // two, and adding Bo Kim makes it a larger one.
        std::vector<std::string> speakers{"Jane"};
        speakers.insert(speakers.end(), c.others.begin(), c.others.end());
        const MeetingBrief brief =
            build(event({person("Jane Doe-Smith", "jane@acme.com")}),
                  {meeting(earlier("m").speakers(speakers).items(c.items))});
        ASSERT_EQ(brief.attendees.size(), 1u);
        std::vector<std::pair<std::string, Relation>> listed;
        for (const MeetingBriefItem& item : brief.attendees[0].openItems) {
            listed.emplace_back(item.itemID, item.relation);
        }
        // Compares ids and relations in order, so an extra item or a wrong relation fails as well
        // as a missing item.
        EXPECT_EQ(listed, c.listed);
    }
}

// "Bo" has only two letters, too few for a first name to count as a mention, so item "a" stays out
// although it names him. The full name is compared as the words bo, kim and lee, so neither the
// capitals nor the hyphen nor the exclamation mark hides it in item "b".
TEST(MeetingBriefBuilder, ATwoLetterFirstNameIsNoMentionButAHyphenatedNameReadsAsWords) {
    const MeetingBrief brief =
        build(event({person("Bo Kim-Lee", "bo@acme.com")}),
              {meeting(earlier("m").speakers({"Bo", "Ann Lee"}).items({actionItem("a", "Ask Bo about it", "Ann"), actionItem("b", "Thanks to BO KIM-LEE!", "Ann")}))});
    ASSERT_EQ(brief.attendees.size(), 1u);
    ASSERT_EQ(brief.attendees[0].openItems.size(), 1u);
    EXPECT_EQ(brief.attendees[0].openItems[0].itemID, "b");
    EXPECT_EQ(brief.attendees[0].openItems[0].relation, MeetingBriefItem::Relation::mentions);
}

TEST(MeetingBriefBuilder, TheListedItemCarriesItsMeetingAndTheOwnerShown) {
    // Recorded for Bo but assigned to Jane, so the item is listed under her and shows her name as
    // the owner.
    ActionItem item = actionItem("a", "Send the deck", "Bo", "Jane Doe");
    item.sourceID = "microphone";
    item.offset = 42;
    item.dueDate = Date{eventStart + day};
    const MeetingBrief brief =
        build(event({person("Jane Doe", "jane.doe@acme.com")}),
              {meeting(earlier("m").speakers({"Jane Doe"}).items({item}).title("Zoom: Weekly sync"))});
    ASSERT_EQ(brief.attendees[0].openItems.size(), 1u);
    const MeetingBriefItem& listed = brief.attendees[0].openItems[0];
    // The meeting id is part of the item's id, because item ids repeat between meetings: the next
    // test has an "a" in three of them.
    EXPECT_EQ(listed.id(), "m/a");
    EXPECT_EQ(listed.owner, "Jane Doe");
    // The "Zoom: " prefix of the stored title is dropped for display.
    EXPECT_EQ(listed.meetingTitle, "Weekly sync");
    EXPECT_EQ(listed.meetingStartedAt, Date{eventStart - day});
    EXPECT_EQ(listed.sourceID, "microphone");
    EXPECT_EQ(listed.offset, 42);
    EXPECT_EQ(listed.dueDate, Date{eventStart + day});
}

TEST(MeetingBriefBuilder, EarlierMeetingsCapsAndCounts) {
    const auto jane = person("Jane Doe", "jane.doe@acme.com");
    Meetings meetings;
    // Seven meetings, one to seven days back, are more than any of the lists holds. The three
    // newest carry two items each, six in all, one more than the list of open items takes.
    for (int index = 1; index <= 7; ++index) {
        std::vector<ActionItem> items;
        if (index <= 3) {
            items = {actionItem("a", "Send the deck", "Jane Doe"), actionItem("b", "Book it", "Jane Doe")};
        }
        meetings.push_back(meeting(earlier("m" + std::to_string(index)).days(static_cast<double>(index)).attendees({jane}).items(items)));
    }
    // Starts at the same instant as the event, so it is not earlier and must not be counted.
    meetings.push_back(meeting(earlier("at-start").days(0).attendees({jane})));
    // Half a day back, this would be the newest meeting. If the exclusion failed, it would come
    // first in the lists, raise the counts to 8 and move lastMet.
    meetings.push_back(meeting(earlier("excluded").days(0.5).attendees({jane})));

    const MeetingBrief brief = build(event({jane}), meetings, {}, "excluded");
    ASSERT_EQ(brief.attendees.size(), 1u);
    const MeetingBriefAttendee& attendee = brief.attendees[0];
    // The counts cover everything found, while the lists are cut: 7 meetings but 5 appearances, 6
    // open items but 5 listed.
    EXPECT_EQ(attendee.meetingCount, 7);
    ASSERT_EQ(attendee.appearances.size(), 5u);
    EXPECT_EQ(attendee.appearances[0].meetingID, "m1");
    EXPECT_EQ(attendee.appearances[4].meetingID, "m5");
    EXPECT_EQ(attendee.openItemCount, 6);
    ASSERT_EQ(attendee.openItems.size(), 5u);
    EXPECT_EQ(attendee.openItems[0].id(), "m1/a");
    // Items follow their meetings from newest to oldest: m1/a, m1/b, m2/a, m2/b, m3/a. The cut
    // then falls on m3/b.
    EXPECT_EQ(attendee.openItems[4].id(), "m3/a");
    EXPECT_EQ(brief.relatedMeetingCount, 7);
    // The brief's own list of meetings is shorter than a person's list of appearances: four, m1 to
    // m4, out of the seven related ones.
    ASSERT_EQ(brief.recentMeetings.size(), 4u);
    EXPECT_EQ(brief.recentMeetings[0].meetingID, "m1");
    EXPECT_EQ(brief.recentMeetings[3].meetingID, "m4");
    EXPECT_EQ(brief.recentMeetings[0].attendeeIDs, std::vector<std::string>{"jane.doe@acme.com"});
    EXPECT_EQ(brief.lastMet(), Date{eventStart - day});
    EXPECT_EQ(brief.problems, std::vector<std::string>{"Sync: Transcripts could not be read: x"});
    EXPECT_EQ(brief.eventIdentity, "google:primary:x1");
    EXPECT_EQ(brief.joinURL, "https://zoom.us/j/123456789");
    EXPECT_EQ(brief.generatedAt, Date{eventStart - 600});
}

// Bo Kim is in none of these meetings, so only a title can relate them. The event is "Roadmap
// review": the first meeting has that title itself, the second only as its calendar title and with
// another capital. "Budget" is the most recent of the three and still stays out.
TEST(MeetingBriefBuilder, SeriesAloneRelatesAMeeting) {
    const Meetings meetings{
        meeting(earlier("series").days(7).title("Roadmap review")),
        meeting(earlier("calendar series").days(14).title("Untitled").eventTitle("Roadmap Review")),
        meeting(earlier("other").days(3).title("Budget")),
    };
    const MeetingBrief brief = build(event({person("Bo Kim", "bo@acme.com")}), meetings);
    ASSERT_EQ(brief.recentMeetings.size(), 2u);
    EXPECT_EQ(brief.recentMeetings[0].meetingID, "series");
    EXPECT_TRUE(brief.recentMeetings[0].sameSeries);
    // Related by the series alone, the meeting lists none of the event's people.
    EXPECT_TRUE(brief.recentMeetings[0].attendeeIDs.empty());
    EXPECT_EQ(brief.recentMeetings[1].meetingID, "calendar series");

    // A title of generic words names no series.
    const MeetingBrief generic =
        build(event({person("Bo Kim", "bo@acme.com")}, std::nullopt, "Meeting"), {meeting(earlier("m").title("Meeting"))});
    EXPECT_TRUE(generic.recentMeetings.empty());
}

// Every cited claim points to the same source and offset, which lets the test of summary points
// check the citation of each point without a column for it.
SummaryClaim claim(std::string text, bool cited = true) {
    SummaryClaim result;
    result.text = std::move(text);
    if (cited) {
        SummaryCitation citation;
        citation.sourceID = "microphone";
        citation.start = 12;
        result.evidence.push_back(citation);
    }
    return result;
}

TEST(MeetingBriefBuilder, SummaryPoints) {
    using Kind = MeetingBriefPoint::Kind;
    // Columns: the summary, the points' kinds and texts.
    struct Case {
        const char* name;
        std::function<SummaryDocument()> summary;
        std::vector<std::pair<Kind, std::string>> points;
    };
    // At most two decisions are taken, so "Drop X" is left out of the first row, and its five
    // topics give just one point. The question appears only in the second row, where there are no
    // topics. Texts are trimmed, and a decision equal to the overview apart from case is skipped.
    // In the last row the blank claims use up no place, so "Hire two" and "Drop X" are the two
    // decisions and "Third" is cut.
    const std::vector<Case> cases = {
        {"overview, two decisions, one topic",
         [] {
             SummaryDocument s;
             s.overview = claim(" We planned Q3. \n");
             s.decisions = {claim("Ship in May"), claim("Hire two"), claim("Drop X")};
             s.topics = {claim("Budget"), claim("Hiring"), claim("Risks"), claim("Dates"), claim("Misc")};
             s.questions = {claim("Who pays?"), claim("When?")};
             return s;
         },
         {{Kind::overview, "We planned Q3."}, {Kind::decision, "Ship in May"}, {Kind::decision, "Hire two"}, {Kind::topic, "Budget"}}},
        {"a decision repeating the overview gives way",
         [] {
             SummaryDocument s;
             s.overview = claim("Ship in May");
             s.decisions = {claim("SHIP IN MAY"), claim("Hire two")};
             s.questions = {claim("Who pays?")};
             return s;
         },
         {{Kind::overview, "Ship in May"}, {Kind::decision, "Hire two"}, {Kind::question, "Who pays?"}}},
        {"empty texts make no point and count for nothing",
         [] {
             SummaryDocument s;
             s.overview = claim("  ");
             s.decisions = {claim(""), claim("Hire two"), claim("Drop X"), claim("Third")};
             return s;
         },
         {{Kind::decision, "Hire two"}, {Kind::decision, "Drop X"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<Kind, std::string>> points;
        for (const MeetingBriefPoint& point : Builder::points(c.summary())) {
            points.emplace_back(point.kind, point.text);
            EXPECT_EQ(point.sourceID, "microphone");
            EXPECT_EQ(point.offset, 12);
        }
        EXPECT_EQ(points, c.points);
    }
    // A meeting without a summary gives no points and is no error.
    EXPECT_TRUE(Builder::points(std::nullopt).empty());
    // A claim without evidence still makes a point; it only lacks a source. The id is made of the
    // kind and the text, so it does not depend on a citation.
    const auto uncited = Builder::point(claim("Budget", false), Kind::topic);
    ASSERT_TRUE(uncited);
    EXPECT_EQ(uncited->sourceID, std::nullopt);
    EXPECT_EQ(uncited->id(), "topic:Budget");
}

TEST(MeetingBriefBuilder, AttendeesByMeetingCountThenEventOrder) {
    const auto ana = person("Ana Silva", "ana@acme.com");
    const auto bo = person("Bo Kim", "bo@acme.com");
    const auto cy = person("Cy Ode", "cy@acme.com");
    const auto di = person("Di Ray", "di@acme.com");
    // Cy was in two meetings, Bo and Di in one each, Ana in none. The event lists them as Ana, Bo,
    // Di, Cy, so the order is Cy by count, Bo before Di by their place in the event, and Ana last
    // but still present.
    const Meetings meetings{
        meeting(earlier("m1").days(1).attendees({cy, bo})),
        meeting(earlier("m2").days(2).attendees({cy})),
        meeting(earlier("m3").days(3).attendees({di})),
    };
    const MeetingBrief brief = build(event({ana, bo, di, cy}), meetings);
    std::vector<std::string> order;
    for (const auto& attendee : brief.attendees) {
        order.push_back(attendee.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"cy@acme.com", "bo@acme.com", "di@acme.com", "ana@acme.com"}));
    // The meeting m1 itself lists Cy before Bo, so this shows that its own order is not used.
    EXPECT_EQ(brief.recentMeetings[0].attendeeIDs, (std::vector<std::string>{"bo@acme.com", "cy@acme.com"}))
        << "in the order of the event's people";
    // Nothing in the invitation names an organisation; "Acme" is derived from the address's
    // domain, acme.com.
    EXPECT_EQ(brief.attendees[0].organization, "Acme");
    EXPECT_EQ(brief.attendees[0].domain, "acme.com");
}

// A name of letters only, different for every number; without vowels, so
// that no name is a word of rooms or bots.
std::string lettersOf(std::size_t number) {
    // These 20 letters serve as digits, written lowest first: 7 gives "K", 20 gives "Bc" and 42
    // gives "Dd". Different numbers have different digits, so no two names are equal, even when
    // case is ignored.
    constexpr std::string_view consonants = "bcdfghjklmnpqrstvwxz";
    std::string name;
    // The body runs before the test so that 0 also gets a letter, "B"; a plain while would leave
    // the name empty and name[0] below would have no letter to change.
    do {
        name += consonants[number % consonants.size()];
        number /= consonants.size();
    } while (number > 0);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// The largest invitation an event keeps: every address written twice and
// every name once more without an address, and an earlier meeting that had
// them all: the rules hold for each of them as for a few (and the builder
// does not go through the others for each one).
TEST(MeetingBriefBuilder, AHugeInvitationKeepsEveryRule) {
    // Each number adds three attendees, and the division rounds down, so the list never exceeds
    // the limit. The count must be at least 44, because the checks below expect person 42 to come
    // before the last one.
    constexpr std::size_t count = eventAttendeeLimit / 3;
    std::vector<CalendarAttendee> attendees;
    std::vector<CalendarAttendee> everyone;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "Ann " + lettersOf(i);
        const std::string email = "p" + std::to_string(i) + "@acme.com";
        attendees.push_back(person(name, email));
        everyone.push_back(person(name, email));
    }
    // The repeats come after all the first entries. "Someone" must merge by address, despite the
    // capitals, without replacing the earlier name; the bare name must merge by its key. If either
    // failed, people would hold more than count entries.
    for (std::size_t i = 0; i < count; ++i) {
        attendees.push_back(person("Someone", "P" + std::to_string(i) + "@ACME.com"));
        attendees.push_back(person("Ann " + lettersOf(i)));
    }
    // The organiser is already the eighth attendee, so the mark must land there and no entry may
    // be added at the end.
    const CalendarEvent invitation = event(attendees, person("Ann " + lettersOf(7), "p7@acme.com"));
    const std::vector<Builder::Person> people = Builder::people(invitation, {"sam lee"});
    ASSERT_EQ(people.size(), count);
    // Samples the first person, the organiser, the middle and the last, enough to notice a shift
    // in the order or a lost entry.
    for (std::size_t i : {std::size_t{0}, std::size_t{7}, count / 2, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(people[i].id, "p" + std::to_string(i) + "@acme.com");
        EXPECT_EQ(people[i].name, "Ann " + lettersOf(i));
        EXPECT_EQ(people[i].isOrganizer, i == 7);
        EXPECT_FALSE(people[i].firstNameIsUnique) << "all are called Ann";
    }

    // Persons 3 and count - 1 are in "all" and "two", person 42 in "all" and "spoken": two
    // meetings each. Everyone else has one. The three therefore lead in event order, and p0
    // follows as the first of the rest.
    const Meetings meetings{
        meeting(earlier("all").days(1).attendees(everyone)),
        meeting(earlier("two").days(2).attendees({everyone[3], everyone[count - 1]})),
        meeting(earlier("spoken").days(3).speakers({"Ann " + lettersOf(42)})),
    };
    const MeetingBrief brief = build(invitation, meetings);
    ASSERT_EQ(brief.attendees.size(), count);
    EXPECT_EQ(brief.attendees[0].id, "p3@acme.com");
    EXPECT_EQ(brief.attendees[0].meetingCount, 2);
    EXPECT_EQ(brief.attendees[1].id, "p42@acme.com");
    EXPECT_EQ(brief.attendees[1].meetingCount, 2);
    ASSERT_EQ(brief.attendees[1].appearances.size(), 2u);
    // Appearances run from newest to oldest, so index 1 is "spoken". It kept no calendar
    // attendees, and the full name "Ann Dd" matches there although the first name is shared by
    // all.
    EXPECT_EQ(brief.attendees[1].appearances[1].match, MeetingBriefMatch::speakerName);
    EXPECT_EQ(brief.attendees[2].id, "p" + std::to_string(count - 1) + "@acme.com");
    EXPECT_EQ(brief.attendees[2].meetingCount, 2);
    EXPECT_EQ(brief.attendees[3].id, "p0@acme.com");
    EXPECT_EQ(brief.attendees[3].meetingCount, 1);
    ASSERT_EQ(brief.recentMeetings.size(), 3u);
    // Unlike the lists of meetings and items, the people of a meeting are not cut: every one of
    // them is listed here.
    EXPECT_EQ(brief.recentMeetings[0].attendeeIDs.size(), count);
    EXPECT_EQ(brief.recentMeetings[1].attendeeIDs,
              (std::vector<std::string>{"p3@acme.com", "p" + std::to_string(count - 1) + "@acme.com"}));
    EXPECT_EQ(brief.recentMeetings[2].attendeeIDs, (std::vector<std::string>{"p42@acme.com"}));
}

} // namespace
} // namespace mirvak
