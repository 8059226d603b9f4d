#pragma once

#include <QAbstractButton>
#include <QObject>

#include <utility>

namespace mirvak {

// Runs `changed(bool)` whenever the user switches `button`: with the mouse,
// the keyboard, or a screen reader's toggle action, which emits no
// clicked(). Changes made by the program go through `setCheckedQuietly`
// and run nothing.
template <class Handler>
QMetaObject::Connection onUserToggled(QAbstractButton* button, const QObject* context, Handler&& changed) {
    return QObject::connect(button, &QAbstractButton::toggled, context, std::forward<Handler>(changed));
}

// Shows `checked` without telling the button's toggle handlers.
void setCheckedQuietly(QAbstractButton* button, bool checked);

} // namespace mirvak
