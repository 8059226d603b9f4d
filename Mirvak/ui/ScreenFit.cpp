#include "Mirvak/ui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mirvak {

namespace {

// Whether the window manager's frame round a shown window is known: Qt
// reads it from the manager some time after the window was mapped.
bool frameKnown(const QWidget& window) { return window.frameGeometry() != window.geometry(); }

// A window's smallest size inside the area; a side given as 0 stays 0, so
// that the window's layout sets that side's minimum.
QSize minimumWithin(const QSize& minimum, const QSize& available, const QMargins& frame) {
    const QSize within = sizeWithin(minimum, available, frame);
    return {minimum.width() > 0 ? within.width() : 0, minimum.height() > 0 ? within.height() : 0};
}

// Fits a window again by its real frame once the window manager has drawn
// one, in place of the guess it was fitted by before it was first shown: a
// frame taller than guessed would put the window's bottom edge off the
// area. A window still where it was centred is centred again; one moved
// since (by the user, or its owner) is only moved back inside the area.
class FrameRefit : public QObject {
public:
    FrameRefit(QWidget& window, QSize minimum, std::optional<QPoint> centredAt)
        : QObject(&window), window_(&window), minimum_(minimum), centredAt_(centredAt) {
        window.installEventFilter(this);
        poll_.setInterval(50);
        connect(&poll_, &QTimer::timeout, this, &FrameRefit::check);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            switch (event->type()) {
            case QEvent::Show:
                // The frame comes with one of the next configure or property
                // notices, which need not move or resize the window: it is
                // looked for a while after the show as well.
                attempts_ = 0;
                poll_.start();
                check();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                check();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void check() {
        if (!window_ || !window_->isVisible()) {
            poll_.stop(); // looked for again at the next show
            return;
        }
        if (!frameKnown(*window_)) {
            // A window the manager frames with nothing stays as fitted.
            if (++attempts_ > 100) {
                poll_.stop();
            }
            return;
        }
        poll_.stop();
        window_->removeEventFilter(this);
        refit();
        deleteLater();
    }

    void refit() {
        QWidget& window = *window_;
        const QScreen* screen = screenFor(window);
        if (!screen) {
            return;
        }
        const QRect available = screen->availableGeometry();
        const QMargins frame = windowFrame(window);
        window.setMinimumSize(minimumWithin(minimum_, available.size(), frame));
        const QSize size = sizeWithin(window.size(), available.size(), frame);
        if (size != window.size()) {
            window.resize(size);
        }
        const QSize outer = size.grownBy(frame);
        // Qt places a window by its own frame, rounded to whole points: at
        // a fractional scale the frame counted here is a point wider each
        // side, so Qt's position is a point further in.
        const qreal ratio = window.devicePixelRatioF();
        const QPoint reserve = ratio != std::floor(ratio) ? QPoint(1, 1) : QPoint();
        QPoint origin = window.pos() - reserve;
        if (centredAt_ && window.pos() == *centredAt_) {
            origin = centredOrigin(available, outer);
        } else {
            origin.setX(std::clamp(origin.x(), available.left(),
                                   std::max(available.left(), available.right() + 1 - outer.width())));
            origin.setY(std::clamp(origin.y(), available.top(),
                                   std::max(available.top(), available.bottom() + 1 - outer.height())));
        }
        if (origin + reserve != window.pos()) {
            window.move(origin + reserve);
        }
    }

    QPointer<QWidget> window_;
    QSize minimum_;
    std::optional<QPoint> centredAt_;
    QTimer poll_;
    int attempts_ = 0;
};

} // namespace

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
        QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
        // At a scale of 150 % or 250 % the frame's pixels are rounded to
        // the nearest whole point (a one-pixel border to none): a point
        // more each side keeps the frame as drawn inside the area.
        const qreal ratio = window.devicePixelRatioF();
        if (ratio != std::floor(ratio)) {
            frame += QMargins(1, 1, 1, 1);
        }
        return frame;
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
    const QPoint origin = centredOrigin(available, size.grownBy(frame));
    window.move(origin);
    if (!frameKnown(window)) {
        new FrameRefit(window, minimum, origin);
    }
}

void fitSheetOnScreen(QWidget& sheet, const QSize& preferred, const QSize& minimum) {
    const QScreen* shown = screenFor(sheet, sheet.parentWidget() ? sheet.parentWidget()->screen() : nullptr);
    if (!shown) {
        sheet.setMinimumSize(minimum);
        sheet.resize(preferred);
        return;
    }
    const QRect available = shown->availableGeometry();
    const QMargins frame = windowFrame(sheet);
    sheet.setMinimumSize(minimumWithin(minimum, available.size(), frame));
    sheet.resize(sizeWithin(preferred, available.size(), frame));
    if (!frameKnown(sheet)) {
        new FrameRefit(sheet, minimum, std::nullopt);
    }
}

} // namespace mirvak
