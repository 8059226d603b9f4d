#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace mirvak {

// Disables and enables a control that a change in progress holds off (a
// done box while its tick is saved) without losing the keyboard's place:
// Qt hands the focus of a control it disables on to the next one, so the
// user who ticked a box would find themselves on the control after it.
// Enabled again, the control takes the focus back (or, for a control that
// holds others, the one inside it that had it), unless the user has moved
// it somewhere else meanwhile.
//
// GUI thread only.
class FocusKeeper : public QObject {
    Q_OBJECT

public:
    static void setEnabled(QWidget* control, bool enabled);

private:
    FocusKeeper(QWidget* control, QWidget* held, QWidget* handedTo);

    // What had the focus when the control was disabled.
    QPointer<QWidget> held_;
    // Where Qt put the focus when the control was disabled.
    QPointer<QWidget> handedTo_;
};

} // namespace mirvak
