// The wallpaper chosen in Settings → Appearance on the test X server, read
// back from the screen behind the main window, with the desktop's
// appearance served by a settings portal on a private bus. Every swatch's
// name reads at 4.5 : 1 or more on the screen in both schemes.
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/settings/AppearanceSettingsView.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/SelectedWallpaperView.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/AppearancePortal.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/qt/Contrast.h"
#include "tests/support/qt/PrivateBus.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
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

    // Settings open at its Appearance tab, its swatches shown.
    SettingsWindow* openAppearance() {
        if (!serveUntil([&] { return window->isActiveWindow(); }) || !pressKeys("ctrl+comma")) {
            return nullptr;
        }
        SettingsWindow* settings = nullptr;
        serveUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* candidate = qobject_cast<SettingsWindow*>(top);
                if (candidate && candidate->isVisible() && candidate->tabs() && candidate->isActiveWindow()) {
                    settings = candidate;
                }
            }
            return settings != nullptr;
        });
        if (!settings) {
            return nullptr;
        }
        QTabBar* tabBar = settings->tabs()->tabBar();
        for (int i = 0; i < tabBar->count(); ++i) {
            if (tabBar->tabText(i) == "Appearance") {
                settings->tabs()->setCurrentIndex(i);
            }
        }
        return serveUntil([&] { return shownByAccessibleName("Lagoon wallpaper") != nullptr; }) ? settings : nullptr;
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

// Each swatch's name as the screen shows it, chosen or not, in the light
// and then the dark scheme: the most common colour under the name against
// its strongest pixel.
TEST_F(WallpaperWindowTest, EverySwatchNameReadsOnScreenInBothSchemes) {
    SettingsWindow* settings = openAppearance();
    ASSERT_NE(settings, nullptr);
    auto* pane = settings->findChild<AppearanceSettingsView*>();
    ASSERT_NE(pane, nullptr);
    for (const auto& [scheme, value] : {std::pair{"light", 0u}, std::pair{"dark", 1u}}) {
        SCOPED_TRACE(scheme);
        const QColor before = settings->palette().color(QPalette::Window);
        announce("color-scheme", value);
        ASSERT_TRUE(serveUntil([&] {
            return (value == 1) == (settings->palette().color(QPalette::Window).lightness() < 128);
        })) << before.name().toStdString();
        for (int turn = 0; turn < 10; ++turn) {
            QApplication::processEvents();
        }
        settings->repaint();
        QGuiApplication::sync();
        for (WallpaperSwatch* swatch : pane->swatches()) {
            const std::string title(AppWallpaper::title(swatch->wallpaper()));
            SCOPED_TRACE(title);
            for (QScrollArea* scroll = nullptr; !scroll;) {
                QWidget* holder = swatch->parentWidget();
                while (holder && !qobject_cast<QScrollArea*>(holder)) {
                    holder = holder->parentWidget();
                }
                scroll = qobject_cast<QScrollArea*>(holder);
                if (!scroll) {
                    break;
                }
                scroll->ensureWidgetVisible(swatch);
            }
            QApplication::processEvents();
            settings->repaint();
            QGuiApplication::sync();
            const QPoint corner = swatch->mapToGlobal(QPoint(0, WallpaperSwatch::previewHeight + 1));
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, corner.x(), corner.y(), swatch->width(),
                                                 swatch->height() - WallpaperSwatch::previewHeight - 1)
                                    .toImage();
            const AreaContrast contrast = areaContrast(shot, shot.rect());
            EXPECT_GE(contrast.ratio, 4.5) << contrast.ink.name().toStdString() << " on "
                                           << contrast.background.name().toStdString();
        }
        screenshot(std::string("real-appearance-names-") + scheme + ".png");
    }
}

} // namespace
} // namespace mirvak::test
