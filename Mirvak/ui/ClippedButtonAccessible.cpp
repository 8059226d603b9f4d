/*
 * Reports a push button to assistive technology by the part of it that its ancestors let show.
 * install() marks the button so that the shared factory builds this description for it. rect() and
 * the off-screen flag in state() both rest on shownRect(), computed afresh at each query, so they
 * follow scrolling without being told. Names, actions and key bindings add the button's own and
 * leave the rest to QAccessibleWidget.
 */
#include "Mirvak/ui/ClippedButtonAccessible.h"

#include "Mirvak/ui/ButtonAccessibleInstall.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPushButton>

namespace mirvak {

void ClippedButtonAccessible::install(QAbstractButton* button) { installButtonDescription<ClippedButtonAccessible>(button); }

QRect ClippedButtonAccessible::shownRect(const QWidget* widget) {
    if (!widget || !widget->isVisible()) {
        return {};
    }
    // Global coordinates give the widget and its ancestors one common frame to intersect in.
    QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // Each ancestor clips its children to its own rectangle, the window
    // included.
    for (const QWidget* ancestor = widget->isWindow() ? nullptr : widget->parentWidget(); ancestor && !shown.isEmpty();
         ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget()) {
        // A button 30 high whose top is at 90 in a viewport 100 high keeps 10 rows here.
        shown &= QRect(ancestor->mapToGlobal(QPoint(0, 0)), ancestor->size());
    }
    // A widget of zero size would otherwise keep its position; every empty result comes back as
    // the same null rectangle.
    return shown.isEmpty() ? QRect() : shown;
}

ClippedButtonAccessible::ClippedButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {
    // Objects connected to clicked() are reported as controlled by this button.
    addControllingSignal(QStringLiteral("clicked()"));
}

QAbstractButton* ClippedButtonAccessible::button() const { return static_cast<QAbstractButton*>(widget()); }

QRect ClippedButtonAccessible::rect() const { return shownRect(widget()); }

QString ClippedButtonAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name) {
        if (const QString name = buttonAccessibleName(button()); !name.isEmpty()) {
            return name;
        }
    }
    return QAccessibleWidget::text(kind);
}

QAccessible::State ClippedButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const QAbstractButton* shown = button();
    state.pressed = shown->isDown();
    if (const auto* push = qobject_cast<const QPushButton*>(shown)) {
        // Only a QPushButton can be a window's default button, so other buttons keep the base
        // state.
        state.defaultButton = push->isDefault();
    }
    // Shown, but nothing of it is on screen: scrolled out of view.
    if (!state.invisible && shownRect(shown).isEmpty()) {
        state.offscreen = true;
    }
    return state;
}

QStringList ClippedButtonAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled()) {
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void ClippedButtonAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        if (widget()->isEnabled()) {
            // animateClick() shows the button pressed and releases it a moment later, so
            // doAction() returns before clicked() is emitted.
            button()->animateClick();
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList ClippedButtonAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) {
        return {QStringLiteral("Space")};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace mirvak
