/*
 * Builds one row per provider total of the digest, in the order the digest lists them, and puts
 * the rows into the content area of the base card. The text comes from DigestChartRules, and one
 * colour per provider feeds both the dot and the share bar, so the two match. Each bar is measured
 * against the same total, the current period's duration, which makes their lengths comparable.
 * Everything is created in the constructor, so a changed digest or theme needs a new card.
 */
#include "Mirvak/insights/DigestProviderCard.h"

#include "Mirvak/insights/DigestChartRules.h"
#include "Mirvak/ui/ColorDot.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The share of the period's time as a capsule from the leading edge.
class ShareBar : public QWidget {
public:
    ShareBar(double duration, double total, const QColor& colour, QWidget* parent)
        : QWidget(parent), duration_(duration), total_(total), colour_(colour) {
        setObjectName("digestShareBar");
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The width is worked out at each paint from the widget's current width, so a resize needs
        // no code of its own. With 1,800 s of 7,200 s in a 200 px widget the capsule is 50 px
        // wide.
        const double wide = DigestChartRules::shareBarWidth(duration_, total_, width());
        QPainterPath capsule;
        // Half of the fixed height of 6 is a radius of 3, which makes the ends half circles.
        capsule.addRoundedRect(QRectF(0, 0, wide, height()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, colour_);
    }

private:
    double duration_;
    double total_;
    QColor colour_;
};

} // namespace

DigestProviderCard::DigestProviderCard(const MeetingDigest& digest, const Theme& theme, QWidget* parent)
    : DigestCard("By App", std::string("Where this week\u2019s meetings happened"), theme, parent) {
    setObjectName("digestProviderCard");
    const QFont callout = textFont(font(), TextStyle::callout);
    auto* list = new QVBoxLayout();
    list->setSpacing(10);
    for (const MeetingDigest::ProviderTotal& total : digest.providers) {
        const QColor colour = Theme::toQColor(DigestChartRules::providerColor(total.provider, theme));
        auto* row = new QWidget(this);
        row->setObjectName("digestProviderRow");
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* header = new QHBoxLayout();
        header->setSpacing(8);
        header->addWidget(new ColorDot(colour, row), 0, Qt::AlignVCenter);
        auto* name = new QLabel(qt(total.provider.name()), row);
        name->setTextFormat(Qt::PlainText);
        name->setFont(callout);
        setTextColor(name, DashboardColors::text(theme));
        header->addWidget(name);
        header->addStretch(1);
        const std::string detailText = DigestChartRules::providerDetail(total);
        auto* detail = new QLabel(qt(detailText), row);
        detail->setObjectName("digestProviderDetail");
        detail->setTextFormat(Qt::PlainText);
        detail->setFont(callout);
        setTextColor(detail, DashboardColors::secondary(theme));
        header->addWidget(detail);
        column->addLayout(header);
        column->addWidget(new ShareBar(total.duration, digest.current.duration, colour, row));
        // The row is a plain widget without text of its own, so the name and detail are joined
        // here for a screen reader.
        row->setAccessibleName(qt(total.provider.name()) + ", " + qt(detailText));
        list->addWidget(row);
        // Qt's parent chain owns the row; this list only points to it.
        rows_.push_back(row);
    }
    content()->addLayout(list);
}

} // namespace mirvak
