#pragma once

#include "Mirvak/ui/AppWallpaperView.h"

#include <QPointer>

namespace mirvak {

class WallpaperSetting;

// The user's wallpaper as the bottom layer of `parent`: it always covers the
// parent's whole rectangle and lies under every sibling. Shows the stored
// choice in the theme's scheme while a wallpaper is allowed, nothing
// otherwise, and follows every change of the setting.
class SelectedWallpaperView : public AppWallpaperView {
    Q_OBJECT

public:
    // Follows `setting`, or the application's installed one.
    explicit SelectedWallpaperView(QWidget* parent, WallpaperSetting* setting = nullptr);

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<WallpaperSetting> setting_;
};

} // namespace mirvak
