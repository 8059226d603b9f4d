#pragma once

class QAbstractScrollArea;
class QWidget;

namespace mirvak {

class WallpaperSetting;

// Lets the wallpaper behind a window show through a widget that would
// otherwise paint an opaque background: while a wallpaper shows, the widget
// paints no background of its own; otherwise it keeps its fallback (it fills
// with its palette's background role when `fallbackFills`). Both helpers
// follow the setting (by default the application's installed one) for as
// long as the widget lives.
//
// Only the widget's own filling changes, never its palette: a palette role
// set here would pass to every child, clearing screens that keep an opaque
// background of their own.
namespace WallpaperBackground {

void apply(QWidget* widget, bool fallbackFills = true, WallpaperSetting* setting = nullptr);
// The same for a scroll area's viewport, which keeps its own fill state as
// the fallback.
void applyToScrollArea(QAbstractScrollArea* area, WallpaperSetting* setting = nullptr);

} // namespace WallpaperBackground

} // namespace mirvak
