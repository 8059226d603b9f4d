#include "Mirvak/ui/SpinBoxAccessible.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace mirvak {

namespace {

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("QSpinBox") || className == QLatin1String("QDoubleSpinBox") ||
        className == QLatin1String("QAbstractSpinBox")) {
        return new SpinBoxAccessible(static_cast<QAbstractSpinBox*>(object));
    }
    return nullptr;
}

} // namespace

void SpinBoxAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

SpinBoxAccessible::SpinBoxAccessible(QAbstractSpinBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {
    if (qobject_cast<QSpinBox*>(box)) {
        addControllingSignal(QStringLiteral("valueChanged(int)"));
    } else if (qobject_cast<QDoubleSpinBox*>(box)) {
        addControllingSignal(QStringLiteral("valueChanged(double)"));
    }
}

QAbstractSpinBox* SpinBoxAccessible::box() const { return static_cast<QAbstractSpinBox*>(widget()); }

LineEditAccessible& SpinBoxAccessible::inner() const {
    // Qt keeps a field inside every spin box (one given none gets a new
    // one), as its only child field.
    auto* field = box()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!inner_ || innerField_ != field) {
        innerField_ = field;
        inner_ = std::make_unique<LineEditAccessible>(field);
    }
    return *inner_;
}

QString SpinBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        if (auto* number = qobject_cast<QDoubleSpinBox*>(box())) {
            return number->textFromValue(number->value());
        }
        return box()->text();
    }
    return QAccessibleWidget::text(kind);
}

void* SpinBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
    case QAccessible::ValueInterface:
        return static_cast<QAccessibleValueInterface*>(this);
    case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
    case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface*>(this);
    default:
        return QAccessibleWidget::interface_cast(type);
    }
}

QVariant SpinBoxAccessible::currentValue() const { return box()->property("value"); }
void SpinBoxAccessible::setCurrentValue(const QVariant& value) { box()->setProperty("value", value); }
QVariant SpinBoxAccessible::maximumValue() const { return box()->property("maximum"); }
QVariant SpinBoxAccessible::minimumValue() const { return box()->property("minimum"); }
QVariant SpinBoxAccessible::minimumStepSize() const { return box()->property("singleStep"); }

void SpinBoxAccessible::addSelection(int startOffset, int endOffset) { inner().addSelection(startOffset, endOffset); }
QString SpinBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    return inner().attributes(offset, startOffset, endOffset);
}
int SpinBoxAccessible::cursorPosition() const { return inner().cursorPosition(); }
QRect SpinBoxAccessible::characterRect(int offset) const { return inner().characterRect(offset); }
int SpinBoxAccessible::selectionCount() const { return inner().selectionCount(); }
int SpinBoxAccessible::offsetAtPoint(const QPoint& point) const { return inner().offsetAtPoint(point); }
void SpinBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    inner().selection(selectionIndex, startOffset, endOffset);
}
QString SpinBoxAccessible::text(int startOffset, int endOffset) const { return inner().text(startOffset, endOffset); }
QString SpinBoxAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const {
    return inner().textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}
QString SpinBoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const {
    return inner().textAfterOffset(offset, boundaryType, startOffset, endOffset);
}
QString SpinBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
    return inner().textAtOffset(offset, boundaryType, startOffset, endOffset);
}
void SpinBoxAccessible::removeSelection(int selectionIndex) { inner().removeSelection(selectionIndex); }
void SpinBoxAccessible::setCursorPosition(int position) { inner().setCursorPosition(position); }
void SpinBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    inner().setSelection(selectionIndex, startOffset, endOffset);
}
int SpinBoxAccessible::characterCount() const { return inner().characterCount(); }
void SpinBoxAccessible::scrollToSubstring(int startIndex, int endIndex) { inner().scrollToSubstring(startIndex, endIndex); }

void SpinBoxAccessible::deleteText(int startOffset, int endOffset) { inner().deleteText(startOffset, endOffset); }
void SpinBoxAccessible::insertText(int offset, const QString& text) { inner().insertText(offset, text); }
void SpinBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    inner().replaceText(startOffset, endOffset, text);
}

} // namespace mirvak
