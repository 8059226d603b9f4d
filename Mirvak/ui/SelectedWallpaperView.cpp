/*
 * Keeps a wallpaper layer fitted to its parent along two paths. An event filter on the parent
 * brings resizes and new children, and the setting's change signal leads to refresh, which reads
 * the whole state anew.
 */
#include "Mirvak/ui/SelectedWallpaperView.h"

#include "Mirvak/ui/WallpaperSetting.h"

#include <QEvent>

namespace mirvak {

// `parent` must not be null, since its events and rectangle are used at once.
SelectedWallpaperView::SelectedWallpaperView(QWidget* parent, WallpaperSetting* setting)
    : AppWallpaperView(parent), setting_(setting ? setting : WallpaperSetting::installed()) {
    setObjectName("selectedWallpaper");
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    lower();
    if (setting_) {
        connect(setting_, &WallpaperSetting::changed, this, &SelectedWallpaperView::refresh);
    }
    // The signal reports only later changes, so the present state is read here.
    refresh();
}

void SelectedWallpaperView::refresh() {
    if (!setting_) {
        setWallpaper(AppWallpaper::Choice::none);
        return;
    }
    setScheme(setting_->theme().scheme);
    setWallpaper(setting_->allowed() ? setting_->wallpaper() : AppWallpaper::Choice::none);
}

bool SelectedWallpaperView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A sibling added later would otherwise stack below.
            lower();
        }
    }
    return AppWallpaperView::eventFilter(watched, event);
}

} // namespace mirvak
