#pragma once

#include "Mirvak/ui/AccessibleTextUnit.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QMargins>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QLineEdit;

namespace mirvak {

// A one-line text field to assistive technologies: its text, caret,
// selection and character boxes, and
// the characters, words, sentences and lines around an offset as
// AccessibleTextUnit finds them. Qt 6.4's own description answers a
// screen reader's question for the word or sentence at the end of the
// text by looping for good on the GUI thread (see AccessibleTextUnit);
// this one answers every question in one pass over the text. The rest is
// as Qt describes a field: an editable text node named by its accessible
// name or its label, its placeholder as its description while it has no
// other, read-only and password states (a password field tells its
// length, never its characters), and text a reader may replace.
// The field inside a spin box is no node of its own (as in Qt); the spin
// box's description uses one of these without registering it.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    // From now on every text field and spin box is described this way;
    // call once the application object is made, before anything asks for
    // a field's description.
    static void install();

    explicit LineEditAccessible(QLineEdit* field);

    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Text. An offset of -2 stands for the caret's.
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
    QLineEdit* field() const;
    QString unit(int offset, QAccessible::TextBoundaryType boundaryType, AccessibleTextUnit::Side side,
                 int* startOffset, int* endOffset) const;
    // How far from the text's start each offset is drawn, for the text
    // and font it was measured for: a reader asks for the boxes of a whole
    // line one character at a time.
    const std::vector<qreal>& advances() const;
    // Where the field draws the text's start, and the line's top and
    // height, in the field's own coordinates (its margins, alignment and
    // horizontal scrolling included), for its caret, size and text as they
    // were measured.
    QRectF textOrigin() const;

    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable std::vector<qreal> advances_;
    mutable int measurement_ = 0;
    struct Origin {
        int measurement = -1;
        int cursor = -1;
        QSize size;
        Qt::Alignment alignment;
        QMargins margins;
        QRectF place;
    };
    mutable Origin origin_;
};

} // namespace mirvak
