/*
 * Stacks a tinted caption, a large value and an optional detail line on a painted card surface.
 * The value is drawn by a small widget of its own that chooses its font scale from the width it
 * has at that moment, while the other texts are ordinary labels. The same strings that are shown
 * are also joined into the accessible name. The tile's data is stored first, and all the rest is
 * derived from that stored copy.
 */
#include "Mirvak/insights/DigestTile.h"

#include "Mirvak/ui/CardSurface.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Twice the body text: the value is the tile's own size, no text style.
constexpr double valueFactor = 2.0;
constexpr double smallestScale = 0.6;

} // namespace

// The value on one line: drawn smaller, down to 60 % of its size, when it
// does not fit, and cut with "…" only below that.
class DigestTile::Value : public QWidget {
public:
    Value(QString text, const QColor& colour, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setObjectName("digestTileValue");
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
        // The width hint is ignored, so a long value shrinks instead of widening the tile.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The height is that of the full-size font, so the tile keeps its height when the value is
        // drawn smaller.
        setFixedHeight(QFontMetrics(valueFont(1.0)).height());
    }
    QFont valueFont(double scale) const {
        QFont font = scaledFont(this->font(), valueFactor * scale, QFont::DemiBold);
        return font;
    }
    // A value 200 px wide in 150 px gets 150 / 200 = 0.75. In 100 px the quotient 0.5 is raised to
    // 0.6, the text would still need about 120 px, and painting cuts it. An empty text has no
    // width and returns 1.0 before the division.
    double scale() const {
        const double natural = QFontMetricsF(valueFont(1.0)).horizontalAdvance(text_);
        if (natural <= width() || natural <= 0) {
            return 1.0;
        }
        return std::max(smallestScale, width() / natural);
    }
    QSize sizeHint() const override {
        return {QFontMetrics(valueFont(1.0)).horizontalAdvance(text_), height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = valueFont(scale());
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font);
        // Bottom alignment keeps a shrunken value at the lower edge of the full-height box, close
        // to the detail line.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignBottom, metrics.elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

DigestTile::DigestTile(WeeklyDigestRules::Tile tile, const Theme& theme, QWidget* parent)
    : QFrame(parent), tile_(std::move(tile)), theme_(theme), arrow_(WeeklyDigestRules::trendSymbol(tile_.trend)) {
    setObjectName(qt("digestTile." + tile_.title));
    setMinimumHeight(112);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);

    const QColor tint = Theme::toQColor(tile_.tint);
    const QFont captionFont = textFont(font(), TextStyle::subheadline, QFont::DemiBold);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(5);
    auto* icon = new QLabel(this);
    const int side = QFontMetrics(captionFont).height() - 2;
    icon->setPixmap(SymbolIcon::tinted(tile_.symbol, side, devicePixelRatioF(), tint));
    heading->addWidget(icon);
    auto* caption = new QLabel(qt(tile_.title), this);
    caption->setObjectName("digestTileTitle");
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(captionFont);
    setTextColor(caption, tint);
    heading->addWidget(caption, 1);
    column->addLayout(heading);
    column->addSpacing(4);
    // Spare height goes between the caption and the value, so the value and detail stay at the
    // bottom of a tile that is stretched.
    column->addStretch(1);

    value_ = new Value(qt(tile_.value), DashboardColors::text(theme), this);
    column->addWidget(value_);
    QString spoken = qt(tile_.title) + ", " + qt(tile_.value);
    // Without a detail this line is left out completely, the trend arrow included, and the spoken
    // text ends with the value.
    if (tile_.detail) {
        auto* detail = new QHBoxLayout();
        detail->setSpacing(4);
        const QFont detailFont = textFont(font(), TextStyle::callout);
        const QColor secondary = DashboardColors::secondary(theme);
        if (!arrow_.empty()) {
            auto* arrow = new QLabel(this);
            arrow->setObjectName("digestTileArrow");
            const int arrowSide = QFontMetrics(detailFont).height() - 4;
            arrow->setPixmap(SymbolIcon::tinted(arrow_, arrowSide, devicePixelRatioF(), secondary));
            detail->addWidget(arrow);
        }
        auto* line = new LineLimitedLabel(1, this);
        line->setObjectName("digestTileDetail");
        line->setFont(detailFont);
        setTextColor(line, secondary);
        line->setText(qt(*tile_.detail));
        detail->addWidget(line, 1);
        column->addLayout(detail);
        spoken += ", " + qt(*tile_.detail);
    }
    setAccessibleName(spoken);
}

// The scale is measured anew from the current width, so it is meaningful only once the tile has
// been laid out.
double DigestTile::valueScale() const { return value_->scale(); }

void DigestTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardSurface::paint(painter, QRectF(rect()), theme_);
}

} // namespace mirvak
