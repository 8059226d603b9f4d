/*
 * Builds the general settings page over a real store and checks its sections, texts, buttons and
 * stored switches, then checks the update settings by themselves. The fixture gets its store from
 * a RecordingLibraryStartup whose preparation is gated, so the store exists once the gate is
 * released and the event loop has run. The page, the welcome command and the tests share that
 * store, and a change made on it must show in widgets that are already built. Stored switches are
 * read back through a second UserDefaults on the same file. The update test needs no store: it
 * puts an updater over an engine that does nothing but keep a flag.
 */
#include "Mirvak/onboarding-views/PermissionSettingsView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/UpdateEngine.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/settings-views/DesktopWidgetSettingsSection.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/settings-views/MirvakUpdateSettings.h"
#include "Mirvak/shell/OnboardingCommands.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "MirvakCore/platform/Url.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Drops the listener, so the updater never hears a result from it. It reports that a check is
// possible, so a disabled check button cannot be blamed on the engine.
class IdleEngine : public UpdateEngine {
public:
    void setListener(Listener*) override {}
    void start() override {}
    bool canCheckNow() const override { return true; }
    void checkUserInitiated() override {}
    void checkInBackground() override {}
    void checkInformationOnly() override {}
    void setAutomaticChecks(bool) override {}
    // Keeps the last value passed on, which lets a test see that the install switch reaches the
    // engine.
    void setAutomaticDownloads(bool on) override { downloads = on; }
    bool downloads = false;
};

class GeneralSettingsViewTest : public test::ShellFixture {
protected:
    // The base class is constructed first, so its defaults are ready when settings takes them.
    GeneralSettingsViewTest() : settings(defaults) {
        auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
        // The startup calls this back with the library root it prepared, and the fixture builds
        // the store for that root.
        startup = std::make_unique<RecordingLibraryStartup>(preparation,
                                                            [this](const fs::path& root) { return makeStore(root); });
        // The gate is released after prepare, and the store then arrives through the event loop,
        // hence the wait. EXPECT is used because gtest's ASSERT macros cannot be used in a
        // constructor; if the wait fails, store stays null.
        startup->prepare();
        preparation->release();
        EXPECT_TRUE(processEventsUntil([&] { return startup->store() != nullptr; }));
        store = startup->store();
    }

    // The fixed size gives the pictures the same geometry in both schemes.
    std::unique_ptr<GeneralSettingsView> makeView(Theme theme = {}) {
        auto view = std::make_unique<GeneralSettingsView>(settings, *store, theme);
        view->resize(720, 780);
        return view;
    }

    // Declared before startup, so it is destroyed after it.
    ApplicationSettings settings;
    std::unique_ptr<RecordingLibraryStartup> startup;
    // Borrowed from startup and valid no longer than it.
    RecorderStore* store = nullptr;
};

TEST_F(GeneralSettingsViewTest, SectionsInOrderAndOnlyTheRecorderFreeOnesWithoutARecorder) {
    auto view = makeView();
    EXPECT_EQ(view->sectionTitles(), (QStringList{"Color theme", "Updates", "Startup", "System Tray", "Recordings",
                                                  "Desktop widget", "Cloud backup", "Desktop Search", "Recording permissions",
                                                  "Welcome"}));
    EXPECT_NE(view->permissions(), nullptr);

    // This constructor gets a login item and no store, so the sections that need a recorder have
    // nothing to show and three remain.
    GeneralSettingsView plain(settings, store->loginItem(), Theme{});
    EXPECT_EQ(plain.sectionTitles(), (QStringList{"Color theme", "Startup", "System Tray"}));
}

TEST_F(GeneralSettingsViewTest, SaveLocationAbbreviatesOnlyPathsInsideHome) {
    struct Case {
        const char* root;
        const char* home;
        const char* shown;
    };
    // The home folder must match whole path components. /home/ann2 begins with the letters of
    // /home/ann but stays in full, and so does a path that has /home/ann in its middle. A trailing
    // slash on the home makes no difference. A home of "/" would contain everything, so it
    // shortens nothing.
    const Case cases[] = {
        {"/home/ann/Videos/Mirvak", "/home/ann", "~/Videos/Mirvak"},
        {"/home/ann/Videos/Mirvak", "/home/ann/", "~/Videos/Mirvak"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann2/Videos/Mirvak", "/home/ann", "/home/ann2/Videos/Mirvak"},
        {"/srv/recordings/home/ann/x", "/home/ann", "/srv/recordings/home/ann/x"},
        {"/media/disk/Mirvak", "/", "/media/disk/Mirvak"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.root);
        EXPECT_EQ(GeneralSettingsView::saveLocationText(row.root, row.home), row.shown);
    }
    auto view = makeView();
    // The expected text comes from the same function, so this holds whether or not the test
    // library lies inside the real home. It checks which two paths the view passes.
    EXPECT_EQ(view->saveLocation()->text(),
              GeneralSettingsView::saveLocationText(libraryRoot(), QDir::homePath().toStdString()));
}

TEST_F(GeneralSettingsViewTest, ShowRecordingsOpensTheLibraryFolder) {
    auto view = makeView();
    std::vector<fs::path> shown;
    // Takes the place of opening a file manager and records the folder asked for.
    view->showFolder = [&](const fs::path& folder) { shown.push_back(folder); };
    EXPECT_EQ(view->showRecordingsButton()->text(), "Show Recordings in the File Manager");
    view->showRecordingsButton()->click();
    // Fatal, because the next line indexes the vector.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], store->archive().root());
}

TEST_F(GeneralSettingsViewTest, WidgetProblemIsTheThirdRowInRed) {
    auto view = makeView();
    QLabel* problem = view->desktopWidgetSection()->findChild<QLabel*>("widgetProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isHidden());
    // The view was built before the problem was set, so the row has to follow the store's change.
    store->setWidgetProblem("Couldn’t update the widgets.");
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->text(), "Couldn’t update the widgets.");
    // The failure red of the scheme, darkened enough to read as text.
    const QColor red = problem->palette().color(QPalette::WindowText);
    // A margin instead of an exact colour, so the shade may differ by scheme. A text colour of
    // 190, 40, 40 passes, since 190 is above 120; a grey of 120, 120, 120 fails against 200.
    EXPECT_GT(red.red(), red.green() + 80);
    EXPECT_GT(red.red(), red.blue() + 80);
}

TEST_F(GeneralSettingsViewTest, MenuBarSwitchWritesItsKey) {
    auto view = makeView();
    view->menuBarToggle()->click();
    // A new UserDefaults reads the file itself, so the click must have been written out. A missing
    // key gives an empty optional, which is not equal to false and would fail here.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").boolean("menuBar.showsExtra"), false);
}

TEST_F(GeneralSettingsViewTest, WelcomeReopensTheIntroductionAndClosesSettingsUnlessRecording) {
    QMenuBar bar;
    OnboardingCommands commands(bar, *startup);
    auto view = makeView();
    int dismissed = 0;
    view->dismiss = [&] { ++dismissed; };
    EXPECT_EQ(commands.helpMenu()->title(), "&Help");
    EXPECT_EQ(commands.welcomeAction()->text(), "Welcome to Mirvak…");
    EXPECT_TRUE(commands.welcomeAction()->isEnabled());

    // Holding a start reservation is enough to count as recording; no capture has to run.
    store->setStartReservation(store->reserveStart());
    EXPECT_FALSE(view->welcomeButton()->isEnabled());
    EXPECT_FALSE(commands.welcomeAction()->isEnabled());
    // Set to false first, so that a run which did present the introduction would be noticed.
    store->setAllowsSetupPresentation(false);
    // Calls the command directly, past the disabled action, so run must check the recorder for
    // itself.
    commands.run();
    EXPECT_FALSE(store->allowsSetupPresentation()) << "triggered anyway, it does nothing while recording";
    EXPECT_FALSE(store->onboarding().isPresented());

    // Giving up the reservation enables the button and the action again, without building the view
    // anew.
    store->setStartReservation(std::nullopt);
    EXPECT_TRUE(view->welcomeButton()->isEnabled());
    EXPECT_TRUE(commands.welcomeAction()->isEnabled());
    view->welcomeButton()->click();
    EXPECT_TRUE(store->allowsSetupPresentation());
    EXPECT_TRUE(store->onboarding().isPresented());
    EXPECT_EQ(store->onboarding().currentStep(), OnboardingStep::welcome);
    // Once in the whole test: the refused command above did not close the settings either.
    EXPECT_EQ(dismissed, 1);
}

TEST_F(GeneralSettingsViewTest, HelpMenuIsDisabledBeforeTheRecorderExists) {
    QMenuBar bar;
    // Neither prepared nor released, so this startup has no store to offer.
    RecordingLibraryStartup unprepared(std::make_shared<test::GatedPreparation>(libraryRoot()));
    OnboardingCommands commands(bar, unprepared);
    EXPECT_FALSE(commands.welcomeAction()->isEnabled());
    // Nothing is asserted afterwards; the call has to return normally without a store.
    commands.run();
}

TEST_F(GeneralSettingsViewTest, Pictures) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme theme{Theme::Selection::defaultTheme, scheme, false};
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // of the pass.
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(theme.windowPalette());
        auto view = makeView(theme);
        view->show();
        // Shown as a window shows it: every pending layout done.
        for (int pass = 0; pass < 3; ++pass) {
            // Handling one layout event can post another, so a single pass may leave the page half
            // laid out.
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        auto* scroll = view->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const std::string name = scheme == Theme::Scheme::dark ? "dark" : "light";
        // A failed save ends this lambda and not the test, so the other parts are still attempted.
        const auto save = [&](const std::string& part) {
            QApplication::processEvents();
            ASSERT_TRUE(view->grab().save(
                QString::fromStdString(test::testArtifact("general-settings-" + part + "-" + name + ".png").string()),
                "PNG"));
        };
        save("top");
        // Half of the scroll range, so a maximum of 900 would scroll to 450.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        save("middle");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save("bottom");
        QApplication::setPalette(saved);
    }
}

// --- Updates ---------------------------------------------------------------------------

TEST(MirvakUpdateSettingsTest, FourRowsWithoutStatusAndSwitchesWriteOnlyTheirKey) {
    test::TemporaryFolder folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    // Kept in a variable so that the flag can be read after the updater has taken its share of the
    // engine.
    auto engine = std::make_shared<IdleEngine>();
    MirvakUpdater updater(defaults, Url::parse("https://updates.example.org/feed.json"), engine);
    MirvakUpdateSettings view(updater);
    EXPECT_FALSE(view.automaticChecks()->isHidden());
    EXPECT_FALSE(view.automaticInstall()->isHidden());
    EXPECT_FALSE(view.checkButton()->isHidden());
    EXPECT_TRUE(view.installButton()->isHidden()) << "no update waits";
    EXPECT_TRUE(view.statusLabel()->isHidden());
    EXPECT_FALSE(view.checkButton()->isEnabled()) << "the updater has not started";
    EXPECT_TRUE(view.automaticChecks()->isChecked());
    EXPECT_FALSE(view.automaticInstall()->isChecked());

    view.automaticChecks()->click();
    UserDefaults stored(folder.path() / "defaults.json");
    EXPECT_EQ(stored.boolean(MirvakUpdater::automaticChecksKey), false);
    // Both a missing key and a stored false are accepted, since the untouched switch need not have
    // been written at all.
    EXPECT_FALSE(stored.boolean(MirvakUpdater::automaticInstallKey).has_value() &&
                 *stored.boolean(MirvakUpdater::automaticInstallKey))
        << "the other switch keeps its value";
    view.automaticInstall()->click();
    EXPECT_TRUE(engine->downloads);

    // Without a feed address the updater has nowhere to look, so the status line takes the place
    // of the switches and the check button.
    MirvakUpdater packaged(defaults, std::nullopt, std::make_shared<IdleEngine>());
    MirvakUpdateSettings packagedView(packaged);
    EXPECT_FALSE(packagedView.statusLabel()->isHidden());
    EXPECT_EQ(packagedView.statusLabel()->text(), "This copy of Mirvak is updated by your system’s package manager.");
    EXPECT_TRUE(packagedView.automaticChecks()->isHidden()) << "nothing for the switches to do";
    EXPECT_TRUE(packagedView.automaticInstall()->isHidden());
    EXPECT_TRUE(packagedView.checkButton()->isHidden());
}

} // namespace
} // namespace mirvak
