#include "Mirvak/ui/AppWallpaperView.h"

#include <QPainter>

namespace mirvak {

AppWallpaperView::AppWallpaperView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void AppWallpaperView::setWallpaper(AppWallpaper::Choice wallpaper) {
    if (wallpaper_ != wallpaper) {
        wallpaper_ = wallpaper;
        update();
    }
}

void AppWallpaperView::setScheme(Theme::Scheme scheme) {
    if (scheme_ != scheme) {
        scheme_ = scheme;
        update();
    }
}

void AppWallpaperView::paint(QPainter& painter, AppWallpaper::Choice wallpaper, Theme::Scheme scheme,
                             const QSizeF& size) {
    if (std::optional<WallpaperStyle> style = AppWallpaper::style(wallpaper, scheme)) {
        AppWallpaper::draw(painter, *style, size);
    }
}

void AppWallpaperView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, wallpaper_, scheme_, size());
}

} // namespace mirvak
