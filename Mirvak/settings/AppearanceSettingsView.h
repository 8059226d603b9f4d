#pragma once

#include "Mirvak/ui/AppWallpaper.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;

namespace mirvak {

class WallpaperSetting;

// One wallpaper's swatch in the Appearance pane: a live preview in a
// rounded rectangle with the title below. The stored wallpaper's swatch has
// a ring in the theme's accent, the others a faint outline. Checked while
// selected, so that a screen reader announces it as such.
class WallpaperSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int previewHeight = 68;
    static constexpr double cornerRadius = 10;
    static constexpr int titleSpacing = 6;

    WallpaperSwatch(AppWallpaper::Choice wallpaper, std::function<void()> select, QWidget* parent = nullptr);

    AppWallpaper::Choice wallpaper() const { return wallpaper_; }
    void setLook(const Theme& theme, bool isSelected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppWallpaper::Choice wallpaper_;
    Theme theme_;
    bool selected_ = false;
};

// The Appearance tab: the section "Wallpaper" with a grid of the swatches
// in their declaration order, in as many columns of at least 120 pixels as
// fit, and a footer on when wallpapers show. A click stores the choice at
// once; the pane follows the setting, so a change elsewhere shows here too.
class AppearanceSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 120;
    static constexpr int spacing = 14;

    explicit AppearanceSettingsView(WallpaperSetting& setting, QWidget* parent = nullptr);

    const std::vector<WallpaperSwatch*>& swatches() const { return swatches_; }
    WallpaperSwatch* swatch(AppWallpaper::Choice wallpaper) const;
    int columns() const { return columns_; }
    // Columns of at least `minimumColumnWidth` that fit `width`, at least one.
    static int columnsFor(int width);
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOutSwatches();

    QPointer<WallpaperSetting> setting_;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::vector<WallpaperSwatch*> swatches_;
    int columns_ = 0;
};

} // namespace mirvak
