#include "Mirvak/ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QWidget>

#include <algorithm>

namespace mirvak {

QPoint centredOrigin(const QRect& available, const QSize& frame) {
    QPoint origin(available.x() + (available.width() - frame.width()) / 2,
                  available.y() + (available.height() - frame.height()) / 2);
    origin.setX(std::max(origin.x(), available.x()));
    origin.setY(std::max(origin.y(), available.y()));
    return origin;
}

QSize sizeWithin(const QSize& wanted, const QSize& available, const QMargins& frame) {
    const int width = std::min(wanted.width(), available.width() - frame.left() - frame.right());
    const int height = std::min(wanted.height(), available.height() - frame.top() - frame.bottom());
    return {std::max(width, 1), std::max(height, 1)};
}

QMargins windowFrame(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (outer != inner) {
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }
    if (window.testAttribute(Qt::WA_WState_Created) && window.isVisible()) {
        return {}; // shown, and framed by nothing
    }
    // Not shown yet: the window manager's frame is not known before it
    // draws one. A title bar and a thin border are counted, so that the
    // frame as drawn stays inside the screen too.
    constexpr int border = 4;
    return {border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + border, border, border};
}

QScreen* screenFor(const QWidget& window, QScreen* screen) {
    if (screen) {
        return screen;
    }
    if (window.windowHandle() && window.windowHandle()->screen()) {
        return window.windowHandle()->screen();
    }
    return QGuiApplication::primaryScreen();
}

void fitOnScreen(QWidget& window, const QSize& preferred, const QSize& minimum, QScreen* screen) {
    const QScreen* shown = screenFor(window, screen);
    if (!shown) {
        window.setMinimumSize(minimum);
        window.resize(preferred);
        return;
    }
    const QRect available = shown->availableGeometry();
    const QMargins frame = windowFrame(window);
    window.setMinimumSize(sizeWithin(minimum, available.size(), frame));
    const QSize size = sizeWithin(preferred, available.size(), frame);
    window.resize(size);
    // A window's position is its frame's.
    window.move(centredOrigin(available, size.grownBy(frame)));
}

} // namespace mirvak
