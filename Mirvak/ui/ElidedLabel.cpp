/*
 * Computes the cut text on demand from the whole text and the current content width, and paints it
 * in place of QLabel's own drawing.
 */
#include "Mirvak/ui/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace mirvak {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // paintEvent draws the string literally, so QLabel must not measure a title that looks like
    // markup as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right() + 1,
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    // An enabled label uses the Active colours even when its window is in the background.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

} // namespace mirvak
