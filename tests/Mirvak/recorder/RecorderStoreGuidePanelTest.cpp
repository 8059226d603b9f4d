// The permission and browser guide panel as the recorder drives it, with a
// panel that records what it is told: when it shows, what it follows, the
// handoff flag, and hiding while recording or relaunching; and the
// relaunch's own steps, with the detached start recorded instead of made
// (the console test runs a real one).
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/PermissionGuidePanel.h"
#include "MirvakCore/platform/Error.h"

#include "tests/support/ScopedEnvironment.h"

#include <QCoreApplication>

#include <fstream>

#include <unistd.h>

#include <stdexcept>

namespace mirvak::test {
namespace {

// Drives the recorder's permission and browser guides and its relaunch, and reads the outcome from
// a recording panel, the detached starts and the store's problem. The fixture and the store share
// one panel object: the environment's factory hands it over, onboarding decides what is guided,
// and an update of the panel turns that into a show or a hide. The factory reads the `panel`
// member when it is called, so the tables that inspect a panel per row replace it before they
// build their store. The relaunch tests start from a guided screen permission, so the panel's
// hiding and return can be seen too.
class RecordingPanel : public PermissionGuidePanel {
public:
    struct Shown {
        Content content;
        std::optional<std::string> companion;
        bool companionAllowsFileManager;
        std::string title;
        bool handoff;
    };
    void show(Content content, std::optional<std::string> companion, bool companionAllowsFileManager,
              std::string title, bool handoff) override {
        shown.push_back({content, std::move(companion), companionAllowsFileManager, std::move(title), handoff});
        visible = true;
    }
    void hide() override { visible = false; }
    std::vector<Shown> shown;
    bool visible = false;
};

class GuidePanel : public RecorderFixture {
protected:
    // The factory has to be in place before the store is constructed, because the store receives
    // its environment there. The setup is presented at the end since a dismissed setup gets no
    // panel at all.
    std::unique_ptr<RecorderStore> makePanelStore() {
        RecorderEnvironment surroundings = environment();
        surroundings.makePermissionGuidePanel = [this] {
            // Counts factory calls, not objects: the same shared panel comes back each time, so a
            // second request would show up here and nowhere else.
            ++panelsMade;
            return panel;
        };
        auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), surroundings);
        // A non-fatal check, because googletest's fatal assertions need a function that returns
        // void; after a timeout the store is still returned.
        EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
        store->onboarding().present();
        return store;
    }
    // Guides `permission`, the guide having opened the desktop's settings
    // for it or not, as the coordinator's request would leave it.
    static void guide(RecorderStore& store, SetupPermission permission, bool openedSettings) {
        // The guided permission and the settings flag are both set before the explicit update, so
        // the last recorded show reflects both. Callers therefore read `shown.back()` and don't
        // count the shows.
        store.onboarding().showPermissionGuide(permission);
        store.onboarding().setGuideOpenedSettings(openedSettings);
        store.updatePermissionGuidePanel();
    }
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    int panelsMade = 0;
};

TEST_F(GuidePanel, TheBrowserGuideFollowsTheConfiguredBrowserOrChrome) {
    // Columns: the configured browser key and the companion followed.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"edge", "com.microsoft.edgemac"}, {"brave", "com.brave.Browser"}, {"opera", "com.google.Chrome"}};
    // The third row is the fallback: `opera` has no companion of its own here, so the guide
    // follows com.google.Chrome, while `edge` and `brave` map to their own identities.
    for (const auto& [browser, companion] : rows) {
        SCOPED_TRACE(browser);
        panel = std::make_shared<RecordingPanel>();
        auto store = makePanelStore();
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.browser = browser;
        EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
        // No explicit panel update follows: opening the browser guide must itself lead to a show,
        // and to exactly one, which the size check on this row's fresh panel proves.
        store->onboarding().showBrowserGuide();
        ASSERT_EQ(panel->shown.size(), 1u);
        EXPECT_EQ(panel->shown.back().content, PermissionGuidePanel::Content::browserConnectionGuide);
        EXPECT_EQ(panel->shown.back().companion, companion);
        EXPECT_TRUE(panel->shown.back().companionAllowsFileManager);
        EXPECT_EQ(panel->shown.back().title, "Mirvak browser connection");
        EXPECT_FALSE(panel->shown.back().handoff);
    }
}

TEST_F(GuidePanel, TheHandoffIsOnOnlyForAnOpenedUngrantedScreenOrAccessibilityPermission) {
    // Columns: the permission, whether the guide opened the settings,
    // whether screen access is missing, and the handoff flag.
    struct Row {
        SetupPermission permission;
        bool openedSettings;
        bool screenMissing;
        bool handoff;
    };
    // Row one meets the three conditions and gets the handoff. Each later row breaks one of them:
    // access already granted, settings not opened, or a permission (microphone) that has no
    // handoff even when opened.
    const std::vector<Row> rows = {
        {SetupPermission::screen, true, true, true},
        {SetupPermission::screen, true, false, false},
        {SetupPermission::screen, false, true, false},
        {SetupPermission::microphone, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(row.permission) << row.openedSettings
                                        << row.screenMissing);
        desktop.screenCapture = !row.screenMissing;
        panel = std::make_shared<RecordingPanel>();
        auto store = makePanelStore();
        // Access is read from the desktop before the guide starts, so the handoff is decided from
        // this row's `screenCapture` value.
        store->onboarding().updateAccess();
        guide(*store, row.permission, row.openedSettings);
        ASSERT_FALSE(panel->shown.empty());
        EXPECT_EQ(panel->shown.back().content, PermissionGuidePanel::Content::permissionCompanion);
        EXPECT_EQ(panel->shown.back().title, "Mirvak permission guide");
        EXPECT_EQ(panel->shown.back().handoff, row.handoff);
    }
}

TEST_F(GuidePanel, ThePermissionGuideFollowsTheInstalledSettingsProgram) {
    // Columns: the settings program on PATH (none: no companion) and the
    // window identity the panel follows.
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows{
        {"", std::nullopt},
        {"gnome-control-center", "Gnome-control-center"},
        {"systemsettings", "systemsettings"},
    };
    for (const auto& [program, companion] : rows) {
        SCOPED_TRACE(program);
        // Each row gets its own folder as the whole PATH, so settings programs installed on the
        // machine can't be found. The row without a program gets an empty folder, `bin-`.
        const std::filesystem::path programs = folder.path() / ("bin-" + program);
        std::filesystem::create_directories(programs);
        if (!program.empty()) {
            std::ofstream(programs / program) << "#!/bin/sh\n";
            // The temporary stream is closed at the end of its statement, so the script is
            // complete by now. It still needs the execute bit to count as a program.
            std::filesystem::permissions(programs / program, std::filesystem::perms::owner_all);
        }
        // Declared before the store, so it is destroyed after it and the store lives entirely
        // under this row's PATH. The name hides the fixture's `environment()` in this loop only;
        // makePanelStore still calls the function.
        test::ScopedEnvironment environment;
        environment.set("PATH", programs.string());
        panel = std::make_shared<RecordingPanel>();
        auto store = makePanelStore();
        guide(*store, SetupPermission::accessibility, false);
        ASSERT_FALSE(panel->shown.empty());
        EXPECT_EQ(panel->shown.back().companion, companion);
        EXPECT_FALSE(panel->shown.back().companionAllowsFileManager);
    }
}

TEST_F(GuidePanel, ThePanelHidesWhileRecordingAndComesBackWhileTheStepIsOpen) {
    auto store = makePanelStore();
    guide(*store, SetupPermission::screen, false);
    EXPECT_TRUE(panel->visible);
    // A paused recording counts as recording for the panel: the guided permission stays set, but
    // the update hides the panel until the pause flag is cleared.
    store->setIsPaused(true);
    store->updatePermissionGuidePanel();
    EXPECT_FALSE(panel->visible);
    store->setIsPaused(false);
    store->updatePermissionGuidePanel();
    EXPECT_TRUE(panel->visible);
    // Hiding and showing again reuses the panel from the first show, so the factory ran once over
    // the whole sequence.
    EXPECT_EQ(panelsMade, 1);

    // Closing it ends both guides.
    panel->onClose();
    // The test assigns no handler to `onClose`, so the store must have installed one that clears
    // the guided permission and hides the panel.
    EXPECT_EQ(store->onboarding().guidedPermission(), std::nullopt);
    EXPECT_FALSE(panel->visible);
}

TEST_F(GuidePanel, NoPanelIsMadeWhileNothingIsGuidedOrTheSetupIsHidden) {
    auto store = makePanelStore();
    store->updatePermissionGuidePanel();
    // makePanelStore presented the setup, so it is dismissed before guiding; otherwise the guide
    // below would get its panel. Both halves show that the panel is made on first need, not with
    // the store.
    store->onboarding().dismiss();
    guide(*store, SetupPermission::microphone, true);
    EXPECT_EQ(panelsMade, 0);
    EXPECT_EQ(store->permissionGuidePanel(), nullptr);
}

// A relaunch while a permission is guided, with a note composer for one
// meeting and the termination request counted.
class Relaunch : public GuidePanel {
protected:
    // Composers are scripted before any store exists, so that the ones a store asks for land in
    // `composers`, where composerOf looks them up.
    Relaunch() { scriptComposers(); }

    std::unique_ptr<RecorderStore> makeGuidedStore() {
        auto store = makePanelStore();
        guide(*store, SetupPermission::screen, true);
        // The lambda captures the fixture without a context object. That holds because each store
        // is a local of the test body and is gone before the fixture is.
        QObject::connect(store.get(), &RecorderStore::terminationRequested, [this] { ++terminations; });
        return store;
    }

    // Asking the store for the composer makes sure one exists; its scripted counterpart is then
    // found by entry id. The meeting must be in the library before the store loads it, or no row
    // matches and the exception fails the test.
    ScriptedComposer& composerOf(RecorderStore& store, const std::filesystem::path& meeting) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.directory == meeting) {
                store.noteComposer(entry);
                return *composers.at(entry.id());
            }
        }
        throw std::runtime_error("no row for " + meeting.string());
    }

    int terminations = 0;
};

TEST_F(Relaunch, StartsTheScriptDetachedAndAsksToTerminate) {
    auto store = makeGuidedStore();
    ASSERT_TRUE(panel->visible);
    store->relaunch();
    // The termination request is awaited by running the event loop, not expected by the time
    // relaunch returns.
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    ASSERT_EQ(detachedStarts.size(), 1u);
    EXPECT_EQ(detachedStarts[0].executable, "/bin/sh");
    // After `sh -c script`, the next word becomes `$0` and the rest the positional parameters:
    // `mirvak-relaunch` is `$0`, this process's id is `$1` and the program to start is `$2`.
    // Changing the order would change what the script receives.
    EXPECT_EQ(detachedStarts[0].arguments,
              (std::vector<std::string>{"-c", RecorderStore::relaunchScript, "mirvak-relaunch",
                                        std::to_string(::getpid()), "/usr/bin/mirvak-under-test"}));
    EXPECT_TRUE(store->isQuitting());
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(store->problem());

    // Already quitting: a second relaunch does nothing.
    store->relaunch();
    EXPECT_EQ(detachedStarts.size(), 1u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(Relaunch, AnUnsavedNoteKeepsTheApplicationOpenWithoutAStart) {
    const auto meeting = addMeeting("Drafted", SessionState::finalized);
    auto store = makeGuidedStore();
    composerOf(*store, meeting).unsaved = true;

    store->relaunch();
    ASSERT_TRUE(processEventsUntil([&] { return store->problem().has_value(); }));
    EXPECT_EQ(store->problem()->title, "Unsaved Recording Note");
    // The refused relaunch must take its quitting state back, or later relaunches would be ignored
    // as already under way.
    EXPECT_FALSE(store->isQuitting());
    EXPECT_TRUE(detachedStarts.empty());
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(panel->visible) << "the guide returns";

    // Once the draft is dealt with, the relaunch goes ahead.
    composerOf(*store, meeting).unsaved = false;
    // The same store is used again, so this also proves that the refusal left nothing behind: a
    // quitting flag still set would make this call do nothing and the wait below fail.
    store->relaunch();
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    EXPECT_EQ(detachedStarts.size(), 1u);
}

TEST_F(Relaunch, AShellThatCannotStartIsReportedAndQuittingIsCalledOff) {
    // The recorded start throws this instead of succeeding, as if the shell were missing. It is
    // set before the relaunch that meets it.
    detachedStartFailure = std::make_exception_ptr(PosixError(ENOENT, "/bin/sh", "posix_spawn"));
    auto store = makeGuidedStore();
    store->relaunch();
    ASSERT_TRUE(processEventsUntil([&] { return store->problem().has_value(); }));
    EXPECT_EQ(store->problem()->title, "Couldn’t Reopen Mirvak");
    // The expected text comes from an equal error object, so the check holds whatever wording the
    // system gives ENOENT.
    EXPECT_EQ(store->problem()->message, PosixError(ENOENT, "/bin/sh", "posix_spawn").description());
    EXPECT_FALSE(store->problem()->recovery);
    EXPECT_FALSE(store->isQuitting());
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(panel->visible);
}

TEST_F(Relaunch, IsIgnoredWhileRecordingQuittingOrWhileTheSetupIsBusy) {
    // Columns: what holds the relaunch back, set on a fresh recorder.
    const std::vector<std::pair<const char*, std::function<void(RecorderStore&)>>> rows = {
        {"recording", [](RecorderStore& store) { store.setIsPaused(true); }},
        {"quitting", [](RecorderStore& store) { store.setIsQuitting(true); }},
        {"setup checking", [](RecorderStore& store) { store.onboarding().setIsChecking(true); }},
    };
    for (const auto& [name, hold] : rows) {
        SCOPED_TRACE(name);
        auto store = makeGuidedStore();
        hold(*store);
        // The quitting row starts out true and the others false, so the flag is compared with its
        // value before the call: an ignored relaunch neither sets nor clears it.
        const bool quitting = store->isQuitting();
        store->relaunch();
        QCoreApplication::processEvents();
        EXPECT_EQ(store->isQuitting(), quitting);
        EXPECT_FALSE(store->problem());
    }
    // Both records build up over the rows, so one check after the loop covers the three of them.
    EXPECT_TRUE(detachedStarts.empty());
    EXPECT_EQ(terminations, 0);
}

} // namespace
} // namespace mirvak::test
