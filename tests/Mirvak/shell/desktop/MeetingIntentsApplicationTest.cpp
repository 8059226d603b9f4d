// The meeting intents that act through the running application: the real
// Mirvak on the test display and a private session bus, with its summary
// settings in the temporary home's defaults.json, driven by `Mirvak intent`
// as a script runs it. What each run leaves is read from the meeting's
// manifest and the catalog's job table.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

struct IntentRun {
    int status = -1;
    std::string output;
    std::string errors;
};

class MeetingIntentsApplicationTest : public test::DesktopApplicationFixture {
protected:
    void SetUp() override {
        if (anotherRecorderRuns()) {
            GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
        }
        // The user's videos folder is not ~/Videos: the application's
        // library and the one the lookups read must still be the same.
        test::writeFile(home.path() / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
        // The library prepared by a first start, the meetings added while
        // the application is closed.
        {
            auto first = startApplication();
            ASSERT_TRUE(logShows(*first, "Library opened at " + root().string()));
            endWith(*first, SIGTERM);
        }
        planning = addMeeting("Quarterly planning", 1709633707);
        retro = addMeeting("Sprint retro", 1709630000);
    }

    fs::path root() const { return home.path() / "Filme/Mirvak"; }
    fs::path addMeeting(const std::string& title, double startedAt) const {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{startedAt};
        // Recorded with transcription off: its saved audio is what a
        // request transcribes.
        RecordingOptions options;
        options.video = false;
        options.applicationAudio = false;
        options.transcription = false;
        meeting.recordingOptions = options;
        meeting.segments.push_back(
            {"SEG1", "microphone", "microphone-0001.mov", 0, 30, 1000, std::string(64, 'a')});
        meeting.state = SessionState::finalized;
        return Archive(root()).create(meeting);
    }
    static std::string id(const fs::path& folder) { return Archive::read(folder).id(); }

    // Saves the processing settings, automatic processing off, with these
    // summary settings (none: never saved).
    void saveSummarySettings(const std::optional<SummaryPreferences>& summary) {
        ProcessingPreferences preferences;
        preferences.enabled = false;
        preferences.summary = summary;
        nlohmann::json defaults = nlohmann::json::parse(test::readFile(defaultsFile()));
        defaults[std::string(ProcessingPreferences::defaultsKey)] = preferences;
        test::writeFile(defaultsFile(), defaults.dump(2));
    }

    IntentRun intent(std::vector<std::string> arguments, std::string_view input = {}) const {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"intent"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = environment();
        const auto output = ChildProcess::run(options, input);
        return {output.status.code.value_or(-1), output.standardOutput, output.standardError};
    }
    // A call on the application's automation interface, as gdbus prints it.
    IntentRun call(const std::string& method, std::vector<std::string> arguments) const {
        ChildProcess::Options options;
        options.executable = "gdbus";
        options.arguments = {"call", "--session", "--dest", "local.mirvak.Recorder", "--object-path",
                             "/local/mirvak/Recorder", "--method", "local.mirvak.RecordingAutomation." + method};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = environment();
        const auto output = ChildProcess::run(options);
        return {output.status.code.value_or(-1), output.standardOutput, output.standardError};
    }
    // xdotool's search ends early when a window it inspects goes away
    // meanwhile (a tooltip, a menu): look again a few times.
    static std::vector<std::string> windowNamed(const std::string& name) {
        std::vector<std::string> found;
        for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) {
            found = waitForWindow(name);
        }
        return found;
    }
    std::unique_ptr<ChildProcess> startLibrary() {
        auto application = startApplication();
        EXPECT_TRUE(logShows(*application, "Library opened at " + root().string()));
        EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
        return application;
    }
    // The catalog's processing jobs of the meeting, waiting up to 30 s for
    // the first to appear.
    std::int64_t queuedJobs(const std::string& meetingID) const {
        const fs::path catalog = home.path() / ".local/share/Mirvak/catalog.sqlite";
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (fs::exists(catalog)) {
                SQLiteDatabase database(catalog, SQLITE_OPEN_READONLY);
                SQLiteStatement count =
                    database.prepare("SELECT count(*) FROM processing_jobs WHERE instr(record, ?) > 0");
                count.bindText(1, meetingID);
                count.step();
                if (const std::int64_t jobs = count.columnInt64(0); jobs > 0) {
                    return jobs;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    fs::path planning;
    fs::path retro;
};

TEST_F(MeetingIntentsApplicationTest, TranscribeRecordsOneRequestAndSummarizeNeedsSummariesOn) {
    // Never saved: the defaults, summaries off, and no question is asked.
    auto application = startLibrary();
    const std::string manifest = test::readFile(planning / "manifest.json");

    const IntentRun summarize = intent({"summarize-meeting", "--meeting", id(planning)});
    EXPECT_EQ(summarize.status, 1);
    EXPECT_EQ(summarize.errors, "Enable meeting summaries in Mirvak's Processing settings before using this action.\n");
    EXPECT_EQ(test::readFile(planning / "manifest.json"), manifest);

    const IntentRun transcribe = intent({"transcribe-meeting", "--meeting", id(planning)});
    ASSERT_EQ(transcribe.status, 0) << transcribe.errors;
    EXPECT_EQ(transcribe.output, "");
    const Meeting requested = Archive::read(planning);
    ASSERT_TRUE(requested.postRecordingProcessing);
    EXPECT_EQ(requested.postRecordingProcessing->summarySettingsFingerprint,
              SummaryPreferences().settingsFingerprint());
    EXPECT_GT(queuedJobs(id(planning)), 0);
    // The lookups, which need no application, read the same library.
    const IntentRun latest = intent({"latest-meeting", "--json"});
    ASSERT_EQ(latest.status, 0) << latest.errors;
    EXPECT_EQ(nlohmann::json::parse(latest.output).at("id"), id(planning));

    // Asked again with the same settings: nothing is written.
    const std::string recorded = test::readFile(planning / "manifest.json");
    EXPECT_EQ(intent({"transcribe-meeting", "--meeting", id(planning)}).status, 0);
    EXPECT_EQ(test::readFile(planning / "manifest.json"), recorded);

    // A token of settings that are no longer the current ones.
    const std::string before = test::readFile(retro / "manifest.json");
    const IntentRun stale = call("RequestProcessing", {id(retro), "settings-the-user-saw-before"});
    EXPECT_NE(stale.status, 0);
    EXPECT_NE(stale.errors.find("Processing settings changed. Run the action again to confirm the current provider."),
              std::string::npos)
        << stale.errors;
    EXPECT_EQ(test::readFile(retro / "manifest.json"), before);

    const IntentRun missing = intent({"transcribe-meeting", "--meeting", "NO-SUCH-MEETING"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "This meeting is no longer in the live archive.\n");
    endWith(*application, SIGTERM);
}

TEST_F(MeetingIntentsApplicationTest, AnAIProviderNeedsTheUsersConsent) {
    SummaryPreferences summary;
    summary.enabled = true;
    summary.provider = SummaryProvider::aiProvider;
    saveSummarySettings(summary);
    auto application = startLibrary();

    const IntentRun settings = call("SummarySettings", {"true"});
    // The AI provider is the AI settings' one, here OpenAI's default.
    EXPECT_EQ(settings.output, "(true, 'OpenAI (" + LLMProviderConfiguration::openAIDefault().model +
                                   ")', 'with your API key, and each attempt may incur a charge', '" +
                                   summary.settingsFingerprint() + "')\n");

    // No terminal to ask on and no --yes: declined.
    const std::string manifest = test::readFile(planning / "manifest.json");
    const IntentRun declined = intent({"summarize-meeting", "--meeting", id(planning)});
    EXPECT_EQ(declined.status, 130);
    EXPECT_EQ(declined.errors, "Cancelled: nothing was requested.\n");
    EXPECT_EQ(test::readFile(planning / "manifest.json"), manifest);

    // On a terminal the question is asked; anything but yes declines.
    const std::string question = "Send this meeting's transcript text to OpenAI (" +
                                 LLMProviderConfiguration::openAIDefault().model +
                                 ") for summarization, with your API key, and each attempt may incur a charge? [y/N]";
    ChildProcess::Options terminal;
    terminal.executable = "script";
    terminal.arguments = {"--quiet", "--return", "--command",
                          std::string(MIRVAK_EXECUTABLE) + " intent summarize-meeting --meeting " + id(planning),
                          "/dev/null"};
    terminal.environment = environment();
    const auto asked = ChildProcess::run(terminal, "n\n");
    EXPECT_EQ(asked.status.code, 130);
    EXPECT_NE(asked.standardOutput.find(question), std::string::npos) << asked.standardOutput;
    EXPECT_EQ(test::readFile(planning / "manifest.json"), manifest);

    const IntentRun confirmed = intent({"summarize-meeting", "--meeting", id(planning), "--yes"});
    ASSERT_EQ(confirmed.status, 0) << confirmed.errors;
    const Meeting requested = Archive::read(planning);
    ASSERT_TRUE(requested.postRecordingProcessing);
    EXPECT_EQ(requested.postRecordingProcessing->summarySettingsFingerprint, summary.settingsFingerprint());
    endWith(*application, SIGTERM);
}

TEST_F(MeetingIntentsApplicationTest, OpenMeetingShowsItsReviewInTheRunningApplication) {
    auto application = startLibrary();
    const IntentRun opened = intent({"open-meeting", "--meeting", id(retro)});
    EXPECT_EQ(opened.status, 0) << opened.errors;
    EXPECT_EQ(windowNamed("Sprint retro").size(), 1u);
    screenshot("meeting-intents-open-running.png");

    const IntentRun missing = intent({"open-meeting", "--meeting", "NO-SUCH-MEETING"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors,
              "This link points to a meeting that isn\u2019t in your archive. It may have been moved to Trash, "
              "deleted, or recorded on another Mac.\n");
    endWith(*application, SIGTERM);
}

TEST_F(MeetingIntentsApplicationTest, OpenMeetingStartsMirvakWhenNoCopyRuns) {
    const IntentRun opened = intent({"open-meeting", "--meeting", id(planning)});
    EXPECT_EQ(opened.status, 0) << opened.errors;
    EXPECT_EQ(windowNamed("Quarterly planning").size(), 1u);
    screenshot("meeting-intents-open-started.png");

    // The copy the command started is nobody's child: end it by its id.
    ChildProcess::Options owner;
    owner.executable = "gdbus";
    owner.arguments = {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                       "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", "local.mirvak.Recorder"};
    owner.environment = environment();
    const std::string answer = ChildProcess::run(owner).standardOutput; // "(uint32 1234,)"
    const auto digits = answer.find("uint32 ");
    ASSERT_NE(digits, std::string::npos) << answer;
    const pid_t started = static_cast<pid_t>(std::stol(answer.substr(digits + 7)));
    ASSERT_EQ(::kill(started, SIGTERM), 0);
    for (int attempt = 0; attempt < 300 && ::kill(started, 0) == 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(::kill(started, 0), 0) << "the started copy did not end";
}

} // namespace
} // namespace mirvak
