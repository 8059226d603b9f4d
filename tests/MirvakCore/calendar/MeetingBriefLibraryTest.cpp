// The brief of an event over a real library: four finished meetings linked
// to their calendar events by the archive, transcripts imported by the
// artifacts console in a child process, action items and a summary stored
// by their artifacts, all read back by the Explore corpus loader.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefPeople.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Seconds since 1970. Meetings, action items and the summary are dated back from this constant and
// no clock is read, so the result does not depend on the day the test runs.
constexpr double eventStart = 1'800'000'000;
constexpr double day = 86'400;

// The last value marks the calendar's own user: only Sam has it set, and a brief leaves him out of
// its attendees.
const CalendarAttendee jane{"Jane Doe", "jane.doe@acme.com", false};
const CalendarAttendee bo{"Bo Kim", "bo.kim@globex.io", false};
const CalendarAttendee me{"Sam Lee", "sam.lee@acme.com", true};

class MeetingBriefLibraryTest : public testing::Test {
protected:
    MeetingBriefLibraryTest() : archive(temporary.path() / "Library") {}

    // A finished meeting `daysBefore` days before the event, linked by hand
    // to an event with `attendees` when there are any, with one transcript
    // of the application's audio with `speakers` (one line each).
    fs::path addMeeting(const std::string& title, double daysBefore, std::vector<CalendarAttendee> attendees,
                        const std::vector<std::string>& speakers) {
        Meeting meeting(title, 0, {{"audio", "App audio", "audio"}, {"microphone", "Microphone", "microphone"}},
                        "microphone");
        // Set before the event is made, because the event below takes its start from it. For
        // "Pricing", 20 days give 1'800'000'000 - 1'728'000 = 1'798'272'000.
        meeting.startedAt = Date{eventStart - daysBefore * day};
        meeting.state = SessionState::finalized;
        const fs::path folder = archive.create(meeting);
        Archive::save(meeting, folder);
        // Without attendees no event is linked, so only the title and the speakers' names are left
        // to recognise people by. "Jane and Sam" takes this path.
        if (!attendees.empty()) {
            // Callers list the other people only; the user is added here. The list was passed by
            // value, so the caller's own is not changed.
            attendees.push_back(me);
            const CalendarEvent linked = CalendarEvent::make(
                "e-" + title, CalendarProvider::google, "primary", title, meeting.startedAt,
                Date{meeting.startedAt.secondsSince1970 + 1800}, attendees, std::nullopt, std::nullopt, std::nullopt,
                true, false, false);
            archive.setCalendarEvent(folder, meeting.id(), linked, false, std::nullopt, false);
        }
        // Starts as an array and not as a default value, so that no speakers would be written as
        // [] and not as null.
        nlohmann::json lines = nlohmann::json::array();
        for (std::size_t index = 0; index < speakers.size(); ++index) {
            lines.push_back({{"start", 2.0 * static_cast<double>(index)},
                             {"end", 2.0 * static_cast<double>(index) + 1.5},
                             {"text", "Line " + std::to_string(index)},
                             {"speaker", speakers[index]}});
        }
        // Named after the title and kept beside the library folder, so two meetings of one test
        // need different titles or the second overwrites the first one's file.
        const fs::path utterances = temporary.path() / (title + "-utterances.json");
        test::writeFile(utterances, lines.dump());
        ChildProcess::Options options;
        // The console is looked up under MIRVAK_BINARY_DIR, so it has to be built before this test
        // runs.
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "artifacts-console";
        options.arguments = {"--library", archive.root().string(), "import-transcript", folder.string(),
                             "audio", utterances.string()};
        const auto imported = ChildProcess::run(options);
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value. After a failure the test goes on, and the child's standard error tells why the
        // import failed.
        EXPECT_TRUE(imported.status.succeeded()) << imported.standardError;
        return folder;
    }

    static void addItems(const fs::path& folder, std::vector<ActionItem> items) {
        // Read back for its id, as addMeeting hands out nothing but the folder.
        const Meeting meeting = Archive::read(folder);
        for (ActionItem& item : items) {
            // One time for all items, so the order of the items in a brief can't come from when
            // they were created.
            item.createdAt = Date{eventStart - 30 * day};
        }
        ActionItemArtifacts::save(ActionItemsDocument(meeting.id(), 1, std::nullopt, {}, std::move(items)), folder);
    }

    static ActionItem item(std::string id, std::string text, std::string owner) {
        ActionItem result;
        result.id = std::move(id);
        result.text = std::move(text);
        result.owner = std::move(owner);
        return result;
    }

    static void addSummary(const fs::path& folder) {
        const Meeting meeting = Archive::read(folder);
        SummaryDocument summary;
        summary.id = "S1";
        summary.meetingID = meeting.id();
        summary.createdAt = Date{eventStart - 20 * day};
        summary.title = "Pricing";
        summary.overview.text = "We compared three pricing models.";
        // One overview, one decision and one question: the three points that the test expects of
        // this meeting, in that order.
        summary.decisions = {SummaryClaim{"Keep the annual plan", {}, {}, {}}};
        summary.questions = {SummaryClaim{"Who tells the sales team?", {}, {}, {}}};
        SummaryArtifacts::save(summary, folder);
    }

    // Replaces the contents of `problems` with what the loader reported. The cache lives for this
    // call only, so each call starts without earlier results.
    std::vector<std::shared_ptr<const ExploreMeeting>> corpus(std::vector<std::string>& problems) const {
        std::vector<ExploreCorpusLoader::Session> sessions;
        for (auto& [folder, meeting] : archive.sessions()) {
            sessions.push_back({folder, meeting});
        }
        ExploreCorpusLoader::Cache cache;
        const ExploreCorpus loaded = ExploreCorpusLoader::corpus(sessions, cache, false, {}, 1);
        problems = loaded.problems();
        return loaded.meetings();
    }

    // Declared before the archive because members are built in this order and the archive's path
    // comes from it. It is also destroyed last, so the folder outlives the archive.
    test::TemporaryFolder temporary;
    Archive archive;
};

TEST_F(MeetingBriefLibraryTest, TheBriefOfTwoKnownPeople) {
    const fs::path pricing = addMeeting("Pricing", 20, {jane, bo}, {"Jane Doe", "Bo Kim"});
    // The first item is Jane's by its owner. The second belongs to Ann, who is not invited, and
    // reaches Bo only because its text names him.
    addItems(pricing, {item("i1", "Send the price sheet", "Jane Doe"), item("i2", "Ask Bo Kim for the numbers", "Ann")});
    addSummary(pricing);
    const fs::path oneOnOne = addMeeting("Jane and Sam", 10, {}, {"Jane"});
    // The owner "You" stands for the user, so the item becomes "yours" under Jane, who spoke in
    // that meeting.
    addItems(oneOnOne, {item("i3", "Book the venue", "You")});
    // Loaded like the others but shares nobody with the event, so it must not turn up among the
    // recent meetings.
    addMeeting("Board prep", 5, {{"Ann Roe", "ann@acme.com", false}}, {"Ann Roe"});
    addMeeting("Planning", 0.5, {jane}, {"Jane Doe"}); // excluded: the running recording's meeting

    std::vector<std::string> problems;
    const auto meetings = corpus(problems);
    // Four, with "Planning" among them: the loader does not leave it out, the builder does when it
    // is given its id.
    ASSERT_EQ(meetings.size(), 4u);
    // Found by title, since ids are given when the meetings are made. It has to be known before
    // the brief is built.
    std::string planningID;
    for (const auto& m : meetings) {
        if (m->title == "Planning") {
            planningID = m->id;
        }
    }
    // Four are invited and two remain: Sam is the user, and the conference room is no person.
    const CalendarEvent event = CalendarEvent::make(
        "next", CalendarProvider::google, "primary", "Pricing follow-up", Date{eventStart}, Date{eventStart + 1800},
        {jane, bo, me, {"Conference Room 3", "room3@acme.com", false}}, std::nullopt, "https://zoom.us/j/123456789",
        std::nullopt, true, false, false);
    // The dereference relies on "Sam Lee" having a name key. The last value is the present, ten
    // minutes before the event.
    const MeetingBrief brief = MeetingBriefBuilder::build(event, meetings, problems, {*MeetingBriefPeople::nameKey("Sam Lee")},
                                                          planningID, Date{eventStart - 600});

    ASSERT_EQ(brief.attendees.size(), 2u);
    const MeetingBriefAttendee& first = brief.attendees[0];
    EXPECT_EQ(first.id, "jane.doe@acme.com");
    EXPECT_EQ(first.organization, "Acme");
    // "Pricing" and "Jane and Sam". With "Planning" counted it would be three.
    EXPECT_EQ(first.meetingCount, 2);
    ASSERT_EQ(first.appearances.size(), 2u);
    EXPECT_EQ(first.appearances[0].title, "Jane and Sam");
    // The speaker "Jane" has no last name and the meeting no linked event, so the first name is
    // all there is to match. Next to the match by address in "Pricing" this does not make Jane
    // tentative.
    EXPECT_EQ(first.appearances[0].match, MeetingBriefMatch::speakerFirstName);
    EXPECT_EQ(first.appearances[1].title, "Pricing");
    EXPECT_EQ(first.appearances[1].match, MeetingBriefMatch::email);
    EXPECT_FALSE(first.isTentative());
    ASSERT_EQ(first.openItems.size(), 2u);
    // Items of the newer meeting come first: i3 is from 10 days before the event, i1 from 20.
    EXPECT_EQ(first.openItems[0].itemID, "i3");
    EXPECT_EQ(first.openItems[0].relation, MeetingBriefItem::Relation::yours);
    EXPECT_EQ(first.openItems[1].itemID, "i1");
    EXPECT_EQ(first.openItems[1].relation, MeetingBriefItem::Relation::theirs);

    const MeetingBriefAttendee& second = brief.attendees[1];
    EXPECT_EQ(second.id, "bo.kim@globex.io");
    EXPECT_EQ(second.organization, "Globex");
    EXPECT_EQ(second.meetingCount, 1);
    ASSERT_EQ(second.openItems.size(), 1u);
    EXPECT_EQ(second.openItems[0].itemID, "i2");
    EXPECT_EQ(second.openItems[0].relation, MeetingBriefItem::Relation::mentions);

    // "Pricing follow-up" and "Pricing" are no series of each other's
    // words, so only people relate the meetings.
    ASSERT_EQ(brief.recentMeetings.size(), 2u);
    EXPECT_EQ(brief.recentMeetings[0].title, "Jane and Sam");
    EXPECT_FALSE(brief.recentMeetings[0].hasSummary);
    const MeetingBriefMeeting& priced = brief.recentMeetings[1];
    // The same ids as the attendees above, so a meeting can be traced to its people.
    EXPECT_EQ(priced.attendeeIDs, (std::vector<std::string>{"jane.doe@acme.com", "bo.kim@globex.io"}));
    EXPECT_TRUE(priced.hasSummary);
    std::vector<std::string> points;
    for (const auto& point : priced.points) {
        // An id is the point's kind, a colon and its text, so one comparison covers kinds, texts
        // and order.
        points.push_back(point.id());
    }
    EXPECT_EQ(points, (std::vector<std::string>{"overview:We compared three pricing models.",
                                                "decision:Keep the annual plan", "question:Who tells the sales team?"}));
    // Two items of Jane's and one of Bo's.
    EXPECT_EQ(brief.openItemCount(), 3);
    EXPECT_TRUE(brief.problems.empty());
}

} // namespace
} // namespace mirvak
