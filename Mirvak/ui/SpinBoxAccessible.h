#pragma once

#include "Mirvak/ui/LineEditAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <memory>

class QAbstractSpinBox;
class QLineEdit;

namespace mirvak {

// A spin box (a number, a date, a time) to assistive technologies: its
// value, its bounds and step, and the text of the field inside it, whose
// questions a LineEditAccessible answers (Qt 6.4's own description hands
// them to Qt's field description, which loops for good at the end of the
// text). The field is no node of its own, as in Qt.
class SpinBoxAccessible : public QAccessibleWidget,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    // From now on every spin box is described this way; call once the
    // application object is made, before anything asks for a spin box's
    // description.
    static void install();

    explicit SpinBoxAccessible(QAbstractSpinBox* box);

    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Value.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // Text, as the field inside answers it.
    void addSelection(int startOffset, int endOffset) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    int cursorPosition() const override;
    QRect characterRect(int offset) const override;
    int selectionCount() const override;
    int offsetAtPoint(const QPoint& point) const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    void removeSelection(int selectionIndex) override;
    void setCursorPosition(int position) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int characterCount() const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // Editable text.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QAbstractSpinBox* box() const;
    // The description of the field inside, made again should the spin box
    // have been given another field.
    LineEditAccessible& inner() const;

    mutable QPointer<QLineEdit> innerField_;
    mutable std::unique_ptr<LineEditAccessible> inner_;
};

} // namespace mirvak
