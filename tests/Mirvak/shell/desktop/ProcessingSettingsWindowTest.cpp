// The Processing tab in the real settings window: a failed transcription
// job of the library (failed through the real catalog, with a worker log
// left beside its meeting) shows in the job list, and its "Show logs"
// hands the log to the desktop's file manager on the session bus; turning
// automatic transcription off is stored in the user's settings.
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/FakeFileManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ProcessingSettingsWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }
    // The default library keeps its catalog in the application's data folder.
    fs::path catalogFile() const { return home.path() / ".local/share/Mirvak/catalog.sqlite"; }

    // A finished meeting whose transcription failed on its only attempt,
    // and the log its worker left.
    fs::path failedJobLog() const {
        const Archive archive(library());
        Meeting meeting("Weekly sync", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1'765'000'000.0};
        meeting.state = SessionState::finalized;
        const fs::path directory = archive.create(meeting);
        Catalog catalog(catalogFile());
        ProcessingRequest request(ProcessingKind::transcription, meeting.id(), directory.string(), "microphone",
                                  std::string(64, 'f'), "ggml-base.bin", std::string(64, 'e'), "auto");
        request.maximumAttempts = 1;
        const std::string id = catalog.enqueue(request, 1'765'000'100.0, 1);
        const auto claimed = catalog.claimJob(1'765'000'101.0, 300);
        EXPECT_TRUE(claimed && claimed->id == id);
        EXPECT_TRUE(catalog.failJob(id, claimed->leaseToken.value_or(""), "whisper-cli exited with status 1",
                                    1'765'000'102.0, 30));
        const fs::path logs = directory / "processing" / "worker-logs";
        fs::create_directories(logs);
        const fs::path log = logs / (id + "-" + Uuid::random().text() + ".log");
        test::writeFile(log, "whisper-cli: model file not found\n");
        return log;
    }
    // Automatic transcription on, as a user who has used it has it.
    void turnProcessingOn() const {
        auto stored = json::parse(test::readFile(defaultsFile()));
        stored["processing.preferences"] = {{"enabled", true}, {"whisperPath", "whisper-cli"}, {"ffmpegPath", "/usr/bin/ffmpeg"}, {"modelPath", ""}, {"language", "auto"}, {"engineVersion", "whisper.cpp"}};
        test::writeFile(defaultsFile(), stored.dump());
    }
    bool storedProcessingEnabled() const {
        const auto stored = json::parse(test::readFile(defaultsFile()));
        return stored.contains("processing.preferences") && stored["processing.preferences"].value("enabled", false);
    }
};

TEST_F(ProcessingSettingsWindowTest, AFailedJobsLogsGoToTheFileManagerAndTheSwitchIsStored) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    const fs::path log = failedJobLog();
    turnProcessingOn();
    test::FakeFileManager fileManager(bus);
    ASSERT_TRUE(fileManager.registered());

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    const std::vector<std::string> main = waitForWindow("Meetings");
    ASSERT_EQ(main.size(), 1u);
    runTool("xdotool", {"windowactivate", "--sync", main[0]});
    runTool("xdotool", {"key", "ctrl+comma"});
    const std::vector<std::string> settings = waitForWindow("Settings");
    ASSERT_EQ(settings.size(), 1u);
    ASSERT_TRUE(click("page tab", "Processing"));
    ASSERT_TRUE(located("check box", "Transcribe finished recordings automatically", 30));
    screenshot("desktop-processing-settings-top.png");

    // The job list is the pane's last group: scrolled to, as a person does.
    runTool("xdotool", {"mousemove", "--sync", "--window", settings[0], "360", "400"});
    runTool("xdotool", {"click", "--repeat", "40", "--delay", "20", "5"});
    const bool listed = located("push button", "Retry", 30);
    screenshot("desktop-processing-settings-jobs.png");
    ASSERT_TRUE(listed);
    ASSERT_TRUE(click("push button", "Show logs"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fileManager.calls().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto calls = fileManager.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].uris.size(), 1);
    EXPECT_EQ(calls[0].uris[0].toStdString(), "file://" + log.string());

    // Scrolled back up to the switch, which turns processing off.
    runTool("xdotool", {"click", "--repeat", "40", "--delay", "20", "4"});
    EXPECT_TRUE(storedProcessingEnabled());
    ASSERT_TRUE(click("check box", "Transcribe finished recordings automatically"));
    const auto stored = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (storedProcessingEnabled() && std::chrono::steady_clock::now() < stored) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(storedProcessingEnabled());
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
