/*
 * Draws a large figure as value texts with half-size units on one baseline, shrinking it to fit
 * the widget's width. Layout asks for the width at full scale but may give less; painting then
 * looks for a scale between 1 and 0.6 and elides what still doesn't fit. Measuring and painting
 * walk the parts with the same gaps, so a change to the spacing in one has to be made in the
 * other.
 */
#include "Mirvak/recording/dashboard/DashboardValue.h"

#include "Mirvak/ui/DashboardColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

DashboardValue::DashboardValue(DashboardValueParts parts, double size, const Theme& theme, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), size_(size), theme_(theme) {
    setObjectName("dashboardValue");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(spokenText());
}

// The new text may have another natural width, so the layout is told through updateGeometry, while
// update only asks for a repaint. The accessible name is a stored copy and has to be renewed as
// well.
void DashboardValue::setParts(DashboardValueParts parts) {
    parts_ = std::move(parts);
    setAccessibleName(spokenText());
    updateGeometry();
    update();
}

// Joins the parts with single spaces, as in "1 hr 30 min"; an empty unit adds no trailing space.
QString DashboardValue::spokenText() const {
    QString spoken;
    for (const DashboardValuePart& part : parts_) {
        spoken += (spoken.isEmpty() ? "" : " ") + qt(part.value) + (part.unit.empty() ? "" : " " + qt(part.unit));
    }
    return spoken;
}

QFont DashboardValue::valueFont(double scale) const {
    QFont font = this->font();
    // Qt requires a pixel size above 0, hence the lower limit of 1. A size of 24 at scale 0.95
    // gives 22.8, rounded to 23.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size_ * scale))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont DashboardValue::unitFont(double scale) const {
    QFont font = valueFont(scale);
    // Halves the unrounded size, not the value font's: 24 at 0.95 gives 11.4, so 11 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size_ * scale / 2))));
    return font;
}

double DashboardValue::naturalWidth(double scale) const {
    const QFontMetricsF values(valueFont(scale));
    const QFontMetricsF units(unitFont(scale));
    double x = 0;
    for (std::size_t index = 0; index < parts_.size(); ++index) {
        if (index > 0) {
            // The gap between parts shrinks with the text, from 7 px at full scale to 5.4 at 0.6;
            // the 3 px before a unit stay fixed.
            x += 3 + 4 * scale;
        }
        x += values.horizontalAdvance(qt(parts_[index].value));
        if (!parts_[index].unit.empty()) {
            x += 3 + units.horizontalAdvance(qt(parts_[index].unit));
        }
    }
    return x;
}

double DashboardValue::fittedScale() const {
    double scale = 1.0;
    while (scale > 0.6 && naturalWidth(scale) > width()) {
        // Steps down by 0.05 and stops at exactly 0.6, which also ends the loop when the text is
        // still too wide.
        scale = std::max(0.6, scale - 0.05);
    }
    return scale;
}

QSize DashboardValue::sizeHint() const {
    const QFontMetrics metrics(valueFont(1.0));
    // Rounded up, since a width cut to whole pixels could fall short of the text and set off
    // shrinking. The height is taken at full scale, so it doesn't change when the text shrinks.
    return {static_cast<int>(std::ceil(naturalWidth(1.0))), metrics.height()};
}

// A minimum width of 0 lets a narrow layout squeeze the figure, leaving the fit to fittedScale and
// elision.
QSize DashboardValue::minimumSizeHint() const { return {0, sizeHint().height()}; }

void DashboardValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double scale = fittedScale();
    const QFontMetricsF values(valueFont(scale));
    const QFontMetricsF units(unitFont(scale));
    // One baseline for the values and their smaller units, the figure
    // centred in its height.
    const double baseline = (height() + values.ascent() - values.descent()) / 2;
    double x = 0;
    for (std::size_t index = 0; index < parts_.size() && x < width(); ++index) {
        if (index > 0) {
            x += 3 + 4 * scale;
        }
        painter.setFont(valueFont(scale));
        painter.setPen(DashboardColors::text(theme_));
        // Each text may use only what is left of the width, and x then advances by the elided
        // text, not the full one. The loop ends once nothing is left.
        const QString value = values.elidedText(qt(parts_[index].value), Qt::ElideRight, std::max(0.0, width() - x));
        painter.drawText(QPointF(x, baseline), value);
        x += values.horizontalAdvance(value);
        if (!parts_[index].unit.empty()) {
            x += 3;
            painter.setFont(unitFont(scale));
            painter.setPen(DashboardColors::secondary(theme_));
            const QString unit = units.elidedText(qt(parts_[index].unit), Qt::ElideRight, std::max(0.0, width() - x));
            painter.drawText(QPointF(x, baseline), unit);
            x += units.horizontalAdvance(unit);
        }
    }
}

} // namespace mirvak
