// The permission guide panel as a user meets it on the test X server with
// its window manager: opened from the setup window's permissions step it
// stands beside that window without taking the focus and moves on when a
// check finds access; beside the desktop's settings window (a window of
// another process with the settings program's class) it follows that
// window until the user moves it, hides while an unrelated application or
// a modal dialog is in front, and shrinks to the hand-off card below it.
// The icon drag hands the desktop entry to a window that takes files.
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/onboarding-views/PermissionCompanionView.h"
#include "Mirvak/onboarding-views/PermissionWalkthroughView.h"
#include "Mirvak/settings/AppBundleDragSource.h"
#include "Mirvak/platform/DesktopSettings.h"
#include "Mirvak/onboarding-views/FloatingGuidePanel.h"
#include "Mirvak/onboarding-views/PermissionGuideGeometry.h"
#include "Mirvak/ui/X11Atom.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScreenClicks.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

// Lets the event loop run for a while (the panel's ticks, the window
// manager's answers).
void pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string x11Windows() { return std::string(MIRVAK_BINARY_DIR) + "/tests/x11-windows"; }

std::uint32_t activeWindow() {
    const std::string text = test::xdotool({"getactivewindow"});
    return text.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(text));
}

std::uint32_t idOf(QWidget& widget) { return static_cast<std::uint32_t>(widget.winId()); }

void screenshot(const std::string& name) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-loglevel", "error", "-y", "-f", "x11grab", "-i", std::getenv("DISPLAY"),
                         "-frames:v", "1", test::testArtifact(name).string()};
    ChildProcess::run(options);
}

// Clicks the middle of a widget where the X server shows it, once it can
// take the click.
void click(QWidget& widget) { EXPECT_TRUE(test::clickOn(&widget)); }

// A window of another process with the desktop settings' class, and its
// outer frame (window plus decoration) as the X server reports it.
class CompanionWindow {
public:
    CompanionWindow(const std::string& windowClass, const std::string& title, const std::string& size = "800x600")
        : process_({x11Windows(), "--size", size, windowClass, title}), id_(test::findWindow(title)) {}
    std::uint32_t id() const { return id_; }
    void activate() const { test::xdotool({"windowactivate", "--sync", std::to_string(id_)}); }
    void move(int x, int y) const {
        test::xdotool({"windowmove", "--sync", std::to_string(id_), std::to_string(x), std::to_string(y)});
    }
    // xwininfo's absolute position of the client, less the decoration the
    // window manager reports around it.
    QRect outerFrame() const { return frameOf(id_); }
    static QRect frameOf(std::uint32_t id) {
        ChildProcess::Options info;
        info.executable = "xwininfo";
        info.arguments = {"-id", std::to_string(id)};
        std::istringstream lines(ChildProcess::run(info).standardOutput);
        int x = 0, y = 0, width = 0, height = 0;
        for (std::string line; std::getline(lines, line);) {
            const auto value = [&line] { return std::stoi(line.substr(line.find(':') + 1)); };
            if (line.find("Absolute upper-left X:") != std::string::npos)
                x = value();
            if (line.find("Absolute upper-left Y:") != std::string::npos)
                y = value();
            if (line.find("Width:") != std::string::npos)
                width = value();
            if (line.find("Height:") != std::string::npos)
                height = value();
        }
        ChildProcess::Options options;
        options.executable = "xprop";
        options.arguments = {"-id", std::to_string(id), "_NET_FRAME_EXTENTS"};
        const std::string extents = ChildProcess::run(options).standardOutput;
        int left = 0, right = 0, top = 0, bottom = 0;
        const auto equals = extents.find('=');
        if (equals != std::string::npos) {
            std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
        }
        return {x - left, y - top, width + left + right, height + top + bottom};
    }

private:
    test::TestProcess process_;
    std::uint32_t id_;
};

class NoCalendars : public CalendarCoordinator {
public:
    explicit NoCalendars(const std::filesystem::path& defaultsFile)
        : CalendarCoordinator({}, std::make_shared<UserDefaults>(defaultsFile),
                              std::make_shared<EvolutionCalendarSource>(), test::withInertAccounts()) {}
    bool appleEnabled() const override { return false; }
    bool connecting() const override { return false; }
    void enableAppleCalendar() override {}
};

// A recorder over a temporary library whose setup asks a scripted
// permission checker: the screen and windows are there, accessibility is
// off until the test turns it on.
class FloatingGuidePanelTest : public testing::Test {
protected:
    FloatingGuidePanelTest() {
        permissions->accessibility = false;
        permissions->windows = {{0x400001, "Weekly sync", "Meetings App"}};
        permissions->desktop = [this] {
            DesktopAccess desktop;
            desktop.screenCapture = true;
            desktop.soundServer = true;
            desktop.microphones = microphones;
            desktop.defaultMicrophoneID = "testmic";
            return desktop;
        };
    }
    void makeStore(OnboardingConfiguration configuration) {
        auto coordinator = std::make_shared<OnboardingCoordinator>(
            permissions, std::move(configuration), false, [](const OnboardingConfiguration&) {},
            [](const std::string&) -> std::optional<BrowserConnection> { return std::nullopt; });
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        environment.uptime = [] { return 1234.5; };
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return true; };
        environment.microphoneAuthorized = [] { return true; };
        environment.makeCalendars = [this](const std::filesystem::path&) {
            return std::make_shared<NoCalendars>(folder.path() / "calendar-defaults.json");
        };
        if (adjustEnvironment) {
            adjustEnvironment(environment);
        }
        const fs::path root = folder.path() / "Library";
        fs::create_directories(root);
        store = std::make_unique<RecorderStore>(Archive(root), environment, coordinator);
    }
    OnboardingCoordinator& onboarding() { return store->onboarding(); }
    void verifyAccess() {
        bool done = false;
        onboarding().checkAccess(true, [&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
    }
    static OnboardingConfiguration detectionSetup() {
        OnboardingConfiguration configuration;
        configuration.transcription = false;
        configuration.requirements.includeMicrophone = true;
        configuration.requirements.nativeMeetings = true;
        configuration.wizardStep = OnboardingStep::permissions;
        return configuration;
    }
    // A setup guiding the accessibility permission, with `mirvak` shown as
    // Mirvak's own window.
    void guideAccessibilityBeside(QWidget& mirvak) {
        makeStore(detectionSetup());
        verifyAccess();
        onboarding().showPermissionGuide(SetupPermission::accessibility);
        mirvak.setWindowTitle("Mirvak main");
        mirvak.resize(400, 300);
        mirvak.show();
    }
    std::shared_ptr<FloatingGuidePanel> makePanel() {
        return std::make_shared<FloatingGuidePanel>([this] { return store.get(); }, Theme{}, [] {});
    }
    test::TemporaryFolder folder;
    std::shared_ptr<test::ScriptedSetupPermissions> permissions = std::make_shared<test::ScriptedSetupPermissions>();
    std::vector<MicrophoneDevice> microphones = {{"testmic", "Test Microphone"}};
    std::function<void(RecorderEnvironment&)> adjustEnvironment;
    std::unique_ptr<RecorderStore> store;

    // The panel's visibility as the X server maps it, after the events.
    static bool shown(const FloatingGuidePanel& panel, bool expected) {
        return processEventsUntil([&] { return panel.window() && panel.window()->isVisible() == expected; });
    }
};

TEST_F(FloatingGuidePanelTest, OpenedFromSetupItStandsBesideTheSetupWindowAndCheckingAccessMovesItOn) {
    // No settings program is installed here (asserted below): the setup
    // window is the anchor.
    std::shared_ptr<FloatingGuidePanel> panel;
    adjustEnvironment = [&](RecorderEnvironment& surroundings) {
        surroundings.makePermissionGuidePanel = [&]() -> std::shared_ptr<PermissionGuidePanel> {
            panel = makePanel();
            return panel;
        };
    };
    ASSERT_EQ(DesktopSettings::windowClass(), std::nullopt);
    permissions->settingsOpen = false;
    microphones.clear(); // the microphone waits for its input
    makeStore(detectionSetup());
    verifyAccess();
    onboarding().setIsPresented(true);
    OnboardingWindowController setup(*store, true, [] {});
    setup.show();
    ASSERT_TRUE(processEventsUntil([&] { return setup.isVisible(); }));
    pause(300);
    test::xdotool({"windowactivate", "--sync", std::to_string(idOf(setup))});
    ASSERT_TRUE(processEventsUntil([&] { return activeWindow() == idOf(setup); }))
        << activeWindow() << " " << idOf(setup);

    QPushButton* grant = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QPushButton* button : setup.findChildren<QPushButton*>()) {
            if (button->accessibleName() == "Continue Accessibility access" && button->isVisible()) {
                grant = button;
            }
        }
        return grant != nullptr;
    }));
    screenshot("guide-1-setup.png");
    click(*grant);
    ASSERT_TRUE(processEventsUntil([&] { return panel && panel->window() && panel->window()->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return panel->window()->frameGeometry().left() > setup.frameGeometry().right(); }));
    pause(500);
    screenshot("guide-2-beside-setup.png");
    EXPECT_EQ(panel->window()->windowTitle(), "Mirvak permission guide");
    EXPECT_EQ(activeWindow(), idOf(setup)) << "the panel appeared without taking the focus";
    const QRect setupFrame = setup.frameGeometry();
    const QRect panelFrame = panel->window()->frameGeometry();
    const QRectF expected = PermissionGuideGeometry::guideFrame(
        QRectF(setupFrame), false, QSizeF(panelFrame.size()), QRectF(setup.screen()->availableGeometry()));
    EXPECT_NEAR(panelFrame.left(), setupFrame.right() + 1 + 12, 2) << "12 px right of the setup window";
    EXPECT_NEAR(panelFrame.top(), expected.top(), 2) << "top edges level, inside the screen";
    EXPECT_EQ(panel->window()->geometry().size(), QSize(340, 540));

    // Accessibility is turned on elsewhere; Check Again in the panel finds
    // it and the guide moves on to the microphone that still waits.
    // The setup's own re-check every 2 s may still change what the panel
    // lays out (the problem line goes once access is read again): the user
    // clicks once it stands still.
    ASSERT_TRUE(processEventsUntil([&] { return !onboarding().isBusy(); }));
    pause(2500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PermissionWalkthroughView* walkthrough = panel->companionView()->walkthrough();
    ASSERT_NE(walkthrough, nullptr);
    ASSERT_NE(walkthrough->checkAgainButton(), nullptr);
    EXPECT_EQ(walkthrough->findChild<QLabel*>("walkthroughTitle")->text(), "Accessibility");
    permissions->accessibility = true;
    // Pressed directly: the panel may still re-lay itself out after the
    // setup's own re-check, and a pointer click could land beside it.
    walkthrough->checkAgainButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return onboarding().guidedPermission() == SetupPermission::microphone; }));
    ASSERT_TRUE(processEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* title = panel->companionView()->walkthrough()->findChild<QLabel*>("walkthroughTitle");
        return title && title->text() == "Microphone";
    }));
    pause(2500);
    screenshot("guide-3-advanced.png");

    // Back to Mirvak ends the guide and the panel leaves the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel->companionView()->walkthrough()->backButton()->click();
    ASSERT_TRUE(shown(*panel, false));
    EXPECT_EQ(onboarding().guidedPermission(), std::nullopt);
}

TEST_F(FloatingGuidePanelTest, ItFollowsTheSettingsWindowUntilTheUserMovesItAndHidesBehindOthers) {
    QWidget mirvak;
    guideAccessibilityBeside(mirvak);
    CompanionWindow settings("Gnome-control-center", "Settings");
    settings.move(100, 120);
    settings.activate();

    auto panel = makePanel();
    panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                "Mirvak permission guide", false);
    ASSERT_TRUE(shown(*panel, true));
    const auto besideSettings = [&] {
        const QRect outer = settings.outerFrame();
        const QRect frame = panel->window()->frameGeometry();
        return std::abs(frame.left() - (outer.right() + 1 + 12)) <= 2 && std::abs(frame.top() - outer.top()) <= 2;
    };
    ASSERT_TRUE(processEventsUntil(besideSettings))
        << "12 px right of the settings window, tops level: " << settings.outerFrame().x() << ","
        << settings.outerFrame().y() << " " << settings.outerFrame().width() << "x" << settings.outerFrame().height()
        << " panel " << panel->window()->frameGeometry().x() << "," << panel->window()->frameGeometry().y() << " "
        << panel->window()->frameGeometry().width() << " active " << panel->active() << " companion "
        << panel->companionWindowFrame().has_value();
    EXPECT_EQ(activeWindow(), settings.id()) << "the settings window keeps the focus";
    screenshot("guide-4-beside-settings.png");

    // The settings window moves: the panel follows on its next tick.
    settings.move(300, 200);
    // Settled: until the window manager confirms the new place, a move is
    // taken for its answer and not for the user's drag.
    ASSERT_TRUE(processEventsUntil(
        [&] { return besideSettings() && !panel->positioning() && !panel->awaitingPlacement(); }));
    screenshot("guide-5-followed.png");

    // The user drags the panel away: it stays there from now on.
    test::xdotool({"windowmove", "--sync", std::to_string(idOf(*panel->window())), "1200", "500"});
    ASSERT_TRUE(processEventsUntil([&] { return panel->userPositioned(); }));
    const QPoint placed = panel->window()->pos();
    settings.move(150, 150);
    pause(2500);
    EXPECT_EQ(panel->window()->pos(), placed) << "a panel the user placed no longer follows";
    EXPECT_FALSE(besideSettings());
    // The same companion asked for again keeps the user's place.
    panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                "Mirvak permission guide", false);
    pause(300);
    EXPECT_EQ(panel->window()->pos(), placed);

    // Another companion restores following.
    CompanionWindow other("systemsettings", "System Settings", "700x500");
    other.move(200, 300);
    other.activate();
    panel->show(PermissionGuidePanel::Content::permissionCompanion, "systemsettings", false,
                "Mirvak permission guide", false);
    ASSERT_TRUE(processEventsUntil([&] {
        const QRect outer = other.outerFrame();
        return std::abs(panel->window()->frameGeometry().left() - (outer.right() + 1 + 12)) <= 2;
    }));
    EXPECT_FALSE(panel->userPositioned());

    // An unrelated application in front hides the panel; Mirvak shows it.
    CompanionWindow unrelated("Unrelated-editor", "Notes", "500x400");
    unrelated.activate();
    ASSERT_TRUE(shown(*panel, false));
    screenshot("guide-6-hidden-behind-other.png");
    mirvak.activateWindow();
    test::xdotool({"windowactivate", "--sync", std::to_string(idOf(mirvak))});
    ASSERT_TRUE(shown(*panel, true));

    // A modal dialog of Mirvak hides it until the dialog closes.
    QDialog dialog(&mirvak);
    dialog.setModal(true);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(shown(*panel, false));
    dialog.reject();
    ASSERT_TRUE(shown(*panel, true));
    panel->hide();
}

// The desktop names no window in front between one window losing the
// focus and the next taking it, as when the panel itself is clicked: the
// moment leaves the panel as it was, shown over Mirvak or hidden behind
// another application. (Hidden at that moment, a panel clicked vanished
// with the click and stayed hidden.)
TEST_F(FloatingGuidePanelTest, NoWindowInFrontLeavesThePanelAsItWas) {
    QWidget mirvak;
    guideAccessibilityBeside(mirvak);
    ASSERT_TRUE(processEventsUntil([&] { return mirvak.isVisible(); }));
    auto panel = makePanel();
    panel->show(PermissionGuidePanel::Content::permissionCompanion, std::nullopt, false, "Mirvak permission guide",
                false);
    CompanionWindow unrelated("Unrelated-editor", "Notes", "500x400");
    // Columns: the window brought to the front first; whether the panel
    // shows with it in front.
    struct Case {
        const char* name;
        std::uint32_t front;
        bool shows;
    };
    const Case cases[] = {
        {"Mirvak in front", idOf(mirvak), true},
        {"another application in front", unrelated.id(), false},
    };
    xcb_connection_t* connection = qtX11Connection();
    ASSERT_NE(connection, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t activeAtom = internX11Atom(connection, "_NET_ACTIVE_WINDOW");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::xdotool({"windowactivate", "--sync", std::to_string(row.front)});
        ASSERT_TRUE(processEventsUntil([&] { return activeWindow() == row.front; }));
        ASSERT_TRUE(shown(*panel, row.shows));
        // What the window manager writes while the focus is between two
        // windows.
        const xcb_window_t none = XCB_WINDOW_NONE;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &none);
        xcb_flush(connection);
        ASSERT_TRUE(processEventsUntil([&] { return activeWindow() == 0; }));
        // The panel's watch of the front window and its next ticks.
        pause(2 * FloatingGuidePanel::trackingMilliseconds + 500);
        EXPECT_EQ(panel->window()->isVisible(), row.shows);
    }
    panel->hide();
}

// Placement after placement the panel's outer frame stands where it was
// put: 12 px right of the settings window with the tops level, never
// drifting by the height of its title bar, and the window manager's answer
// to a placement is not taken for the user moving it, so the panel keeps
// following each move of the settings window.
TEST_F(FloatingGuidePanelTest, EachPlacementPutsTheFrameBesideTheSettingsWindow) {
    QWidget mirvak;
    guideAccessibilityBeside(mirvak);
    CompanionWindow settings("Gnome-control-center", "Settings");
    settings.move(100, 120);
    settings.activate();

    auto panel = makePanel();
    panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                "Mirvak permission guide", false);
    ASSERT_TRUE(shown(*panel, true));
    // Where the X server has the panel's frame (its decoration included),
    // against where it belongs beside the settings window.
    const auto offset = [&] {
        const QRect outer = settings.outerFrame();
        const QRect frame = CompanionWindow::frameOf(idOf(*panel->window()));
        return QPoint(frame.left() - (outer.right() + 1 + 12), frame.top() - outer.top());
    };
    // Counted once the panel has seen its frame land: until the window
    // manager has framed a panel shown again, the X server reports the
    // bare window where it was moved while hidden, and the frame the
    // manager then maps can still stand where the panel was before.
    const auto besideSettings = [&] {
        const QPoint off = offset();
        return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2 && !panel->positioning() &&
               !panel->awaitingPlacement();
    };
    // Between placements the panel hides behind another application and
    // comes back, and switches to the frameless hand-off card and back.
    CompanionWindow unrelated("Unrelated-editor", "Notes", "500x400");
    unrelated.move(900, 500);
    const std::pair<int, int> places[] = {{300, 200}, {120, 260}, {240, 90}, {60, 180}};
    for (const auto& [x, y] : places) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        unrelated.activate();
        ASSERT_TRUE(shown(*panel, false));
        settings.move(x, y);
        settings.activate();
        ASSERT_TRUE(shown(*panel, true));
        EXPECT_TRUE(processEventsUntil(besideSettings))
            << "frame off by " << offset().x() << "," << offset().y();
        // A few more ticks: placed again and again, it stays put. The frame
        // is watched through them: a tick may place the panel again where
        // it already stands (Qt's idea of its decoration a pixel off on a
        // busy machine), which is in motion for a moment without moving.
        QPoint farthest;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QPoint off = offset();
            if (std::abs(off.x()) + std::abs(off.y()) > std::abs(farthest.x()) + std::abs(farthest.y())) {
                farthest = off;
            }
        });
        watch.start(100);
        pause(2200);
        watch.stop();
        EXPECT_TRUE(std::abs(farthest.x()) <= 2 && std::abs(farthest.y()) <= 2)
            << "frame moved off by " << farthest.x() << "," << farthest.y();
        EXPECT_TRUE(processEventsUntil(besideSettings)) << "frame off by " << offset().x() << "," << offset().y();
        EXPECT_FALSE(panel->userPositioned()) << "the window manager's placement is no move of the user";
        panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                    "Mirvak permission guide", true);
        pause(600);
        panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                    "Mirvak permission guide", false);
        EXPECT_TRUE(processEventsUntil(besideSettings))
            << "back from the card, frame off by " << offset().x() << "," << offset().y();
        EXPECT_FALSE(panel->userPositioned());
    }
    screenshot("guide-placed-again-and-again.png");
    panel->hide();
}

TEST_F(FloatingGuidePanelTest, TheHandoffCardSitsBelowTheSettingsWindowWithoutFrame) {
    makeStore(detectionSetup());
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::accessibility);
    CompanionWindow settings("Gnome-control-center", "Settings", "900x560");
    settings.move(200, 100);
    settings.activate();
    auto panel = makePanel();
    panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                "Mirvak permission guide", false);
    ASSERT_TRUE(shown(*panel, true));
    panel->show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
                "Mirvak permission guide", true);
    ASSERT_TRUE(processEventsUntil([&] {
        const QRect outer = settings.outerFrame();
        const QRect frame = panel->window()->frameGeometry();
        return panel->window()->isVisible() && frame.size() == QSize(500, 232) &&
               std::abs(frame.top() - (outer.bottom() + 1 + 12)) <= 2 &&
               std::abs(frame.right() - (outer.right() - 12)) <= 2;
    })) << "12 px below the settings window, right edges 12 px in";
    EXPECT_TRUE(panel->window()->windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(panel->companionView()->handoffCard(), nullptr);
    pause(2200); // the arrow's bounce
    screenshot("guide-7-handoff.png");
    panel->hide();
}

// A window that takes dropped files and remembers what it got.
class DropTarget : public QLabel {
public:
    DropTarget() : QLabel("Drop here") {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        resize(300, 200);
    }
    QList<QUrl> urls;
    std::optional<Qt::DropAction> action;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat("text/uri-list")) {
            event->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        urls = event->mimeData()->urls();
        action = event->dropAction();
        event->acceptProposedAction();
    }
};

TEST_F(FloatingGuidePanelTest, DraggingTheIconHandsTheDesktopEntryToAWindowThatTakesFiles) {
    test::ScopedEnvironment environment;
    const fs::path data = folder.path() / "data";
    environment.set("XDG_DATA_HOME", data.string());
    environment.set("XDG_DATA_DIRS", (folder.path() / "system").string());

    QWidget source;
    source.setWindowTitle("Drag source");
    auto* layout = new QVBoxLayout(&source);
    auto* icon = new AppBundleDragSource(false, &source);
    icon->setFixedSize(48, 48);
    layout->addWidget(icon);
    source.move(100, 100);
    source.show();
    DropTarget target;
    target.setWindowTitle("Drop target");
    target.move(700, 100);
    target.show();
    ASSERT_TRUE(processEventsUntil([&] { return source.isVisible() && target.isVisible(); }));
    pause(500);

    const auto drag = [&] {
        const QPoint from = icon->mapToGlobal(icon->rect().center());
        const QPoint to = target.mapToGlobal(target.rect().center());
        // xdotool runs beside the drag's own event loop.
        ChildProcess::Options options;
        options.executable = "/bin/sh";
        options.arguments = {"-c", "xdotool mousemove --sync " + std::to_string(from.x()) + " " +
                                       std::to_string(from.y()) + " mousedown 1 sleep 0.2 mousemove_relative 20 0 "
                                                                  "sleep 0.2 mousemove " +
                                       std::to_string(to.x() - 40) + " " +
                                       std::to_string(to.y()) + " sleep 0.3 mousemove " + std::to_string(to.x()) +
                                       " " + std::to_string(to.y()) + " sleep 0.3 mouseup 1"};
        ChildProcess pointer(options);
        EXPECT_TRUE(processEventsUntil([&] { return pointer.tryWait().has_value(); }));
        pause(500);
    };

    // Without an installed entry nothing is dropped.
    drag();
    EXPECT_TRUE(target.urls.isEmpty());
    EXPECT_FALSE(icon->dragging());

    fs::create_directories(data / "applications");
    const fs::path entry = data / "applications" / AppBundleDragSource::desktopEntryName;
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Mirvak\nExec=Mirvak\n";
    drag();
    ASSERT_EQ(target.urls.size(), 1);
    EXPECT_EQ(target.urls.front(), QUrl::fromLocalFile(QString::fromStdString(entry.string())));
    EXPECT_EQ(target.action, Qt::CopyAction);
    EXPECT_FALSE(icon->dragging());
}

} // namespace
} // namespace mirvak
