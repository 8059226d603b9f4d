// The settings window's tabs and fixed content size, the General pane with
// its theme swatches and start-at-login switch.
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/ToldNotice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

void saveArtifact(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

Theme themeFor(Theme::Scheme scheme) { return Theme{Theme::Selection::defaultTheme, scheme, false}; }
const char* schemeName(Theme::Scheme scheme) { return scheme == Theme::Scheme::dark ? "dark" : "light"; }

// Every pane a labelled page, so that the tab order shows.
SettingsPanes labelledPanes() {
    auto page = [](const char* text) {
        return [text](RecorderStore&, QWidget* parent) -> QWidget* { return new QLabel(text, parent); };
    };
    SettingsPanes panes;
    panes.general = page("General");
    panes.calendars = page("Calendars");
    panes.appearance = page("Appearance");
    panes.recording = page("Recording");
    panes.audio = page("Audio");
    panes.detection = page("Detection");
    panes.processing = page("Processing");
    panes.ai = page("AI");
    panes.integrations = page("Integrations");
    return panes;
}

std::vector<std::string> titles(const std::vector<SettingsTab>& tabs) {
    std::vector<std::string> result;
    for (const SettingsTab& tab : tabs) {
        result.push_back(tab.title);
    }
    return result;
}

TEST(SettingsTabsTest, NineTabsOrEightWithoutProcessingAndNoneForAMissingPane) {
    const SettingsPanes panes = labelledPanes();
    EXPECT_EQ(titles(settingsTabs(panes, true)),
              (std::vector<std::string>{"General", "Calendars", "Appearance", "Recording", "Audio", "Detection",
                                        "Processing", "AI", "Integrations"}));
    EXPECT_EQ(titles(settingsTabs(panes, false)),
              (std::vector<std::string>{"General", "Calendars", "Appearance", "Recording", "Audio", "Detection", "AI",
                                        "Integrations"}));
    SettingsPanes generalOnly;
    generalOnly.general = panes.general;
    EXPECT_EQ(titles(settingsTabs(generalOnly, true)), std::vector<std::string>{"General"});
    EXPECT_EQ(settingsTabs(panes, true).at(6).symbol, "text.bubble");
}

TEST(ThemeSwatchColumnsTest, AdaptiveColumnsOfAtLeast130) {
    EXPECT_EQ(ThemeSettingsSection::swatchColumns(100, 10), 1);
    EXPECT_EQ(ThemeSettingsSection::swatchColumns(270, 10), 2);
    EXPECT_EQ(ThemeSettingsSection::swatchColumns(269, 10), 1);
    EXPECT_EQ(ThemeSettingsSection::swatchColumns(672, 10), 4);
}

class SettingsWindowTest : public test::ShellFixture {
protected:
    std::unique_ptr<RecordingLibraryStartup> readyStartup() {
        auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
        auto startup = std::make_unique<RecordingLibraryStartup>(
            preparation, [this](const fs::path& root) { return makeStore(root); });
        startup->prepare();
        preparation->release();
        EXPECT_TRUE(processEventsUntil([&] { return startup->store() != nullptr; }));
        return startup;
    }
    LoginItemController::Options loginOptions() {
        const fs::path executable = folder.path() / "bin" / "Mirvak";
        fs::create_directories(executable.parent_path());
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        return {folder.path() / "config" / "autostart", executable};
    }
};

TEST_F(SettingsWindowTest, TheContentStays720By780OnEveryTab) {
    auto startup = readyStartup();
    int appeared = 0;
    SettingsWindow window(*startup, labelledPanes(), themeFor(Theme::Scheme::light));
    window.tabsAppeared = [&] { ++appeared; };
    ASSERT_TRUE(window.tabs());
    EXPECT_EQ(window.tabs()->count(), 9) << "the test recorder has a processing coordinator";
    window.show();
    for (int i = 0; i < window.tabs()->count(); ++i) {
        window.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(window.content()->size(), QSize(720, 780)) << window.tabs()->tabText(i).toStdString();
    }
}

// Every tab's title is read whole at the window's width, and Escape closes
// the window.
TEST_F(SettingsWindowTest, EveryTabTitleIsWholeAndEscapeCloses) {
    // A desktop with a large interface font: the nine titles and symbols
    // do not fit the window's width as they stand.
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(14);
    QApplication::setFont(large);
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    auto startup = readyStartup();
    SettingsWindow window(*startup, labelledPanes(), themeFor(Theme::Scheme::light));
    ASSERT_TRUE(window.tabs());
    window.show();
    QApplication::processEvents();
    const QTabBar* bar = window.tabs()->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        const QString title = bar->tabText(i);
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(title) + bar->iconSize().width());
        EXPECT_LE(bar->tabRect(i).right(), window.tabs()->width());
    }
    QTest::keyClick(&window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SettingsWindowTest, BeforeTheLibraryIsReadyTheStartUpScreenHoldsThePlace) {
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, [this](const fs::path& root) { return makeStore(root); });
    SettingsWindow window(startup, labelledPanes(), themeFor(Theme::Scheme::light));
    int appeared = 0;
    window.tabsAppeared = [&] { ++appeared; };
    EXPECT_FALSE(window.tabs());
    EXPECT_EQ(window.content()->size(), QSize(720, 780));
    startup.prepare();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return window.tabs() != nullptr; }));
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(window.content()->size(), QSize(720, 780));
}

TEST_F(SettingsWindowTest, OnAShortScreenTheContentScrollsAtFullSize) {
    auto startup = readyStartup();
    SettingsWindow window(*startup, labelledPanes(), themeFor(Theme::Scheme::light));
    window.fitTo(QSize(1366, 700));
    window.show();
    QApplication::processEvents();
    EXPECT_LE(window.height(), 700);
    EXPECT_EQ(window.content()->size(), QSize(720, 780));
    EXPECT_GT(window.scrollArea()->verticalScrollBar()->maximum(), 0) << "the rest is reachable by scrolling";
}

TEST_F(SettingsWindowTest, TheMenuBarSwitchAndTheSwatchesWriteTheSettings) {
    ApplicationSettings settings(defaults);
    LoginItemController loginItem(loginOptions());
    GeneralSettingsView view(settings, loginItem, themeFor(Theme::Scheme::light));
    // The switch names what a Linux desktop shows: the tray icon.
    EXPECT_EQ(view.menuBarToggle()->text(), "Show Mirvak in the system tray");
    EXPECT_TRUE(view.menuBarToggle()->isChecked());
    view.menuBarToggle()->click();
    EXPECT_FALSE(settings.showsMenuBarExtra());
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").boolean("menuBar.showsExtra"), false);

    ThemeSettingsSection& section = *view.themeSection();
    EXPECT_TRUE(section.swatch(Theme::Selection::defaultTheme)->isCurrent());
    section.swatch(Theme::Selection::ocean)->click();
    EXPECT_EQ(settings.themeSelection(), Theme::Selection::ocean);
    EXPECT_TRUE(section.swatch(Theme::Selection::ocean)->isCurrent());
    EXPECT_FALSE(section.swatch(Theme::Selection::defaultTheme)->isCurrent());
    EXPECT_EQ(section.picker()->currentText(), "Ocean");
    EXPECT_EQ(section.swatch(Theme::Selection::ocean)->accessibleName(), "Ocean theme");
}

// A screen reader speaks no value a closed combo box takes from the
// keyboard: the theme that Down and Up choose is told as a notice beside
// the picker, and a theme chosen elsewhere (a swatch) tells none there.
TEST_F(SettingsWindowTest, TheThemeDownAndUpChooseIsToldBesideThePicker) {
    ApplicationSettings settings(defaults);
    LoginItemController loginItem(loginOptions());
    GeneralSettingsView view(settings, loginItem, themeFor(Theme::Scheme::light));
    view.show();
    QApplication::setActiveWindow(&view);
    ThemeSettingsSection& section = *view.themeSection();
    QComboBox* picker = section.picker();
    QWidget* beside = picker->findChild<QWidget*>("themePickerChosen");
    ASSERT_NE(beside, nullptr);
    section.swatch(Theme::Selection::ocean)->click();
    EXPECT_EQ(test::toldBeside(beside), std::nullopt);
    picker->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(picker->hasFocus());
    // Columns: the key, the theme chosen and told.
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "Forest"}, {Qt::Key_Down, "Sunset"}, {Qt::Key_Up, "Forest"}};
    for (const auto& [key, theme] : steps) {
        SCOPED_TRACE(theme);
        QTest::keyClick(picker, key);
        EXPECT_EQ(picker->currentText().toStdString(), theme);
        EXPECT_EQ(test::toldBeside(beside), QString(theme));
        EXPECT_EQ(settings.themeSelection(), *Theme::parse(picker->currentData().toString().toStdString()));
    }
}

TEST_F(SettingsWindowTest, StartAtLoginFollowsTheEntryAndShowsAProblem) {
    LoginItemController loginItem(loginOptions());
    StartAtLoginToggle toggle(loginItem);
    toggle.show();
    EXPECT_FALSE(toggle.toggle()->isChecked());
    toggle.toggle()->click();
    EXPECT_TRUE(fs::exists(loginItem.entryPath()));
    EXPECT_TRUE(toggle.toggle()->isChecked());
    EXPECT_TRUE(toggle.approvalRows()->isHidden()) << "no desktop asks for approval";
    toggle.toggle()->click();
    EXPECT_FALSE(fs::exists(loginItem.entryPath()));
    EXPECT_FALSE(toggle.toggle()->isChecked());
    EXPECT_TRUE(toggle.problemLabel()->isHidden());
}

TEST_F(SettingsWindowTest, Pictures) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme theme = themeFor(scheme);
        QApplication::setPalette(theme.windowPalette());
        auto startup = readyStartup();
        ApplicationSettings settings(defaults);
        LoginItemController loginItem(loginOptions());
        SettingsPanes panes = labelledPanes();
        panes.general = [&](RecorderStore&, QWidget* parent) -> QWidget* {
            return new GeneralSettingsView(settings, loginItem, theme, parent);
        };
        SettingsWindow window(*startup, panes, theme);
        for (int i = 0; i < window.tabs()->count(); ++i) {
            window.tabs()->setCurrentIndex(i);
            saveArtifact(window, "settings-" + window.tabs()->tabText(i).toStdString() + "-" + schemeName(scheme) +
                                     ".png");
        }
        window.tabs()->setCurrentIndex(0);
        for (Theme::Selection selection : Theme::selections) {
            settings.setThemeSelection(selection);
            saveArtifact(window, "settings-swatches-" + std::string(Theme::rawValue(selection)) + "-" +
                                     schemeName(scheme) + ".png");
        }
        settings.setThemeSelection(Theme::Selection::defaultTheme);

        // Start at login: on, then a refusal (a file where the folder
        // belongs), which shows its text under the switch.
        loginItem.setEnabled(true);
        saveArtifact(window, std::string("start-at-login-enabled-") + schemeName(scheme) + ".png");
        loginItem.setEnabled(false);
        fs::create_directories(loginItem.entryPath().parent_path().parent_path());
        fs::remove_all(loginItem.entryPath().parent_path());
        std::ofstream(loginItem.entryPath().parent_path()) << "not a folder";
        loginItem.setEnabled(true);
        EXPECT_EQ(loginItem.status(), LoginItemStatus::unavailable);
        saveArtifact(window, std::string("start-at-login-problem-") + schemeName(scheme) + ".png");
        fs::remove(loginItem.entryPath().parent_path());
    }
}

} // namespace
} // namespace mirvak
