#pragma once

#include "Mirvak/ui/Theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace mirvak {

class ApplicationSettings;
class LoginItemController;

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

// The "General" pane: the tray icon switch, the colour theme and start at
// login.
class DesktopWidgetSettingsSection;
class RecorderStore;

class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(ApplicationSettings& settings, LoginItemController& loginItem, Theme theme,
                        QWidget* parent = nullptr);
    QCheckBox* menuBarToggle() const { return menuBar_; }
    ThemeSettingsSection* themeSection() const { return themeSection_; }
    StartAtLoginToggle* startAtLogin() const { return startAtLogin_; }
    // Adds the "Desktop widget" section over the recorder, after the others.
    DesktopWidgetSettingsSection* addDesktopWidgetSection(RecorderStore& store);

private:
    ApplicationSettings& settings_;
    QCheckBox* menuBar_ = nullptr;
    ThemeSettingsSection* themeSection_ = nullptr;
    StartAtLoginToggle* startAtLogin_ = nullptr;
};

} // namespace mirvak
