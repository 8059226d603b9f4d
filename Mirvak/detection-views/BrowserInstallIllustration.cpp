/*
 * Paints a miniature extensions page with QPainter alone, without child widgets. The flag given to
 * the constructor decides which of two blocks gets the tinted background, the arrow and the extra
 * height for it. Painting runs from top to bottom with one y cursor: caption, heading row, button
 * row. sizeHint repeats that arithmetic by hand, so a changed gap, font or arrow size has to be
 * changed in both places.
 */
#include "Mirvak/detection-views/BrowserInstallIllustration.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/DetectionViewStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace mirvak {

namespace {

using Role = TextStyle;

constexpr int padding = 12;
constexpr int rowGap = 14;

// The tip is the upper end: the arrow points up, with a 16 pixel shaft below it and a head
// reaching 6 pixels to either side. Its pen stays set on the painter, so callers choose their own
// again before drawing text.
void drawArrow(QPainter& painter, QPointF tip, const QColor& color) {
    QPen pen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(tip, tip + QPointF(0, 16));
    painter.drawLine(tip, tip + QPointF(-6, 6));
    painter.drawLine(tip, tip + QPointF(6, 6));
}

} // namespace

BrowserInstallIllustration::BrowserInstallIllustration(Theme theme, bool highlightDeveloper, QWidget* parent)
    : QWidget(parent), theme_(theme), highlightDeveloper_(highlightDeveloper) {
    setObjectName("browserInstallIllustration");
    // The words in the picture are only painted, so this name is what a screen reader can
    // announce.
    setAccessibleName(highlightDeveloper ? "Example: Developer mode is at the top right of the Extensions page."
                                         : "Example: Load unpacked is below the heading on the left.");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor BrowserInstallIllustration::highlightColor(const Theme& theme) {
    switch (theme.selection) {
    case Theme::Selection::defaultTheme:
        return Theme::toQColor(theme.color(0x873A00, 0xFFC078));
    case Theme::Selection::graphite:
        return Theme::toQColor(theme.color(0x3A414A, 0xD4D9E2));
    case Theme::Selection::ocean:
        return Theme::toQColor(theme.color(0x075185, 0x79C8FF));
    case Theme::Selection::forest:
        return Theme::toQColor(theme.color(0x21613B, 0x88DBA2));
    case Theme::Selection::sunset:
        return Theme::toQColor(theme.color(0x813C58, 0xFFB4D0));
    case Theme::Selection::highContrast:
        return Theme::toQColor(theme.color(0x003E73, 0xB4E1FF));
    }
    // Reached only by a value outside the enumerators, which gets the default theme's colours. As
    // the switch has no default label, a compiler can warn when a new selection is left out.
    return Theme::toQColor(theme.color(0x873A00, 0xFFC078));
}

QSize BrowserInstallIllustration::sizeHint() const {
    // The tallest each row gets, whichever block is highlighted, so that
    // the picture keeps its size from one step to the next.
    QFont small = font();
    small.setPointSizeF(7);
    const int caption = QFontMetrics(textFont(font(), Role::caption2)).height();
    // The 12 is 6 pixels of inset above and below, the 5 is the gap to the arrow and the 20 is the
    // arrow's strip. A text height of 9 makes 46.
    const int developer = QFontMetrics(small).height() + 12 + 5 + 20;
    const int load = QFontMetrics(textFont(font(), Role::caption2)).height() + 14 + 12 + 6 + 20;
    return {320, padding * 2 + caption + rowGap + developer + rowGap + load};
}

void BrowserInstallIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    QColor quaternary = text;
    // The quaternary fill of the platform (about a tenth of the text
    // colour) at 45 % opacity.
    quaternary.setAlphaF(0.10 * 0.45);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(background, quaternary);

    const QColor highlight = highlightColor(theme_);
    QColor wash = highlight;
    wash.setAlphaF(0.14);
    const QColor blue(0x0A, 0x84, 0xFF);
    const QRect inner = rect().adjusted(padding, padding, -padding, -padding);
    int y = inner.top();

    QColor secondary = text;
    secondary.setAlphaF(0.6);
    QFont caption2 = textFont(font(), Role::caption2);
    painter.setFont(caption2);
    painter.setPen(secondary);
    const int captionHeight = QFontMetrics(caption2).height();
    painter.drawText(QRect(inner.left(), y, inner.width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     "WHERE TO LOOK · EXAMPLE");
    y += captionHeight + rowGap;

    // Row 2: the heading and the Developer mode block.
    QFont heading = textFont(font(), Role::caption);
    heading.setWeight(QFont::DemiBold);
    QFont small = font();
    small.setPointSizeF(7);
    const QFontMetrics smallMetrics(small);
    const int switchWidth = 22;
    // Label, 4 pixel gap, switch, and 6 pixels of inset on each side. A 60 pixel label makes 98;
    // the label's rectangle below takes the same parts off again to get back to 60.
    const int blockWidth = smallMetrics.horizontalAdvance("Developer mode") + 4 + switchWidth + 12;
    const int blockHeight = smallMetrics.height() + 12 + (highlightDeveloper_ ? 5 + 20 : 0);
    const QRect developer(inner.right() - blockWidth, y, blockWidth, blockHeight);
    if (highlightDeveloper_) {
        QPainterPath block;
        block.addRoundedRect(QRectF(developer), 6, 6);
        painter.fillPath(block, wash);
    }
    const int switchRowY = developer.top() + 6;
    painter.setFont(small);
    painter.setPen(text);
    painter.drawText(QRect(developer.left() + 6, switchRowY, blockWidth - 12 - switchWidth - 4, smallMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, "Developer mode");
    const QRectF toggle(developer.right() - 6 - switchWidth, switchRowY + (smallMetrics.height() - 12) / 2.0,
                        switchWidth, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawRoundedRect(toggle, 6, 6);
    painter.setBrush(Qt::white);
    // The 10 pixel knob sits 1 pixel from the switch's right, top and bottom edges, which shows it
    // as on.
    painter.drawEllipse(QRectF(toggle.right() - 11, toggle.top() + 1, 10, 10));
    if (highlightDeveloper_) {
        drawArrow(painter, QPointF(developer.center().x(), switchRowY + smallMetrics.height() + 5), highlight);
    }
    painter.setFont(heading);
    painter.setPen(text);
    // The height leaves out the arrow strip, so the word stays level with the switch whichever
    // block is highlighted.
    painter.drawText(QRect(inner.left(), y, inner.width() - blockWidth, smallMetrics.height() + 12),
                     Qt::AlignLeft | Qt::AlignVCenter, "Extensions");
    // With a text height of 9 the block is 21 high plain and 46 highlighted, so the next row
    // starts lower in the second case. The maximum covers a heading font taller than the plain
    // block.
    y += std::max(blockHeight, QFontMetrics(heading).height()) + rowGap;

    // Row 3: the Load unpacked block.
    QFont button = textFont(font(), Role::caption2);
    button.setWeight(QFont::Medium);
    const QFontMetrics buttonMetrics(button);
    const int capsuleWidth = buttonMetrics.horizontalAdvance("Load unpacked") + 14;
    const int capsuleHeight = buttonMetrics.height() + 14;
    const int loadWidth = capsuleWidth + 12;
    const int loadHeight = capsuleHeight + 12 + (highlightDeveloper_ ? 0 : 6 + 20);
    const QRect load(inner.left(), y, loadWidth, loadHeight);
    if (!highlightDeveloper_) {
        QPainterPath block;
        block.addRoundedRect(QRectF(load), 6, 6);
        painter.fillPath(block, wash);
    }
    const QRectF capsule(load.left() + 6, load.top() + 6, capsuleWidth, capsuleHeight);
    painter.setPen(QPen(blue, 1));
    // The brush is still white from the knob; without this the capsule would be filled white over
    // the wash.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, capsuleHeight / 2.0, capsuleHeight / 2.0);
    painter.setFont(button);
    painter.setPen(text);
    painter.drawText(capsule, Qt::AlignCenter, "Load unpacked");
    if (!highlightDeveloper_) {
        drawArrow(painter, QPointF(capsule.center().x(), capsule.bottom() + 6), highlight);
    }
}

} // namespace mirvak
