#pragma once

#include <QAccessibleWidget>

class QAbstractButton;
class QWidget;

namespace mirvak {

// A push button inside a scrolling page as assistive technology sees it.
// Qt places a button at its whole rectangle wherever the page has scrolled
// it, so a button under the viewport's edge is reported on top of what lies
// beyond (a footer's own buttons), and a screen reader's pointer or a click
// at that place reaches something else. Here the button's place is the
// part of it that shows through its ancestors (the viewport, the window);
// a button scrolled wholly out of view has no place and reads as off
// screen. Everything else reads as Qt's own description of a push button:
// its name (accessible name, else its text without the mnemonic), the
// button role, pressed and default, and Press, which clicks it.
//
// GUI thread only.
class ClippedButtonAccessible : public QAccessibleWidget {
public:
    // What marks the buttons described so.
    static constexpr char installedProperty[] = "mirvakClippedPlace";

    // From now on `button` is described this way (a description made
    // before gives way at once).
    static void install(QAbstractButton* button);
    // The part of `widget` its ancestors let show, in global coordinates;
    // empty when nothing of it shows or it is hidden.
    static QRect shownRect(const QWidget* widget);

    explicit ClippedButtonAccessible(QAbstractButton* button);

    QRect rect() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QAbstractButton* button() const;
};

} // namespace mirvak
