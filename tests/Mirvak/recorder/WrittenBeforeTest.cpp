// The settings and library files as the first versions wrote them, read
// through the readers the application uses today. Several of these types
// were renamed after the files were first written; the stored keys, values
// and file names kept their first spelling, and this fixture holds them as
// they were: fixtures/written-before/ is the folder above a library
// ("Library"), which is where a library keeps its support files.
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/cloud/CloudStorageDestination.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/cloud/CloudUploadState.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "MirvakCore/surfaces/DesktopSearchIndexer.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/InertCalendarAccounts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class WrittenBeforeTest : public testing::Test {
protected:
    void SetUp() override {
        // A copy, since some readers watch or lock the folder they read.
        fs::copy(fs::path(MIRVAK_SOURCE_DIR) / "tests/Mirvak/recorder/fixtures/written-before", folder.path(),
                 fs::copy_options::recursive);
        fs::create_directories(library());
    }

    fs::path library() const { return folder.path() / "Library"; }
    fs::path support() const { return Archive::supportRoot(library()); }
    std::shared_ptr<UserDefaults> defaults() const {
        return std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    }

    TemporaryFolder folder;
};

TEST_F(WrittenBeforeTest, EveryStoredNameIsReadByTheTypeThatOwnsItNow) {
    // name: the stored key or file; check: reads it through its type and
    // compares with what the fixture holds.
    struct Row {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Row> rows{
        {"spotlight.enabled, spotlight.includeTranscript",
         [&] {
             const DesktopSearchCoordinator search(std::shared_ptr<DesktopSearchIndexer>(), defaults(),
                                               DesktopSearchCoordinator::standardDebounce, nullptr);
             EXPECT_TRUE(search.isEnabled());
             EXPECT_FALSE(search.includesTranscript());
         }},
        {"spotlight-index.json",
         [&] {
             // The file the application's coordinator gives its indexer.
             auto indexer = std::make_shared<DesktopSearchIndexer>(nullptr, support() / DesktopSearchIndexer::cacheFileName,
                                                               "en_US", "UTC");
             DesktopSearchCoordinator search(indexer, defaults(), DesktopSearchCoordinator::standardDebounce, nullptr);
             search.refreshStatus();
             ASSERT_TRUE(processEventsUntil([&] { return !search.hasPendingWork(); }));
             EXPECT_EQ(search.status().indexedCount, 1);
             EXPECT_EQ(search.status().lastIndexedAt, Date::parseISO8601("2026-03-01T09:30:00Z"));
             EXPECT_EQ(search.problem(), std::nullopt);
         }},
        {"menuBar.showsExtra",
         [&] {
             const ApplicationSettings settings(defaults());
             EXPECT_FALSE(settings.showsMenuBarExtra());
         }},
        {"calendar.apple.enabled, calendar.apple.selection",
         [&] {
             const CalendarCoordinator calendars(support(), defaults(), nullptr, withInertAccounts());
             EXPECT_TRUE(calendars.appleEnabled());
             EXPECT_EQ(calendars.appleCalendarIDs(), (std::set<std::string>{"home", "work"}));
         }},
        {"processing.preferences: parakeet, coreML",
         [&] {
             const ProcessingPreferences preferences = ProcessingPreferences::load(*defaults());
             EXPECT_EQ(preferences.transcriptionEngine, TranscriptionEngine::parakeet);
             ASSERT_TRUE(preferences.parakeet);
             EXPECT_EQ(preferences.parakeet->pythonPath, "/home/user/.local/share/Mirvak/Parakeet/venv/bin/python");
             EXPECT_EQ(preferences.parakeet->modelPath,
                       "/home/user/.local/share/Mirvak/Parakeet/model/parakeet-model.json");
             EXPECT_FALSE(preferences.parakeet->liveEnabled);
             ASSERT_TRUE(preferences.diarization);
             EXPECT_EQ(preferences.diarization->engine, DiarizationEngine::coreML);
             // A group that did not decode would have left the defaults.
             EXPECT_EQ(preferences.language, "en");
         }},
        {"CloudUploads/queue.json: iCloudDrive",
         [&] {
             // The file the application's queue reads, read as it reads it.
             const CloudUploadState state = CloudUploadState::decode(
                 readFile(CloudUploadCoordinator::cloudFolder(library()) / "queue.json"));
             ASSERT_EQ(state.jobs.size(), 1u);
             EXPECT_EQ(state.jobs[0].destination, CloudStorageDestination::iCloudDrive);
             EXPECT_EQ(state.jobs[0].phase, CloudUploadPhase::pending);
             EXPECT_EQ(state.jobs[0].meetingTitle, "Weekly sync");
             EXPECT_EQ(state.automaticDestinations,
                       (std::set<CloudStorageDestination>{CloudStorageDestination::iCloudDrive}));
             EXPECT_EQ(state.automaticMeetingKeys,
                       (std::set<std::string>{"iCloudDrive:3F2504E0-4F89-41D3-9A0C-0305E82C3301"}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

} // namespace
} // namespace mirvak::test
