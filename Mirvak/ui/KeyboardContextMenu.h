#pragma once

#include <QObject>

class QWidget;

namespace mirvak {

// Opens the context menu of the focused control from the keyboard with
// Shift+F10 or the Menu key: the control (or, where it has none, the
// nearest control around it with one) is sent the context-menu request of
// the keyboard, at the place Qt gives the Menu key's (the text cursor, the
// current row of a list, else the control's middle). Every control that
// offers a menu, through its own handler or a custom-menu signal, opens it
// so without code of its own.
//
// GUI thread only.
class KeyboardContextMenu : public QObject {
public:
    // From now on, while `owner` lives, Shift+F10 and the Menu key open
    // menus in every window of the application.
    static void install(QObject* owner);
    // Sends `control` the keyboard's context-menu request; whether one of
    // the controls took it.
    static bool open(QWidget* control);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace mirvak
