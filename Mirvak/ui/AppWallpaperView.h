#pragma once

#include "Mirvak/ui/AppWallpaper.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

namespace mirvak {

// Draws one wallpaper for the light or dark appearance over the whole
// widget; `none` draws nothing, so whatever lies beneath shows. Drawn afresh
// on every paint. Takes no mouse input: it only ever lies under controls.
class AppWallpaperView : public QWidget {
    Q_OBJECT

public:
    explicit AppWallpaperView(QWidget* parent = nullptr);

    AppWallpaper::Choice wallpaper() const { return wallpaper_; }
    Theme::Scheme scheme() const { return scheme_; }
    void setWallpaper(AppWallpaper::Choice wallpaper);
    void setScheme(Theme::Scheme scheme);

    // Paints `wallpaper` over (0, 0, size) for the scheme, as this view does.
    static void paint(QPainter& painter, AppWallpaper::Choice wallpaper, Theme::Scheme scheme, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppWallpaper::Choice wallpaper_ = AppWallpaper::Choice::none;
    Theme::Scheme scheme_ = Theme::Scheme::light;
};

} // namespace mirvak
