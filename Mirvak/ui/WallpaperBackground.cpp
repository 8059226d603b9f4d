/*
 * Switches a widget's own background fill off while the wallpaper shows and back to its fallback
 * otherwise, once at the call and again on each `changed`.
 */
#include "Mirvak/ui/WallpaperBackground.h"

#include "Mirvak/ui/WallpaperSetting.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

namespace mirvak::WallpaperBackground {

void apply(QWidget* widget, bool fallbackFills, WallpaperSetting* setting) {
    QPointer<WallpaperSetting> source = setting ? setting : WallpaperSetting::installed();
    auto follow = [widget, fallbackFills, source] {
        const bool clear = source && source->showsWallpaper();
        widget->setAutoFillBackground(clear ? false : fallbackFills);
        widget->update();
    };
    if (source) {
        // With the widget as context, the connection ends when the widget dies, so `follow` never
        // runs on a deleted one.
        QObject::connect(source, &WallpaperSetting::changed, widget, follow);
    }
    follow();
}

// The fallback is read once, here, before `apply` can switch the fill off.
void applyToScrollArea(QAbstractScrollArea* area, WallpaperSetting* setting) {
    apply(area->viewport(), area->viewport()->autoFillBackground(), setting);
}

} // namespace mirvak::WallpaperBackground
