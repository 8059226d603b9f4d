#pragma once

#include "Mirvak/ui/Theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class ApplicationSettings;
class LoginItemController;
class DesktopSearchSettingsSection;

// One theme's swatch: its accent and second palette colour, its label, and
// a checkmark when it is the stored choice. Drawn in its own theme.
class ThemeSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ThemeSwatch(Theme::Selection selection, QWidget* parent = nullptr);
    Theme::Selection selection() const { return selection_; }
    void setLook(Theme::Scheme scheme, bool increasedContrast, bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::Selection selection_;
    Theme::Scheme scheme_ = Theme::Scheme::light;
    bool increasedContrast_ = false;
    bool current_ = false;
};

// "Color theme": a picker, a grid of swatches and a caption, all bound to
// the stored "appearance.theme".
class ThemeSettingsSection : public QWidget {
    Q_OBJECT
public:
    ThemeSettingsSection(ApplicationSettings& settings, Theme::Scheme scheme, bool increasedContrast,
                         QWidget* parent = nullptr);
    QComboBox* picker() const { return picker_; }
    ThemeSwatch* swatch(Theme::Selection selection) const;
    // Columns of at least 130 points that fit `width`, at least one.
    static int swatchColumns(int width, int spacing);
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutSwatches();

    ApplicationSettings& settings_;
    Theme::Scheme scheme_;
    bool increasedContrast_;
    QComboBox* picker_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::vector<ThemeSwatch*> swatches_;
    int columns_ = 0;
};

// The "Start at Login" switch over the autostart entry, with its caption
// and the last failure. Reads the entry again when shown and whenever the
// application becomes active, so that a change made in the desktop's
// startup-applications tool shows at once.
class StartAtLoginToggle : public QWidget {
    Q_OBJECT
public:
    explicit StartAtLoginToggle(LoginItemController& model, QWidget* parent = nullptr);
    ~StartAtLoginToggle() override;
    QCheckBox* toggle() const { return toggle_; }
    QLabel* problemLabel() const { return problem_; }
    QWidget* approvalRows() const { return approval_; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    LoginItemController& model_;
    QCheckBox* toggle_ = nullptr;
    QWidget* approval_ = nullptr;
    QPushButton* openLoginItems_ = nullptr;
    QPushButton* cancelStart_ = nullptr;
    QLabel* problem_ = nullptr;
};

class CloudStorageSettingsSection;
class DesktopWidgetSettingsSection;
class MirvakUpdateSettings;
class PermissionSettingsView;
class RecorderStore;
class RecordingOptionsView;

// The "General" pane, one scrolling column of sections: the colour theme,
// updates, start at login, the tray icon, the defaults and folder of new
// recordings, the desktop widget, cloud backup, desktop search, the recording permissions and the way
// back to the introduction. Without a recorder only the theme, startup and
// tray sections show.
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(ApplicationSettings& settings, RecorderStore& store, Theme theme, QWidget* parent = nullptr);
    GeneralSettingsView(ApplicationSettings& settings, LoginItemController& loginItem, Theme theme,
                        QWidget* parent = nullptr);

    // The library folder as the "Save location" row shows it: inside the
    // home folder with "~" for it, elsewhere in full.
    static QString saveLocationText(const std::filesystem::path& root, const std::filesystem::path& home);

    QCheckBox* menuBarToggle() const { return menuBar_; }
    ThemeSettingsSection* themeSection() const { return themeSection_; }
    StartAtLoginToggle* startAtLogin() const { return startAtLogin_; }
    MirvakUpdateSettings* updateSettings() const { return updates_; }
    RecordingOptionsView* recordingOptions() const { return recordingOptions_; }
    QLabel* saveLocation() const { return saveLocation_; }
    QPushButton* showRecordingsButton() const { return showRecordings_; }
    DesktopWidgetSettingsSection* desktopWidgetSection() const { return widget_; }
    PermissionSettingsView* permissions() const { return permissions_; }
    CloudStorageSettingsSection* cloudSection() const { return cloud_; }
    DesktopSearchSettingsSection* desktopSearchSection() const { return desktopSearch_; }
    QPushButton* welcomeButton() const { return welcome_; }
    // The section headers, top to bottom.
    QStringList sectionTitles() const;

    // Closes the settings window after "Welcome to Mirvak…"; by default
    // the window this pane is in.
    std::function<void()> dismiss;
    // Opens the library folder in the file manager.
    std::function<void(const std::filesystem::path&)> showFolder;
    // Shows a finished backup copy selected in the file manager.
    std::function<void(const std::filesystem::path&)> showFile;

private:
    GeneralSettingsView(ApplicationSettings& settings, LoginItemController& loginItem, RecorderStore* store,
                        Theme theme, QWidget* parent);
    void addRecordingsSection(RecorderStore& store, QVBoxLayout* column);
    void addWelcomeSection(RecorderStore& store, QVBoxLayout* column);
    void redraw();

    ApplicationSettings& settings_;
    RecorderStore* store_ = nullptr;
    QCheckBox* menuBar_ = nullptr;
    ThemeSettingsSection* themeSection_ = nullptr;
    StartAtLoginToggle* startAtLogin_ = nullptr;
    MirvakUpdateSettings* updates_ = nullptr;
    RecordingOptionsView* recordingOptions_ = nullptr;
    QLabel* saveLocation_ = nullptr;
    QPushButton* showRecordings_ = nullptr;
    DesktopWidgetSettingsSection* widget_ = nullptr;
    PermissionSettingsView* permissions_ = nullptr;
    CloudStorageSettingsSection* cloud_ = nullptr;
    DesktopSearchSettingsSection* desktopSearch_ = nullptr;
    QPushButton* welcome_ = nullptr;
    std::vector<QString> titles_;
};

} // namespace mirvak
