#pragma once

#include "Mirvak/ui/Theme.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QScrollArea;
class QTabWidget;

class QScreen;

namespace mirvak {

class ApplicationSettings;
class RecorderStore;
class RecordingLibraryStartup;
class RecordingLibraryStartupView;

// The panes of the settings window, each built for the recorder. A pane
// whose view does not exist yet is left empty and its tab is absent.
struct SettingsPanes {
    using Pane = std::function<QWidget*(RecorderStore&, QWidget* parent)>;
    Pane general;
    Pane calendars;
    Pane appearance;
    Pane recording;
    Pane audio;
    Pane detection;
    Pane processing; // shown only while the recorder has a processing coordinator
    Pane ai;
    Pane integrations;
};

// One tab: its title, its symbol and the pane it shows.
struct SettingsTab {
    std::string title;
    std::string symbol;
    SettingsPanes::Pane pane;
};

// The tabs in their order, those without a pane left out; "Processing"
// only with a processing coordinator.
std::vector<SettingsTab> settingsTabs(const SettingsPanes& panes, bool hasProcessing);

// The settings window: the start-up screen until the recorder exists, then
// one tab per pane. Its content is always 720 × 780; on a screen too short
// for that it scrolls, so that nothing is out of reach. It keeps no tab
// selection of its own.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentWidth = 720;
    static constexpr int contentHeight = 780;

    SettingsWindow(RecordingLibraryStartup& startup, SettingsPanes panes, Theme theme, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    QTabWidget* tabs() const { return tabs_; }
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Brings the tab of that title to the front; false when there is none
    // (or the recorder is not ready yet).
    bool showTab(const std::string& title);
    // Called with the recorder when the tabs first appear.
    std::function<void()> tabsAppeared;
    // Fits the window to the content, or to `available` when that is less.
    void fitTo(const QSize& available);
    // Sized and placed inside the available area of `screen` (the screen
    // that shows the main window), centred there, never partly off it.
    void placeOn(const QScreen* screen);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showTabs();
    void fitTabTitles();

    RecordingLibraryStartup& startup_;
    SettingsPanes panes_;
    Theme theme_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<QIcon> tabIcons_;
    bool fitting_ = false;
    RecordingLibraryStartupView* startupView_ = nullptr;
};

} // namespace mirvak
