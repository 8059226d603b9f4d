#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace mirvak {

// A checkable button as assistive technology sees it, for buttons whose
// check follows their click: a chip or segment that chooses (the view
// hears `clicked`, or its group's `idClicked`, and checks the one chosen),
// a box that asks before it changes (its `nextCheckState` asks), a tool
// button of a checkable action. Qt answers a screen reader's Toggle on a
// checkable button by flipping the check alone, without the click the view
// listens for, so the button reads checked while nothing was chosen. Here
// Toggle (and Press) click the button, as the mouse and the space bar do;
// everything else reads as Qt's own description of the button: its name
// (accessible name, else its text without the mnemonic), the check box
// role (radio button for an auto-exclusive one), and checkable, checked
// and pressed.
//
// GUI thread only.
class CheckableButtonAccessible : public QAccessibleWidget {
public:
    // What marks the buttons described so.
    static constexpr char installedProperty[] = "mirvakClicksOnToggle";

    // From now on `button` is described this way (a description made
    // before gives way at once).
    static void install(QAbstractButton* button);

    explicit CheckableButtonAccessible(QAbstractButton* button);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QAbstractButton* button() const;
};

} // namespace mirvak
