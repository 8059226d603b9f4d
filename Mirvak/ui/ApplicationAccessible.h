#pragma once

#include <QAccessibleObject>

namespace mirvak {

// The application to assistive technologies: its windows, popups included.
// Qt's own description leaves popup windows out of the application's
// children, so the controls of an open popover (the archive's filters, an
// action item's editor, the working hours) could be seen but never found
// by walking the tree; a screen reader reaching them only by focus events
// cannot list them.
class ApplicationAccessible : public QAccessibleObject {
public:
    // From now on the application is described this way; call right after
    // the application object is made, before anything asks for its
    // description.
    static void install();

    ApplicationAccessible();

    QWindow* window() const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
};

} // namespace mirvak
