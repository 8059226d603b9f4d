// The wallpaper chosen in Settings → Appearance on the test X server, read
// back from the screen behind the main window, with the desktop's
// appearance served by a settings portal on a private bus.
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/SelectedWallpaperView.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/AppearancePortal.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/qt/PrivateBus.h"

#include <QApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class WallpaperWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        ASSERT_TRUE(portal.isServing());

        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults);
        options.scheme.reset();
        options.increasedContrast.reset();
        options.desktopBus = bus.connect("application");
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        ASSERT_TRUE(serveUntil([&] { return window->content() != nullptr; }));
    }

    void TearDown() override { app.reset(); }

    void announce(const QString& key, uint value) { ASSERT_TRUE(portal.announce(key, value)); }

    // What the X server shows just under the title bar and toolbar, in the
    // sidebar's empty strip above its first row (it paints no background).
    QColor headerStrip() {
        QApplication::processEvents();
        window->repaint();
        QGuiApplication::sync();
        // The sidebar's leading edge: the settings window, centred on the
        // screen, may cover the rest of the main window.
        const QPoint point = window->content()->mapToGlobal(QPoint(6, 2));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
        return shot.pixelColor(0, 0);
    }

    static bool near(QColor actual, QRgb expected, int tolerance = 3) {
        const QColor want(expected);
        return std::abs(actual.red() - want.red()) <= tolerance &&
               std::abs(actual.green() - want.green()) <= tolerance &&
               std::abs(actual.blue() - want.blue()) <= tolerance;
    }

    bool stripBecomes(QRgb expected) {
        return serveUntil([&] { return near(headerStrip(), expected); }, std::chrono::seconds(20));
    }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    PrivateBus bus;
    AppearancePortal portal{bus};
    std::unique_ptr<MirvakApp> app;
    MainWindow* window = nullptr;
};

TEST_F(WallpaperWindowTest, ASwatchInAppearancePaintsBehindTheMainWindow) {
    const QColor windowColour = window->palette().color(QPalette::Window);
    EXPECT_TRUE(near(headerStrip(), windowColour.rgb(), 6)) << headerStrip().name().toStdString();

    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    SettingsWindow* settings = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<SettingsWindow*>(top);
            // Placed and mapped by the window manager before it is clicked.
            if (candidate && candidate->isVisible() && candidate->tabs() && candidate->isActiveWindow()) {
                settings = candidate;
            }
        }
        return settings != nullptr;
    }));
    QTabBar* tabBar = settings->tabs()->tabBar();
    int appearanceTab = -1;
    for (int i = 0; i < tabBar->count(); ++i) {
        if (tabBar->tabText(i) == "Appearance") {
            appearanceTab = i;
        }
    }
    ASSERT_GE(appearanceTab, 0);
    ASSERT_TRUE(clickAt(tabBar, tabBar->tabRect(appearanceTab).center()));
    ASSERT_TRUE(serveUntil([&] { return shownByAccessibleName("Lagoon wallpaper") != nullptr; }));
    screenshot("real-appearance-pane.png");

    ASSERT_TRUE(clickByAccessibleName("Lagoon wallpaper"));
    ASSERT_TRUE(serveUntil([&] {
        return UserDefaults(folder.path() / "defaults.json").string(WallpaperSetting::key) == "lagoon";
    }));
    EXPECT_TRUE(stripBecomes(0xC0D7EE)) << headerStrip().name().toStdString();
    screenshot("real-wallpaper-lagoon-light.png");

    // The desktop turns dark: the wallpaper's other colour set.
    announce("color-scheme", 1);
    EXPECT_TRUE(stripBecomes(0x041525)) << headerStrip().name().toStdString();
    screenshot("real-wallpaper-lagoon-dark.png");

    // High contrast on the desktop: the window colour and no wallpaper.
    announce("contrast", 1);
    ASSERT_TRUE(serveUntil([&] {
        auto* wallpaper = window->content()->findChild<SelectedWallpaperView*>();
        return wallpaper && wallpaper->wallpaper() == AppWallpaper::Choice::none;
    }));
    const QColor contrastWindow = window->palette().color(QPalette::Window);
    EXPECT_TRUE(stripBecomes(contrastWindow.rgb())) << headerStrip().name().toStdString();
    screenshot("real-wallpaper-high-contrast.png");
    // The choice itself is kept for when the contrast goes back.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").string(WallpaperSetting::key), "lagoon");
}

} // namespace
} // namespace mirvak::test
