/*
 * Paints a label above a value straight onto the frame, without child labels. The size hints and
 * the painting use the same fonts and spacing, so at its hinted size the widget shows both texts
 * whole. In less width, `fittedFont` first shrinks the value, and what is still too wide is cut
 * with an ellipsis.
 */
#include "Mirvak/insights/SpeakingHabitsMetric.h"

#include "Mirvak/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A font sized in pixels reports a point size of -1, so the pixel size is used for it.
double fontSize(const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize(); }

// The size goes back in the unit the font came with. Pixel sizes are whole and must be above zero,
// hence the rounding and the lower bound of 1.
void setFontSize(QFont& font, double size, bool inPoints) {
    if (inPoints) {
        font.setPointSizeF(size);
    } else {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    }
}

} // namespace

// The colours are read from the theme once, here; another theme needs a new widget. As the texts
// are only painted, the accessible name is what carries them to assistive technology.
SpeakingHabitsMetric::SpeakingHabitsMetric(SpeakingHabitsContentRules::Metric metric, const Theme& theme,
                                           QWidget* parent)
    : QFrame(parent), metric_(std::move(metric)), labelColor_(roleColor(theme, ColorRole::secondaryText)),
      valueColor_(roleColor(theme, ColorRole::primaryText)) {
    setObjectName("speakingHabitsMetric");
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(qt(metric_.help));
    setAccessibleName(qt(metric_.accessibleName()));
    setAccessibleDescription(qt(metric_.help));
}

// Derived from `font()` at each use, so a changed widget font reaches both hints and painting.
QFont SpeakingHabitsMetric::labelFont() const { return textFont(font(), TextStyle::subheadline); }

QFont SpeakingHabitsMetric::valueFont() const { return textFont(font(), TextStyle::title, QFont::DemiBold); }

// Returns `full` unchanged when the text fits, otherwise a smaller font, never below
// `smallestScale` of the full size. At that limit the text may still be too wide, and the caller
// has to elide it.
QFont SpeakingHabitsMetric::fittedFont(const QFont& full, const QString& text, double width) {
    const bool inPoints = full.pointSizeF() > 0;
    const double fullSize = fontSize(full);
    const double smallest = fullSize * smallestScale;
    QFont font = full;
    double size = fullSize;
    // Each step scales by what is still missing; rounding to whole pixels
    // may leave it a little short, so a few steps are allowed.
    for (int step = 0; step < 8; ++step) {
        const double needed = QFontMetricsF(font).horizontalAdvance(text);
        if (needed <= width || size <= smallest) {
            break;
        }
        // At 20 points, a text needing 100 in a width of 80 goes to min(19.5, 16) = 16. The 0.5
        // guarantees progress for pixel fonts: 19.5 still rounds to 20 px, but `size` keeps the
        // fraction and the next step reaches 19.
        size = std::max(smallest, std::min(size - 0.5, size * width / needed));
        setFontSize(font, size, inPoints);
    }
    return font;
}

QSize SpeakingHabitsMetric::sizeHint() const {
    const QFontMetricsF label(labelFont());
    const QFontMetricsF value(valueFont());
    const double width = std::max(label.horizontalAdvance(qt(metric_.label)), value.horizontalAdvance(qt(metric_.value)));
    // Rounded up, since a width cut to whole pixels would already make the value shrink.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(label.height() + spacing + value.height()))};
}

// The label keeps its whole width; the value gives way down to its
// smallest size, so that a narrow card shrinks the widest value first.
QSize SpeakingHabitsMetric::minimumSizeHint() const {
    const QFontMetricsF label(labelFont());
    const QFontMetricsF value(valueFont());
    const double width =
        std::max(label.horizontalAdvance(qt(metric_.label)), value.horizontalAdvance(qt(metric_.value)) * smallestScale);
    // The height does not shrink with the width, because painting reserves the full-size value
    // line even for a smaller value.
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

void SpeakingHabitsMetric::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double width = this->width();
    const QFont label = labelFont();
    const QFontMetricsF labelMetrics(label);
    painter.setFont(label);
    painter.setPen(labelColor_);
    painter.drawText(QRectF(0, 0, width, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     labelMetrics.elidedText(qt(metric_.label), Qt::ElideRight, width));

    // The value's line keeps the full size's height, so a shrunk value
    // sits on the same baseline as its neighbours.
    const QFont full = valueFont();
    const QFont fitted = fittedFont(full, qt(metric_.value), width);
    const QFontMetricsF fullMetrics(full);
    const QFontMetricsF fittedMetrics(fitted);
    const double baseline = labelMetrics.height() + spacing + fullMetrics.ascent();
    painter.setFont(fitted);
    painter.setPen(valueColor_);
    // The point's y is the text's baseline, not its top. The ellipsis appears only if the value is
    // too wide even in the fitted font.
    painter.drawText(QPointF(0, baseline), fittedMetrics.elidedText(qt(metric_.value), Qt::ElideRight, width));
}

} // namespace mirvak
