// The About window: its version line and credits for complete and
// incomplete build information, one window for repeated calls, and
// pictures in light and dark.
#include "Mirvak/settings-views/AboutPanel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/AppBuildInfo.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

// Checks the About window's texts and its drawing with hand-made build information. built() fixes
// version and build and leaves only the date to the caller. The text test calls static functions
// and opens no window, while the other two show real windows and need a running QApplication.
AppBuildInfo built(std::optional<Date> date) {
    AppBuildInfo info;
    info.version = "1.4.0";
    info.build = "812";
    info.date = date;
    return info;
}

TEST(AboutPanelTest, CreditsNameTheBuildDateOrSayItIsUnavailable) {
    EXPECT_EQ(AboutPanel::versionLine(built(std::nullopt)), "Version 1.4.0 (812)");
    EXPECT_EQ(AboutPanel::versionLine(AppBuildInfo()), "Version Unavailable (Unavailable)");
    EXPECT_EQ(AboutPanel::credits(built(std::nullopt)), "Built\nBuild date unavailable");
    // The long date and time styles of the locale, in its time zone.
    EXPECT_EQ(AboutPanel::credits(built(Date::parseISO8601("2026-12-18T11:00:00Z")), "en_US", "UTC"),
              "Built\nDecember 18, 2026 at 11:00:00\u202fAM UTC");
    // The same instant follows the zone: Berlin is one hour ahead of UTC in December, so 11:00
    // reads 12:00 MEZ.
    EXPECT_EQ(AboutPanel::credits(built(Date::parseISO8601("2026-12-18T11:00:00Z")), "de_DE", "Europe/Berlin"),
              "Built\n18. Dezember 2026 um 12:00:00 MEZ");
}

TEST(AboutPanelTest, ASecondCallRaisesTheSameWindow) {
    showAboutPanel();
    showAboutPanel();
    int panels = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // topLevelWidgets() also lists hidden windows and windows of other types, so both are left
        // out of the count.
        if (qobject_cast<AboutPanel*>(window) && window->isVisible()) {
            ++panels;
        }
    }
    EXPECT_EQ(panels, 1);
}

TEST(AboutPanelTest, Pictures) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // Set before the panel is built, so the panel starts out in the scheme being pictured.
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        for (bool withDate : {true, false}) {
            AboutPanel panel(built(withDate ? std::optional<Date>(Date::parseISO8601("2026-12-18T11:00:00Z"))
                                            : std::nullopt));
            panel.show();
            // Lets the pending show and layout events run before the window is grabbed.
            QApplication::processEvents();
            const std::string name = std::string("about-") + (withDate ? "dated" : "undated") + "-" +
                                     (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
            ASSERT_TRUE(panel.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
        }
    }
}

} // namespace
} // namespace mirvak
