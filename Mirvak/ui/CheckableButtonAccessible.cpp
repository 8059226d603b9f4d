/*
 * Makes assistive technology's toggle and press actions go through a checkable button's click.
 * install() marks the button, and the factory from ButtonAccessibleInstall.h then builds this
 * description when Qt asks for one. The role is settled once, in the constructor, while name,
 * state and actions are read from the live button at each query. Whatever is not handled here goes
 * on to QAccessibleWidget.
 */
#include "Mirvak/ui/CheckableButtonAccessible.h"

#include "Mirvak/ui/ButtonAccessibleInstall.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QRadioButton>

namespace mirvak {

namespace {

// The roles Qt gives checkable buttons: a radio button for one of
// several that exclude each other by themselves, else a check box.
QAccessible::Role roleOf(const QAbstractButton* button) {
    // A QRadioButton keeps the radio role even with auto-exclusion turned off; other buttons need
    // auto-exclusion at the moment the description is made.
    if (qobject_cast<const QRadioButton*>(button) || button->autoExclusive()) {
        return QAccessible::RadioButton;
    }
    return QAccessible::CheckBox;
}

} // namespace

void CheckableButtonAccessible::install(QAbstractButton* button) { installButtonDescription<CheckableButtonAccessible>(button); }

CheckableButtonAccessible::CheckableButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, roleOf(button)) {
    // Objects connected to this signal are reported as controlled by the button.
    addControllingSignal(QStringLiteral("toggled(bool)"));
}

QAbstractButton* CheckableButtonAccessible::button() const { return static_cast<QAbstractButton*>(widget()); }

QString CheckableButtonAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name) {
        // An empty name falls through to Qt's own text, as the other kinds of text do.
        if (const QString name = buttonAccessibleName(button()); !name.isEmpty()) {
            return name;
        }
    }
    return QAccessibleWidget::text(kind);
}

QAccessible::State CheckableButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const QAbstractButton* shown = button();
    state.checkable = shown->isCheckable();
    state.checked = shown->isChecked();
    if (const auto* box = qobject_cast<const QCheckBox*>(shown); box && box->checkState() == Qt::PartiallyChecked) {
        state.checkStateMixed = true;
    }
    state.pressed = shown->isDown();
    return state;
}

QStringList CheckableButtonAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled()) {
        names << toggleAction() << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void CheckableButtonAccessible::doAction(const QString& actionName) {
    if (actionName == toggleAction() || actionName == pressAction()) {
        // A disabled button ignores the action, and the call still ends here without reaching the
        // base class.
        if (widget()->isEnabled()) {
            button()->click();
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList CheckableButtonAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == toggleAction() || actionName == pressAction()) {
        return {QStringLiteral("Space")};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace mirvak
