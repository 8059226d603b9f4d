/*
 * A text editor that sets its own height to fit its wrapped text and turns Return and Escape into
 * signals. Text changes, resizes and showing all lead to fitHeight, which measures through
 * heightForWidth and fixes the height. Nothing is saved or closed here: that is left to whoever
 * receives submitted or cancelled.
 */
#include "Mirvak/review/InlineMeetingTitleField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace mirvak {

InlineMeetingTitleField::InlineMeetingTitleField(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("review-title-editor");
    setAccessibleName("Meeting title");
    setPlaceholderText("Meeting title");
    QFont title = font();
    title.setPointSizeF(28);
    title.setBold(true);
    setFont(title);
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QPlainTextEdit { background: transparent; }");
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Set before the connection below, so the initial text does not trigger a fit; the resize and
    // show events do that.
    setPlainText(text);
    connect(this, &QPlainTextEdit::textChanged, this, &InlineMeetingTitleField::fitHeight);
}

int InlineMeetingTitleField::heightForWidth(int width) const {
    // The wrapped text's height at that width, measured on a copy so that
    // the editor's own layout is not disturbed.
    QTextDocument measure;
    measure.setDefaultFont(font());
    // Margin, font and wrap mode must match the constructor's, or the measured line breaks differ
    // from those on screen.
    measure.setDocumentMargin(2);
    QTextOption option = measure.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(option);
    measure.setPlainText(toPlainText().isEmpty() ? placeholderText() : toPlainText());
    const QMargins margins = contentsMargins();
    // QTextDocument takes a negative width as no limit, so a width smaller than the margins is
    // raised to 1.
    measure.setTextWidth(std::max(1, width - margins.left() - margins.right()));
    const int text = static_cast<int>(std::ceil(measure.size().height()));
    // With zero margins, a text height of 20 gives 24 and is raised to 36, while 70 gives 74.
    return std::max(minimumHeight, text + margins.top() + margins.bottom() + 4);
}

QSize InlineMeetingTitleField::sizeHint() const {
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize InlineMeetingTitleField::minimumSizeHint() const {
    return {100, minimumHeight};
}

void InlineMeetingTitleField::fitHeight() {
    const int height = heightForWidth(width());
    // A new height brings another resizeEvent and so another call here; that call finds the
    // heights equal, which ends the cycle.
    if (height != this->height()) {
        setFixedHeight(height);
    }
    updateGeometry();
}

void InlineMeetingTitleField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void InlineMeetingTitleField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit submitted();
        return;
    case Qt::Key_Escape:
        event->accept();
        emit cancelled();
        return;
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}

void InlineMeetingTitleField::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    fitHeight();
    if (didSelect_) {
        return;
    }
    // Set before the timer fires, so showing the field again does not select over an edit in
    // progress.
    didSelect_ = true;
    QPointer<InlineMeetingTitleField> self(this);
    // With this as context, Qt drops the callback if the field is destroyed first; the checks
    // inside cover a field hidden in the meantime.
    QTimer::singleShot(0, this, [self] {
        if (self && self->window() && self->isVisible()) {
            self->selectAll();
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

} // namespace mirvak
