#pragma once

#include "tests/support/qt/Contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// The focus given as a Tab press gives it: the window marks the change as
// the keyboard's, which is when the focus shows.
inline void focusFromKeyboard(QWidget* control) {
    control->setFocus(Qt::TabFocusReason);
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    QApplication::processEvents();
}

inline void pressKey(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(control, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(control, &up);
    QApplication::processEvents();
}

// The control's pixels as they show on what lies under it: the nearest
// of its parents that paints a background of its own (the player's bar
// behind its buttons), drawn with it, on the window's colour. Where
// nothing under it paints a background (a list over the wallpaper) the
// grab is transparent, which would read as black.
inline QImage grabbedPixels(QWidget* control) {
    QApplication::processEvents();
    QWidget* under = control;
    while (under->parentWidget() && !under->isWindow() && !under->autoFillBackground() &&
           !under->testAttribute(Qt::WA_StyledBackground)) {
        under = under->parentWidget();
    }
    const QImage grab =
        under == control ? control->grab().toImage()
                         : under->grab(QRect(control->mapTo(under, QPoint(0, 0)), control->size())).toImage();
    QImage shown(grab.size(), QImage::Format_RGB32);
    shown.setDevicePixelRatio(grab.devicePixelRatio());
    // The window's own colour: a control over the wallpaper may carry a
    // transparent one.
    QColor backdrop = control->window()->palette().color(QPalette::Window);
    backdrop.setAlpha(255);
    shown.fill(backdrop);
    QPainter painter(&shown);
    painter.drawImage(QPoint(0, 0), grab);
    painter.end();
    return shown;
}

// The pixels of `control` unfocused and focused from the keyboard.
inline std::pair<QImage, QImage> focusLooks(QWidget* control) {
    control->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = grabbedPixels(control);
    focusFromKeyboard(control);
    const QImage focused = grabbedPixels(control);
    return {unfocused, focused};
}

// What the focus changes on `control`, given it from the keyboard: looked
// at again until the ring shows or for a few seconds (a list fills in its
// current row a turn of the event loop after it takes the focus).
inline FocusChange focusChangeOf(QWidget* control) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        const auto [unfocused, focused] = focusLooks(control);
        const FocusChange change = focusChange(unfocused, focused);
        if (change.seen() || std::chrono::steady_clock::now() > until) {
            return change;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

inline std::string describedControl(QWidget* widget) {
    if (!widget) {
        return "(nothing)";
    }
    QString name = widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && name.isEmpty()) {
        name = button->text();
    }
    return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
           name.toStdString() + "\"";
}

// Presses Tab, as the keyboard does, from the focused control until the
// focus comes back to it, and tells of each stop inside `within` whose
// focus cannot be seen (see FocusChange); `stops` counts the stops looked
// at.
inline std::vector<std::string> unseenStops(QWidget* within, int* stops = nullptr, int bound = 150) {
    std::vector<std::string> unseen;
    QPointer<QWidget> start = QApplication::focusWidget();
    QPointer<QWidget> at = start;
    for (int step = 0; step < bound && at; ++step) {
        if (within == at || within->isAncestorOf(at)) {
            if (stops) {
                ++*stops;
            }
            const FocusChange change = focusChangeOf(at);
            if (!change.seen()) {
                std::ostringstream told;
                told << describedControl(at) << ": " << change;
                unseen.push_back(told.str());
            }
        }
        pressKey(at, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (!next || next == start || next == at) {
            break;
        }
        at = next;
    }
    return unseen;
}

inline std::string listedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

// Keyboard focus given to the first Tab stop inside `screen`, as Tab into
// it would; false when it has none.
inline bool enterFromKeyboard(QWidget* screen) {
    for (QWidget* control = screen->nextInFocusChain(); control && control != screen;
         control = control->nextInFocusChain()) {
        if (screen->isAncestorOf(control) && control->isVisible() && control->isEnabled() &&
            (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy()) {
            focusFromKeyboard(control);
            return control->hasFocus();
        }
    }
    return false;
}

} // namespace mirvak::test
