// The brief service over a real library: finished meetings linked to events
// with one shared attendee, transcripts imported by the artifacts console in
// a child process, read back through the service's corpus cache.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/calendar/MeetingBriefService.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr double eventStart = 1'800'000'000;

const CalendarAttendee jane{"Jane Doe", "jane.doe@acme.com", false};
const CalendarAttendee me{"Sam Lee", "sam.lee@acme.com", true};

class MeetingBriefServiceTest : public testing::Test {
protected:
    MeetingBriefServiceTest() : archive(temporary.path() / "Library") {}

    // A finished meeting `secondsBefore` the event, linked to an event with
    // Jane, with one transcript line spoken by her; returns its id.
    std::string addMeeting(const std::string& title, double secondsBefore) {
        Meeting meeting(title, 0, {{"audio", "App audio", "audio"}, {"microphone", "Microphone", "microphone"}},
                        "microphone");
        meeting.startedAt = Date{eventStart - secondsBefore};
        meeting.state = SessionState::finalized;
        const fs::path folder = archive.create(meeting);
        Archive::save(meeting, folder);
        const CalendarEvent linked = CalendarEvent::make(
            "e-" + title, CalendarProvider::google, "primary", title, meeting.startedAt,
            Date{meeting.startedAt.secondsSince1970 + 1800}, {jane, me}, std::nullopt, std::nullopt, std::nullopt, true,
            false, false);
        archive.setCalendarEvent(folder, meeting.id(), linked, false, std::nullopt, false);
        const nlohmann::json lines = nlohmann::json::array(
            {{{"start", 0.0}, {"end", 1.5}, {"text", "Hello from " + title}, {"speaker", "Jane Doe"}}});
        const fs::path utterances = temporary.path() / (title + "-utterances.json");
        test::writeFile(utterances, lines.dump());
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "artifacts-console";
        options.arguments = {"--library", archive.root().string(), "import-transcript", folder.string(), "audio",
                             utterances.string()};
        const auto imported = ChildProcess::run(options);
        EXPECT_TRUE(imported.status.succeeded()) << imported.standardError;
        folders.push_back(folder);
        return meeting.id();
    }

    MeetingBriefService::Sessions sessions() const {
        MeetingBriefService::Sessions result;
        for (auto& [folder, meeting] : archive.sessions()) {
            result.push_back({folder, meeting});
        }
        return result;
    }

    static CalendarEvent event() {
        return CalendarEvent::make("next", CalendarProvider::google, "primary", "Weekly sync", Date{eventStart},
                                   Date{eventStart + 1800}, {jane, me}, std::nullopt, std::nullopt, std::nullopt, true,
                                   false, false);
    }

    static std::vector<std::string> titles(const MeetingBrief& brief) {
        std::vector<std::string> result;
        for (const MeetingBriefMeeting& meeting : brief.recentMeetings) {
            result.push_back(meeting.title);
        }
        return result;
    }

    // Overwrites every transcript file of the library with text that is no
    // transcript; the names in the folders stay, so fingerprints stay too.
    void spoilTranscripts() const {
        for (const fs::path& folder : folders) {
            for (const auto& file : fs::recursive_directory_iterator(folder / "transcripts")) {
                if (file.is_regular_file()) {
                    test::writeFile(file.path(), "not a transcript");
                }
            }
        }
    }

    test::TemporaryFolder temporary;
    Archive archive;
    std::vector<fs::path> folders;
    MeetingBriefService service;
};

TEST_F(MeetingBriefServiceTest, OnlyMeetingsThatStartedBeforeTheEventAndAreNotExcluded) {
    const std::string earlier = addMeeting("Earlier", 3600);
    addMeeting("A moment earlier", 1);
    addMeeting("At the start", 0);

    // excluded meeting | titles in the brief
    struct Row {
        const char* name;
        std::optional<std::string> excluding;
        std::vector<std::string> titles;
    };
    const std::vector<Row> rows{
        {"nothing excluded", std::nullopt, {"A moment earlier", "Earlier"}},
        {"one excluded", earlier, {"A moment earlier"}},
        {"an unknown id excluded", std::string("elsewhere"), {"A moment earlier", "Earlier"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MeetingBrief brief = service.brief(event(), sessions(), {}, row.excluding, Date{eventStart - 60}).get();
        EXPECT_EQ(titles(brief), row.titles);
        EXPECT_TRUE(brief.problems.empty());
        EXPECT_EQ(brief.eventIdentity, event().identity());
    }
}

TEST_F(MeetingBriefServiceTest, NoEarlierMeetingsGiveABriefWithoutMeetings) {
    addMeeting("Later", -3600);
    const MeetingBrief brief = service.brief(event(), sessions(), {}, std::nullopt, Date{eventStart - 60}).get();
    EXPECT_TRUE(brief.recentMeetings.empty());
    EXPECT_EQ(brief.relatedMeetingCount, 0);
    EXPECT_TRUE(brief.problems.empty());
}

TEST_F(MeetingBriefServiceTest, AStopRequestedBuildsNoBrief) {
    addMeeting("Earlier", 3600);
    // Without earlier meetings the loader has nothing to stop at: the check
    // after loading must still refuse to build.
    const std::vector<std::pair<const char*, MeetingBriefService::Sessions>> cases{
        {"with meetings to load", sessions()},
        {"with nothing to load", {}},
    };
    for (const auto& [name, given] : cases) {
        SCOPED_TRACE(name);
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(service.brief(event(), given, {}, std::nullopt, Date{eventStart}, stop.get_token()).get(),
                     CancellationError);
    }
    // The service still works afterwards.
    EXPECT_EQ(titles(service.brief(event(), sessions(), {}, std::nullopt, Date{eventStart}).get()),
              std::vector<std::string>{"Earlier"});
}

TEST_F(MeetingBriefServiceTest, ASecondBuildReadsNoUnchangedMeetingAgain) {
    addMeeting("First", 7200);
    addMeeting("Second", 3600);
    const MeetingBrief first = service.brief(event(), sessions(), {}, std::nullopt, Date{eventStart}).get();
    ASSERT_EQ(titles(first).size(), 2u);
    ASSERT_TRUE(first.problems.empty());

    spoilTranscripts();
    // A read of the spoiled files would report them; the cached meetings do
    // not, and a service without a cache shows the files are spoiled.
    const MeetingBrief second = service.brief(event(), sessions(), {}, std::nullopt, Date{eventStart}).get();
    EXPECT_EQ(titles(second), titles(first));
    EXPECT_TRUE(second.problems.empty());

    MeetingBriefService fresh;
    const MeetingBrief uncached = fresh.brief(event(), sessions(), {}, std::nullopt, Date{eventStart}).get();
    EXPECT_EQ(uncached.problems.size(), 2u);
}

} // namespace
} // namespace mirvak
