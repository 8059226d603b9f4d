// The calendar console as tests and people use it: a real child process
// over a real library.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// 2027-01-15 08:00:00 UTC in Unix seconds; the "--now" times in the tests are set around it.
constexpr double eventStart = 1'800'000'000;

// Each test gets a temporary library holding one finished meeting, and an event with the same
// title a week later. The console runs as a separate process and shares only files, arguments and
// environment with the test.
class CalendarConsoleTest : public testing::Test {
protected:
    CalendarConsoleTest() : archive(temporary.path() / "Library") {
        Meeting meeting("Weekly sync", 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{eventStart - 7 * 86'400};
        meeting.state = SessionState::finalized;
        folder = archive.create(meeting);
        Archive::save(meeting, folder);
        // The event is written twice: as a single object for link and brief, and as a one-element
        // array for match and schedule.
        test::writeFile(temporary.path() / "event.json", json::pretty(nlohmann::json(event)));
        test::writeFile(temporary.path() / "events.json", json::pretty(nlohmann::json::array({event})));
    }

    // The console's standard output, parsed; fails the test on another exit.
    nlohmann::json run(std::vector<std::string> arguments) const {
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "calendar-console";
        options.arguments = std::move(arguments);
        // The child inherits the environment, but its locale is fixed so that its output does not
        // vary with the machine's settings.
        auto environment = ChildProcess::currentEnvironment();
        environment["LC_ALL"] = "en_US.UTF-8";
        environment["LANG"] = "en_US.UTF-8";
        options.environment = environment;
        const auto result = ChildProcess::run(options);
        // ASSERT cannot be used in a function that returns a value, so a failed run is recorded
        // here and yields a null JSON value.
        EXPECT_TRUE(result.status.succeeded()) << result.standardError;
        return result.status.succeeded() ? json::parse(result.standardOutput) : nlohmann::json();
    }

    std::vector<std::string> briefArguments(const std::string& verb) const {
        // Ten minutes before the event. The time, user name and zone are fixed because the
        // in-process brief below has to be given the same ones.
        return {verb, (temporary.path() / "event.json").string(), "--library", archive.root().string(),
                "--now", "2027-01-15T07:50:00Z", "--self", "Sam Lee", "--tz", "UTC"};
    }

    // Has to be declared before the archive, whose path is built from it in the constructor.
    // Members are destroyed in reverse order, so the folder also outlives the archive.
    test::TemporaryFolder temporary;
    Archive archive;
    fs::path folder;
    const CalendarEvent event = CalendarEvent::make(
        "x1", CalendarProvider::google, "primary", "Weekly sync", Date{eventStart}, Date{eventStart + 1800},
        {{"Jane Doe", "jane.doe@acme.com", false}, {"Sam Lee", "sam@acme.com", false}}, std::nullopt,
        "https://zoom.us/j/123456789", std::nullopt, true, false, false);
};

TEST_F(CalendarConsoleTest, MatchesLinksAndUnlinks) {
    // The meeting lasts a second from a week before the event: no match.
    EXPECT_TRUE(run({"match", folder.string(), (temporary.path() / "events.json").string()}).is_null());

    const nlohmann::json linked = run({"link", folder.string(), (temporary.path() / "event.json").string(),
                                       "--automatic", "--expected-title", "Weekly sync"});
    EXPECT_EQ(linked["calendarEvent"]["title"], "Weekly sync");
    EXPECT_FALSE(linked.contains("calendarLinkReviewed"));
    // Reads the library from this process, which shows that the child stored the whole event and
    // that it survives the round trip unchanged.
    EXPECT_EQ(Archive::read(folder).calendarEvent, event);

    // Unlinking sets the reviewed flag, which the automatic link above left unset.
    const nlohmann::json unlinked = run({"unlink", folder.string()});
    EXPECT_FALSE(unlinked.contains("calendarEvent"));
    EXPECT_EQ(unlinked["calendarLinkReviewed"], true);
}

TEST_F(CalendarConsoleTest, BriefsAndTheirFingerprintAcrossProcesses) {
    // The link goes straight to the archive, without the console. It ties last week's meeting to
    // the event and its attendees, and the brief below then counts one earlier meeting with Jane
    // Doe.
    archive.setCalendarEvent(folder, Archive::read(folder).id(), event, false, std::nullopt, false);

    const nlohmann::json brief = run(briefArguments("brief"));
    ASSERT_EQ(brief["attendees"].size(), 1u) << "the user is left out by name";
    EXPECT_EQ(brief["attendees"][0]["id"], "jane.doe@acme.com");
    EXPECT_EQ(brief["attendees"][0]["meetingCount"], 1);
    EXPECT_EQ(brief["relatedMeetingCount"], 1);

    const nlohmann::json first = run(briefArguments("brief-prompt"));
    // Runs in a second process, so a fingerprint that depended on anything peculiar to one
    // process, such as addresses, would differ.
    const nlohmann::json second = run(briefArguments("brief-prompt"));
    ASSERT_TRUE(first.contains("fingerprint"));
    EXPECT_EQ(first["fingerprint"], second["fingerprint"]);

    // The same brief made in this process, in the same locale and zone.
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale is shared by the whole process, so it is kept here and put back after
    // the request is made. An ASSERT placed in between could return early and leave the changed
    // locale to later tests.
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    std::vector<ExploreCorpusLoader::Session> sessions;
    for (auto& [where, meeting] : archive.sessions()) {
        sessions.push_back({where, meeting});
    }
    ExploreCorpusLoader::Cache cache;
    const ExploreCorpus corpus = ExploreCorpusLoader::corpus(sessions, cache, false, {}, 1);
    // The user's name is given in lower case here, while the console receives "Sam Lee".
    const MeetingBrief here = MeetingBriefBuilder::build(event, corpus.meetings(), {}, {"sam lee"}, std::nullopt,
                                                         *Date::tryParseISO8601("2027-01-15T07:50:00Z"));
    const MeetingBriefEnhancementRequest request = MeetingBriefPrompt::request(here, ZonedCalendar::make("UTC", ""));
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(first["fingerprint"], request.fingerprint);
    // Comparing the input as well shows which text differs if the fingerprints ever do.
    EXPECT_EQ(first["input"], request.input);
}

TEST_F(CalendarConsoleTest, Schedule) {
    const std::string events = (temporary.path() / "events.json").string();
    const nlohmann::json due = run({"schedule", "due", events, "--now", "2027-01-15T07:51:00Z"});
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0]["identity"], "google:primary:x1");
    // The key joins start, end and join link, without the event's id or calendar: 1800001800 is
    // the start plus 1,800 s. Passing it back as notified, as below, silences the event.
    EXPECT_EQ(due[0]["dedupeKey"], "1800000000|1800001800|https://zoom.us/j/123456789");
    EXPECT_TRUE(run({"schedule", "due", events, "--now", "2027-01-15T07:51:00Z", "--notified",
                     "1800000000|1800001800|https://zoom.us/j/123456789"})
                    .empty());
    // Five minutes into the event, it is found by service and by the number in its link.
    EXPECT_EQ(run({"schedule", "live", events, "--now", "2027-01-15T08:05:00Z", "--provider", "zoom",
                   "--meeting-id", "123456789"})["identity"],
              "google:primary:x1");
    // 08:30 is the very end of the event, and it no longer counts as upcoming.
    EXPECT_EQ(run({"schedule", "upcoming", events, "--now", "2027-01-15T08:30:00Z", "--horizon", "0"}).size(), 0u);
}

} // namespace
} // namespace mirvak
