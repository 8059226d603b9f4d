#include "Mirvak/settings/ApplicationSettings.h"
#include "tests/Mirvak/shell/ShellFixture.h"


#include <gtest/gtest.h>

namespace mirvak {
namespace {

class ApplicationSettingsTest : public test::ShellFixture {};

TEST_F(ApplicationSettingsTest, DefaultsAndOwnWritesNotifyOnlyOnChange) {
    ApplicationSettings settings(defaults);
    std::vector<QString> keys;
    QObject::connect(&settings, &ApplicationSettings::changed, [&](const QString& key) { keys.push_back(key); });
    EXPECT_TRUE(settings.showsMenuBarExtra());
    EXPECT_EQ(settings.themeSelection(), Theme::Selection::defaultTheme);

    settings.setShowsMenuBarExtra(true); // the value it already has: nothing written
    EXPECT_FALSE(defaults->contains(ApplicationSettings::showsMenuBarExtraKey));
    settings.setShowsMenuBarExtra(false);
    settings.setThemeSelection(Theme::Selection::sunset);
    EXPECT_EQ(keys, (std::vector<QString>{"menuBar.showsExtra", "appearance.theme"}));
    EXPECT_EQ(defaults->string(ApplicationSettings::themeKey), "sunset");
}

TEST_F(ApplicationSettingsTest, AnotherProcessesWriteReachesEveryWindow) {
    ApplicationSettings settings(defaults);
    std::vector<QString> keys;
    QObject::connect(&settings, &ApplicationSettings::changed, [&](const QString& key) { keys.push_back(key); });
    // The settings pane of another copy, or a user editing the file: another
    // handle on the same file.
    UserDefaults elsewhere(defaults->file());
    elsewhere.setString(ApplicationSettings::themeKey, "ocean");
    ASSERT_TRUE(processEventsUntil([&] { return !keys.empty(); }));
    EXPECT_EQ(keys, std::vector<QString>{"appearance.theme"});
    EXPECT_EQ(settings.themeSelection(), Theme::Selection::ocean);

    // A value that is no theme reads as the default and stays stored.
    elsewhere.setString(ApplicationSettings::themeKey, "Ocean");
    ASSERT_TRUE(processEventsUntil([&] { return keys.size() == 2; }));
    EXPECT_EQ(settings.themeSelection(), Theme::Selection::defaultTheme);
    EXPECT_EQ(defaults->string(ApplicationSettings::themeKey), "Ocean");
}

} // namespace
} // namespace mirvak
