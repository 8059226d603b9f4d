#pragma once

// Clicks and key presses that reach the application's windows through the
// test X server with xdotool, as a user's would. A click waits until its
// control can take it (shown, enabled, in a window the server shows): a
// click on a control that is not enabled yet does nothing, rightly, and a
// test that then waits for its effect would wait in vain.
#include "Mirvak/ui/X11Atom.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QCursor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace mirvak::test {

// Runs xdotool; whether it succeeded (TestWindow's `xdotool` returns what
// it printed).
inline bool runXdotool(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "xdotool";
    options.arguments = std::move(arguments);
    return ChildProcess::run(options).status.succeeded();
}

// A press of keys as xdotool names them ("ctrl+shift+t"), with the
// modifiers held by earlier presses released first.
inline bool pressKeys(const std::string& keys) { return runXdotool({"key", "--clearmodifiers", keys}); }

// Asks the window manager to close `window`, as the close button of its
// title bar does: the manager sends the window its close request, which
// the application answers as it answers the user. Alt+F4 reaches the
// window that the manager last focused, which on a loaded machine now and
// then was not yet the one the application already took for active, and
// the close then reached nothing; this names the window.
inline bool closeThroughWindowManager(QWidget* window) {
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr || window == nullptr || !window->isVisible()) {
        return false;
    }
    const xcb_atom_t close = internX11Atom(connection, "_NET_CLOSE_WINDOW");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (close == XCB_ATOM_NONE || screen == nullptr) {
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = close;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager or taskbar, as a user's direct action
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    return xcb_flush(connection) > 0;
}

// Whether the popup `popup` has the keyboard focus its grab gave it, as Qt
// has read it. Until then Qt counts the application's main window as
// having lost the focus, and when this thread is held up meanwhile (a
// blocking xdotool run that types into the popup) Qt's wait for the focus
// to come back lapses: it takes the application for inactive and closes
// the popup, and the keys typed meanwhile reach the closed popup.
inline bool popupHoldsTheKeyboard(const QWidget* popup) {
    return popup && popup->isVisible() && popup->windowHandle() &&
           QGuiApplication::focusWindow() == popup->windowHandle();
}

// xdotool's --sync waits until the pointer has moved, and waits long when
// it already stands on the point (a second click on one control), so the
// move is only synchronised when there is one to make.
inline bool clickAt(QPoint point, int button = 1) {
    std::vector<std::string> arguments = {"mousemove"};
    if (QCursor::pos() != point) {
        arguments.push_back("--sync");
    }
    arguments.insert(arguments.end(), {std::to_string(point.x()), std::to_string(point.y()), "click",
                                       std::to_string(button)});
    return runXdotool(std::move(arguments));
}

// Serves the event loop until `widget` can take a click as a user's would:
// shown, enabled together with every widget it lies in, in a window the X
// server shows. A click on a control that is not enabled yet does nothing,
// rightly, so a test that clicked at once on a loaded machine would wait
// for an effect that can never come. False when the widget went away or
// never became clickable within the (generous) bound.
inline bool awaitClickable(QWidget* widget, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const QPointer<QWidget> guarded(widget);
    return guarded && processEventsUntil([&] {
               if (!guarded) {
                   return true;
               }
               const QWindow* shown = guarded->window()->windowHandle();
               return guarded->isVisible() && guarded->isEnabled() && shown && shown->isExposed();
           },
                                         bound) &&
           guarded;
}

// Notes where a press of the pointer in `widget`'s window landed, from
// its making on: in the widget, in one inside it, or in one that lies over
// it there (a button over a list's row), all judged where the widget
// stands at the press. A press elsewhere in the window missed: the widget
// moved between the aim and the press (a section above it that finished
// loading grew and pushed it down), and the press reached whatever took
// its old place.
class PressWatch : public QObject {
public:
    explicit PressWatch(QWidget* widget) : widget_(widget), window_(widget->window()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PressWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool pressed() const { return pressed_; }
    bool missed() const { return missed_; }
    // Where the widget stood in its window at the press that missed it.
    QRect standing() const { return standing_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
            return false;
        }
        QWidget* target = qobject_cast<QWidget*>(receiver);
        if (!widget_ || !window_ || !target) {
            return false;
        }
        if (target == widget_ || widget_->isAncestorOf(target)) {
            pressed_ = true;
        } else if (target->window() == window_) {
            const QPoint at = target->mapTo(window_, static_cast<QMouseEvent*>(event)->position().toPoint());
            if (widget_->rect().contains(widget_->mapFrom(window_, at))) {
                pressed_ = true;
            } else if (!pressed_) {
                missed_ = true;
                standing_ = QRect(widget_->mapTo(window_, QPoint(0, 0)), widget_->size());
            }
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
    QPointer<QWidget> window_;
    bool pressed_ = false;
    bool missed_ = false;
    QRect standing_;
};

// Clicks `point` of `widget` (in its own coordinates) once the widget can
// take the click, and serves the event loop until the press has reached
// the widget. A press that landed beside the widget because it moved
// meanwhile is aimed anew where it stands now, as a user would click
// again. False, with a word on standard error, when the click reached no
// part of it (the window moved under the pointer, another window lay over
// it, the widget kept moving), so that a test waiting for the click's
// effect fails saying that the click and not the effect is missing.
inline bool clickAt(QWidget* widget, QPoint point, int button = 1) {
    const QPointer<QWidget> guarded(widget);
    const int attempts = 5;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (!awaitClickable(widget) || !guarded) {
            return false;
        }
        const QString name =
            guarded->accessibleName().isEmpty() ? guarded->objectName() : guarded->accessibleName();
        const QString type = QString::fromLatin1(guarded->metaObject()->className());
        const QPoint global = guarded->mapToGlobal(point);
        const QPoint aimed = guarded->mapTo(guarded->window(), QPoint(0, 0));
        PressWatch watch(guarded);
        if (!clickAt(global, button)) {
            return false;
        }
        if (!processEventsUntil([&] { return watch.pressed() || watch.missed() || !guarded; },
                                std::chrono::seconds(30)) ||
            !watch.pressed()) {
            if (watch.missed() && guarded && attempt < attempts) {
                std::fprintf(stderr, "The click at %d,%d missed the %s \"%s\", which moved from %d,%d to %d,%d; "
                                     "clicking it again\n",
                             global.x(), global.y(), qPrintable(type), qPrintable(name), aimed.x(), aimed.y(),
                             watch.standing().x(), watch.standing().y());
                continue;
            }
            std::fprintf(stderr, "The click at %d,%d reached no part of the %s \"%s\"%s\n", global.x(), global.y(),
                         qPrintable(type), qPrintable(name), guarded ? "" : ", which went away");
            return false;
        }
        return true;
    }
    return false;
}

// Clicks the middle of a widget where the X server has it, once it can take
// the click; a check box on its box, at its leading edge (the rest of its
// row takes no click).
inline bool clickOn(QWidget* widget) {
    if (!widget) {
        return false;
    }
    QPoint point = widget->rect().center();
    if (qobject_cast<QCheckBox*>(widget)) {
        point.setX(8);
    }
    return clickAt(widget, point);
}

// Clicks `action`'s item in an open menu or a menu bar once both the menu
// and the item can take the click (a disabled item ignores it).
template <class Menu>
bool clickOnAction(Menu* menu, QAction* action) {
    const QPointer<Menu> guarded(menu);
    const QPointer<QAction> item(action);
    if (!guarded || !item || !awaitClickable(guarded) ||
        !processEventsUntil([&] { return !guarded || !item || (item->isEnabled() && item->isVisible()); }) || !guarded ||
        !item) {
        return false;
    }
    return clickAt(guarded, guarded->actionGeometry(item).center());
}

} // namespace mirvak::test
