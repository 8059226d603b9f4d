/*
 * Builds one figure from heading to footer in its constructor and paints the card surface behind
 * it. Along the way it gathers the title, the value's spoken text and the detail into one string,
 * which becomes the accessible name at the end. A footer is shown but adds nothing to that string.
 */
#include "Mirvak/recording/dashboard/DashboardMetric.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recording/dashboard/DashboardCard.h"
#include "Mirvak/ui/CardSurface.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/recording/dashboard/DashboardValue.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirvak {

DashboardMetric::DashboardMetric(const std::string& title, const char* symbol, const Theme::Rgb& tint,
                                 DashboardValueParts parts, const std::optional<std::string>& detail, QWidget* footer,
                                 const Theme& theme, QWidget* parent)
    : QFrame(parent), theme_(theme) {
    setObjectName(QString::fromStdString("dashboardMetric." + title));
    setMinimumHeight(114);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(5);
    const QColor colour = Theme::toQColor(tint);
    const QFont labelFont = textFont(font(), TextStyle::subheadline, QFont::DemiBold);
    auto* icon = new QLabel(this);
    // Follows the label's font, so the icon scales with the text: a line height of 17 px gives a
    // 15 px icon.
    const int side = QFontMetrics(labelFont).height() - 2;
    icon->setPixmap(SymbolIcon::tinted(symbol, side, devicePixelRatioF(), colour));
    heading->addWidget(icon);
    heading->addWidget(DashboardCard::label(title, labelFont, colour, this), 1);
    column->addLayout(heading);
    // Spare height goes between heading and value, so the heading stays at the top and the figure
    // at the bottom when the content needs less than the minimum height.
    column->addStretch(1);
    value_ = new DashboardValue(std::move(parts), 28, theme, this);
    column->addWidget(value_);
    // Asks the widget for its words, as parts has been moved into it by now.
    QString spoken = QString::fromStdString(title) + ", " + value_->spokenText();
    if (detail) {
        auto* line = DashboardCard::label(*detail, textFont(font(), TextStyle::callout), DashboardColors::secondary(theme), this);
        line->setObjectName("dashboardMetricDetail");
        column->addWidget(line);
        spoken += ", " + QString::fromStdString(*detail);
    }
    if (footer) {
        // The metric becomes the footer's owner. The left alignment keeps the footer at its own
        // width instead of filling the column.
        footer->setParent(this);
        column->addWidget(footer, 0, Qt::AlignLeft);
    }
    setAccessibleName(spoken);
}

void DashboardMetric::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardSurface::paint(painter, QRectF(rect()), theme_);
}

} // namespace mirvak
