#include "Mirvak/ui/LineEditAccessible.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

#include <algorithm>

namespace mirvak {

namespace {

// The field Qt puts inside a spin box, described by the spin box alone.
bool insideSpinBox(const QObject* field) { return field->objectName() == QLatin1String("qt_spinbox_lineedit"); }

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit") && object && object->isWidgetType() && !insideSpinBox(object)) {
        return new LineEditAccessible(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

} // namespace

void LineEditAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

LineEditAccessible::LineEditAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* LineEditAccessible::field() const { return static_cast<QLineEdit*>(widget()); }

QString LineEditAccessible::text(QAccessible::Text kind) const {
    QString value;
    if (kind == QAccessible::Value) {
        switch (field()->echoMode()) {
        case QLineEdit::Normal:
            value = field()->text();
            break;
        case QLineEdit::NoEcho:
            break;
        case QLineEdit::Password:
        case QLineEdit::PasswordEchoOnEdit:
            value = QString(field()->text().size(), QLatin1Char('*'));
            break;
        }
    }
    if (value.isEmpty()) {
        value = QAccessibleWidget::text(kind);
    }
    if (value.isEmpty() && kind == QAccessible::Description) {
        value = field()->placeholderText();
    }
    return value;
}

void LineEditAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    QString proposed = text;
    if (const QValidator* validator = field()->validator()) {
        int position = 0;
        if (validator->validate(proposed, position) != QValidator::Acceptable) {
            return;
        }
    }
    field()->setText(proposed);
}

QAccessible::State LineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = field()->isReadOnly();
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void LineEditAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

QString LineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // A field's text has one look throughout.
    *startOffset = *endOffset = offset;
    return {};
}

int LineEditAccessible::cursorPosition() const { return field()->cursorPosition(); }

const std::vector<qreal>& LineEditAccessible::advances() const {
    const QString shown = field()->displayText();
    // The text kept here shares the field's until the field changes it, so
    // the same characters are most often the same storage.
    const bool sameText = (shown.constData() == measuredText_.constData() && shown.size() == measuredText_.size()) ||
                          shown == measuredText_;
    if (sameText && field()->font() == measuredFont_ && advances_.size() == std::size_t(shown.size()) + 1) {
        return advances_;
    }
    measuredText_ = shown;
    measuredFont_ = field()->font();
    ++measurement_;
    advances_.assign(std::size_t(shown.size()) + 1, 0);
    const QFontMetricsF metrics(measuredFont_);
    // Each character as drawn, a cluster at a time; the offsets inside a
    // cluster stand where it starts.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, shown);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end > start; start = end, end = clusters.toNextBoundary()) {
        const qreal left = advances_[std::size_t(start)];
        std::fill(advances_.begin() + start + 1, advances_.begin() + end, left);
        advances_[std::size_t(end)] = left + metrics.horizontalAdvance(shown.mid(start, end - start));
    }
    return advances_;
}

QRectF LineEditAccessible::textOrigin() const {
    const std::vector<qreal>& x = advances();
    const int caretOffset = std::clamp(field()->cursorPosition(), 0, static_cast<int>(x.size()) - 1);
    if (origin_.measurement == measurement_ && origin_.cursor == caretOffset && origin_.size == field()->size() &&
        origin_.alignment == field()->alignment() && origin_.margins == field()->textMargins()) {
        return origin_.place;
    }
    // Measured from the caret, which the field places where it draws the
    // text; the area it answers for the caret is wider than the caret,
    // around it. Finding the caret walks the whole line, so it is done once
    // for the boxes of a whole line.
    const QRectF caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    origin_ = {measurement_, caretOffset, field()->size(), field()->alignment(), field()->textMargins(),
               QRectF(caret.center().x() - x[std::size_t(caretOffset)], caret.top(), 0, caret.height())};
    return origin_.place;
}

QRect LineEditAccessible::characterRect(int offset) const {
    const std::vector<qreal>& x = advances();
    const int length = static_cast<int>(x.size()) - 1;
    if (offset < 0 || offset >= length) {
        return {};
    }
    const QRectF origin = textOrigin();
    const qreal width = x[std::size_t(offset) + 1] - x[std::size_t(offset)];
    const QRect local = QRectF(origin.left() + x[std::size_t(offset)], origin.top(), width, origin.height()).toAlignedRect();
    return QRect(field()->mapToGlobal(local.topLeft()), local.size());
}

int LineEditAccessible::selectionCount() const { return field()->hasSelectedText() ? 1 : 0; }

int LineEditAccessible::offsetAtPoint(const QPoint& point) const {
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !field()->hasSelectedText()) {
        return;
    }
    *startOffset = field()->selectionStart();
    *endOffset = field()->selectionEnd();
}

QString LineEditAccessible::text(int startOffset, int endOffset) const {
    if (field()->echoMode() != QLineEdit::Normal || startOffset > endOffset) {
        return {};
    }
    return field()->text().mid(startOffset, endOffset - startOffset);
}

QString LineEditAccessible::unit(int offset, QAccessible::TextBoundaryType boundaryType,
                                 AccessibleTextUnit::Side side, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    // A password field tells how long it is, never where its words break.
    if (field()->echoMode() != QLineEdit::Normal) {
        return {};
    }
    if (offset == -2) {
        offset = field()->cursorPosition();
    }
    const QString shown = field()->text();
    const AccessibleTextUnit found = AccessibleTextUnit::of(shown, offset, boundaryType, side);
    *startOffset = found.start;
    *endOffset = found.end;
    return found.in(shown);
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
    return unit(offset, boundaryType, AccessibleTextUnit::Side::before, startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const {
    return unit(offset, boundaryType, AccessibleTextUnit::Side::after, startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
    return unit(offset, boundaryType, AccessibleTextUnit::Side::at, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        field()->deselect();
    }
}

void LineEditAccessible::setCursorPosition(int position) { field()->setCursorPosition(position); }

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        field()->setSelection(startOffset, endOffset - startOffset);
    }
}

int LineEditAccessible::characterCount() const { return static_cast<int>(field()->displayText().size()); }

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

void LineEditAccessible::deleteText(int startOffset, int endOffset) {
    field()->setText(field()->text().remove(startOffset, endOffset - startOffset));
}

void LineEditAccessible::insertText(int offset, const QString& text) {
    field()->setText(field()->text().insert(offset, text));
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    field()->setText(field()->text().replace(startOffset, endOffset - startOffset, text));
}

} // namespace mirvak
