// Meetings in the desktop's search, used as a user would: the real
// application on the test X server keeps the index in step with its
// library, and the search provider (started by a private session bus)
// hands picked results and continued searches back to it.
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/search-views/DesktopSearchSettingsSection.h"
#include "Mirvak/search/DesktopSearchProvider.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/SingleInstance.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/surfaces/DesktopSearchIndex.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Builds a library of three finalized meetings in a temporary folder, runs the application on it
// in this process, and compares the search index on disk with what the store does. SetUp only
// writes files; a test calls launch() itself, which leaves room to install a service file and
// claim the single instance first. From then on `store` and `window` point into the running
// application. Its work happens while the test waits, so results are polled with serveUntil,
// through helpers that read the files afresh on every call.
class DesktopSearchFlowsTest : public testing::Test {
protected:
    void SetUp() override {
        // Three places have to agree on this folder: the variable here, the support root given to
        // the store in launch(), and indexFile(). If one differed, the test would read another
        // index than the one the application writes.
        environment.set("XDG_DATA_HOME", data.string());
        fs::create_directories(library);
        writeFile(folder.path() / "defaults.json", R"({"spotlight.enabled": true})");
        seedCompletedSetup(folder.path() / "defaults.json");
        // The spoken words are chosen so that "candidates" occurs in one transcript and in no
        // title, which the transcript switch is later tested with.
        budget = addMeeting("Budget review", 0, "we agreed on the numbers for the third quarter");
        hiring = addMeeting("Hiring sync", -3600, "two candidates for the design role");
        roadmap = addMeeting("Roadmap planning", -7200, "the roadmap slipped by a week");
    }

    void launch() {
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults);
        // The lambda reads the fixture's members when the application makes its store. Inside it,
        // `environment` is the store's RecorderEnvironment and hides the fixture's member of that
        // name.
        options.makeStore = [this](const fs::path& root) {
            RecorderEnvironment environment;
            environment.makeCloudUploads = test::memoryCloudBackup();
            // The same object the fixture holds, so a switch clicked in the settings can be read
            // back through `defaults`.
            environment.defaults = defaults;
            // Where the provider, started by the bus, looks for the index.
            environment.applicationSupportRoot = data / "Mirvak";
            // Fixed answers keep the run independent of the capture and microphone permissions of
            // the machine.
            environment.captureAccessCheck = [] { return false; };
            environment.microphoneAuthorized = [] { return false; };
            return std::make_unique<RecorderStore>(Archive(root), environment);
        };
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
    }

    // Writes a meeting straight to disk, without a store, and returns its id. The offset is in
    // seconds from a fixed moment: -3600 gives 1709630107, one hour before the meeting with offset
    // 0.
    std::string addMeeting(const std::string& title, double offset, const std::string& said) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1709633707 + offset};
        meeting.state = SessionState::finalized;
        const fs::path directory = Archive(library).create(meeting);
        TranscriptUtterance line;
        line.id = "u1";
        line.start = 1;
        line.end = 4;
        line.text = said;
        // The transcript goes into the folder that create() returned and carries the meeting's id,
        // so the meeting has to be created first.
        TranscriptArtifacts::save(TranscriptDocument("r-" + meeting.id(), meeting.id(), "microphone", "m", "en", {line}), directory);
        return meeting.id();
    }

    fs::path indexFile() const { return DesktopSearchIndex::location(data / "Mirvak"); }

    // The titles the index holds for these meetings, in order (empty for one
    // it does not hold).
    std::vector<std::string> indexedTitles(const std::vector<std::string>& ids) {
        std::vector<std::string> titles;
        auto reader = DesktopSearchIndex::openForReading(indexFile());
        for (const std::string& id : ids) {
            // Ids are looked up one at a time so that each title keeps the position of its id: a
            // held and an unknown id give {"Budget review", ""}. An index that can't be opened yet
            // gives empty strings throughout, so a poll simply tries again.
            const auto metas = reader ? reader->metas({id}) : std::vector<DesktopSearchIndex::Meta>{};
            titles.push_back(metas.empty() ? "" : metas.front().name);
        }
        return titles;
    }
    // Counts the items in the cache file beside the library. Unparsable text or a missing "items"
    // counts as 0, which lets a poll continue while the file isn't ready; 0 therefore doesn't
    // prove an empty cache.
    std::size_t cachedItems() {
        const fs::path cache = Archive::supportRoot(library) / "spotlight-index.json";
        try {
            return nlohmann::json::parse(readFile(cache)).at("items").size();
        } catch (const std::exception&) {
            return 0;
        }
    }
    // Gives null for an id the store doesn't list. The callers copy the entry before they rename
    // or trash it, so the pointer isn't kept across a change to the list.
    const ArchiveEntry* entryOf(const std::string& id) {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.id() == id) {
                return &entry;
            }
        }
        return nullptr;
    }

    // Declared first because the paths and defaults below are initialised from it. Members are
    // destroyed in reverse order, so the application goes before the defaults and the folder it
    // uses.
    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    fs::path data = folder.path() / "share";
    ScopedEnvironment environment;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::string budget, hiring, roadmap;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(DesktopSearchFlowsTest, TheIndexFollowsTheLibrary) {
    launch();
    ASSERT_TRUE(serveUntil([&] {
        return indexedTitles({budget, hiring, roadmap})
                   == std::vector<std::string>{"Budget review", "Hiring sync", "Roadmap planning"}
               && cachedItems() == 3;
    }));

    // A rename reaches the index after the debounce.
    const ArchiveEntry renamed = *entryOf(hiring);
    store->rename(renamed, "Hiring decision");
    ASSERT_TRUE(serveUntil([&] { return indexedTitles({hiring}) == std::vector<std::string>{"Hiring decision"}; }));

    // A meeting moved to Trash leaves it.
    const ArchiveEntry trashed = *entryOf(roadmap);
    store->moveToTrash(trashed, nullptr);
    // An empty title alone would also match an index that can't be opened; the count of 2 shows
    // that the other two meetings are still there.
    ASSERT_TRUE(serveUntil([&] { return indexedTitles({roadmap}) == std::vector<std::string>{""} && cachedItems() == 2; }));

    // The settings show it.
    ASSERT_TRUE(serveUntil([&] {
        // Asked again on each poll until the window is active, because the shortcut below goes to
        // whichever window has the focus.
        if (!window->isActiveWindow()) {
            window->activateWindow();
        }
        return window->isActiveWindow();
    }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    ASSERT_TRUE(serveUntil([&] {
        auto* active = QApplication::activeWindow();
        auto* general = active ? active->findChild<GeneralSettingsView*>() : nullptr;
        return general && general->isVisible();
    }));
    auto* general = QApplication::activeWindow()->findChild<GeneralSettingsView*>();
    DesktopSearchSettingsSection* section = general->desktopSearchSection();
    ASSERT_TRUE(section);
    EXPECT_TRUE(general->sectionTitles().indexOf("Desktop Search") < general->sectionTitles().indexOf("Recording permissions"));
    if (auto* scroll = general->findChild<QScrollArea*>()) {
        scroll->ensureWidgetVisible(section->rebuildButton(), 20, 40);
    }
    ASSERT_TRUE(serveUntil([&] { return section->statusLabel()->text().startsWith("2 meetings indexed"); }));
    screenshot("desktop-search-settings-window.png");

    // Transcript text off: the transcript's words are no longer found.
    auto reader = DesktopSearchIndex::openForReading(indexFile());
    // The meeting is now titled "Hiring decision", so only its transcript can match. This hit is
    // the baseline for the empty result below, which the same open reader must see after the
    // rewrite.
    ASSERT_EQ(reader->search({"candidates"}), std::vector<std::string>{hiring});
    ASSERT_TRUE(clickOn(section->transcriptToggle()));
    ASSERT_TRUE(serveUntil([&] { return reader->search({"candidates"}).empty(); }));
    EXPECT_EQ(defaults->boolean("spotlight.includeTranscript"), false);
}

TEST_F(DesktopSearchFlowsTest, PickedResultsAndContinuedSearchesOpenInTheWindow) {
    const fs::path services = data / "dbus-1" / "services";
    fs::create_directories(services);
    // The service file has to be in place before the bus starts, since the bus finds the provider
    // through it.
    fs::copy_file(fs::path(MIRVAK_BINARY_DIR) / "Mirvak" / "local.mirvak.Recorder.SearchProvider.service",
                  services / "local.mirvak.Recorder.SearchProvider.service");
    PrivateBus bus;
    SingleInstance instance(bus.connect("application"));
    ASSERT_EQ(instance.claim({"Mirvak"}), SingleInstance::Claim::primary);
    launch();
    app->follow(instance);
    ASSERT_TRUE(serveUntil([&] { return cachedItems() == 3; }));

    // Calls one method of the provider through dbus-send, whose typed notation the arguments use,
    // such as "uint32:0". With --print-reply the tool waits for the answer, and its exit code
    // tells whether the call succeeded.
    const auto send = [&](const std::string& method, std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.executable = "dbus-send";
        options.arguments = {"--session", "--print-reply", "--reply-timeout=20000",
                             std::string("--dest=") + DesktopSearchProvider::serviceName,
                             DesktopSearchProvider::objectPath,
                             std::string(DesktopSearchProvider::interfaceName) + "." + method};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        auto environment = ChildProcess::currentEnvironment();
        // Set only in the child's copy of the environment.
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        options.environment = environment;
        options.standardOutput = ChildProcess::Stream::null;
        // Polled rather than waited for at once: a blocking wait would stop the application, which
        // runs in this same process, from answering.
        ChildProcess call(options);
        // The application answers the forwarded activity meanwhile.
        ASSERT_TRUE(serveUntil([&] { return call.tryWait().has_value(); }));
        EXPECT_EQ(call.wait().code, 0) << method;
    };

    // A picked meeting opens in the review.
    send("ActivateResult", {"string:" + budget, "array:string:budget", "uint32:0"});
    ASSERT_TRUE(serveUntil([&] { return store->selection() == budget; }));
    EXPECT_EQ(app->mainWindows().size(), 1u) << "the window already open comes forward";
    screenshot("desktop-search-picked-meeting.png");

    // A continued search shows the archive's meetings searching for it.
    send("LaunchSearch", {"array:string:budget", "uint32:0"});
    // The previous step left the budget meeting selected, so the empty selection shows that the
    // search replaced the review.
    ASSERT_TRUE(serveUntil([&] {
        return store->archiveSection() == ArchiveSection::of(ArchiveSection::Kind::meetings)
               && store->search() == "budget" && !store->selection();
    }));
    screenshot("desktop-search-continued-search.png");

    // A result whose meeting has gone: the alert, and the item leaves the
    // index.
    const std::string gone = "0D5E2E44-7A1C-4C3F-9B7E-00000000DEAD";
    {
        // Put into the index directly, with the domain of real records but no meeting in the
        // library behind it.
        DesktopSearchRecord record;
        record.uniqueIdentifier = gone;
        record.domainIdentifier = std::string(DesktopSearchRecordBuilder::domainIdentifier);
        record.title = "Old budget meeting";
        DesktopSearchIndex::openForWriting(indexFile())->index({record});
    }
    // Without this check, the empty title awaited at the end could pass for a record that was
    // never written.
    ASSERT_EQ(indexedTitles({gone}), std::vector<std::string>{"Old budget meeting"});
    send("ActivateResult", {"string:" + gone, "array:string:budget", "uint32:0"});
    ASSERT_TRUE(serveUntil([&] { return store->problem() && store->problem()->title == "Meeting Not Found"; }));
    ASSERT_TRUE(serveUntil([&] { return indexedTitles({gone}) == std::vector<std::string>{""}; }));
    screenshot("desktop-search-meeting-not-found.png");
}

} // namespace
} // namespace mirvak::test
