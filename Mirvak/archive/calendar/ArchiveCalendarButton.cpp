/*
 * A button base that paints nothing itself, together with the accessible interface that reports
 * its additional value and selected flag. The first button constructed installs a factory with Qt,
 * and Qt later asks that factory for an interface when an accessibility client queries a button.
 * The interface keeps no copies: it reads the button at each query, so the setters need no further
 * step.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace mirvak {

namespace {

class CalendarButtonAccessible : public QAccessibleWidget {
public:
    explicit CalendarButtonAccessible(ArchiveCalendarButton* button)
        : QAccessibleWidget(button, QAccessible::Button), button_(button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return button_->accessibleValue();
        }
        if (kind == QAccessible::Name) {
            // The visible text stands in when no accessible name was set, so a button with text is
            // not left nameless.
            return button_->accessibleName().isEmpty() ? button_->text() : button_->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button_->accessibleSelected();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // Goes through `click()`, so `clicked` is emitted as for the mouse and a disabled
            // button ignores the action.
            button_->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ArchiveCalendarButton* button_;
};

// Qt tries the class names from the object's own class up through its bases, so this one name also
// covers subclasses. Null leaves other objects to other factories.
QAccessibleInterface* calendarButtonFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("mirvak::ArchiveCalendarButton") && object) {
        if (auto* button = qobject_cast<ArchiveCalendarButton*>(object)) {
            return new CalendarButtonAccessible(button);
        }
    }
    return nullptr;
}

} // namespace

ArchiveCalendarButton::ArchiveCalendarButton(QWidget* parent) : QAbstractButton(parent) {
    // A function-local static runs its initialiser once, so the factory is not installed again for
    // each button.
    static const bool installed = [] {
        QAccessible::installFactory(calendarButtonFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void ArchiveCalendarButton::paintEvent(QPaintEvent*) {}

} // namespace mirvak
