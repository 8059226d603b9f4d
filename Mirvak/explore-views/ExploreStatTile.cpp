#include "Mirvak/explore-views/ExploreStatTile.h"

#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

constexpr int padding = 12;
constexpr double corner = 10;

// The value: one line that shrinks to fit its width before it is cut.
class ValueLine : public QWidget {
public:
    ValueLine(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName("exploreStatValue");
        setFont(textFont(font(), TextStyle::title2, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont shown = font();
        const double scale = ExploreStatTile::valueScale(text_, shown, width());
        if (scale < 1) {
            shown = scaledFont(font(), scale, static_cast<QFont::Weight>(font().weight()));
        }
        painter.setFont(shown);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString fitted = QFontMetricsF(shown).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, fitted);
    }

private:
    QString text_;
};

} // namespace

ExploreStatTile::ExploreStatTile(const std::string& title, const std::string& value,
                                 const std::optional<std::string>& detail, const std::optional<std::string>& symbol,
                                 const QColor& tint, QWidget* parent)
    : QWidget(parent) {
    setObjectName("exploreStatTile");
    setMinimumHeight(leastHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(4);

    auto* label = new QHBoxLayout;
    label->setSpacing(4);
    column->addLayout(label);
    const QFont caption = textFont(font(), TextStyle::caption, QFont::DemiBold);
    // A tile without a symbol shows its title alone.
    if (symbol) {
        symbol_ = new QLabel(this);
        const int side = QFontMetrics(caption).height();
        symbol_->setPixmap(SymbolIcon::tinted(*symbol, side, devicePixelRatioF(), tint));
        label->addWidget(symbol_, 0, Qt::AlignVCenter);
    }
    title_ = new ElidedLabel(QString::fromStdString(title), this);
    title_->setObjectName("exploreStatTitle");
    title_->setFont(caption);
    setTextColor(title_, tint);
    label->addWidget(title_, 1, Qt::AlignVCenter);

    value_ = new ValueLine(QString::fromStdString(value), this);
    column->addWidget(value_);
    if (detail) {
        detail_ = new LineLimitedLabel(2, this);
        detail_->setObjectName("exploreStatDetail");
        detail_->setFont(textFont(font(), TextStyle::caption));
        detail_->setTextRole(QPalette::PlaceholderText);
        detail_->setText(QString::fromStdString(*detail));
        column->addWidget(detail_);
    }
    column->addStretch(1);

    QString spoken = QString::fromStdString(title) + ", " + QString::fromStdString(value);
    if (detail) {
        spoken += ", " + QString::fromStdString(*detail);
    }
    setAccessibleName(spoken);
}

double ExploreStatTile::valueScale(const QString& text, const QFont& font, double width) {
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0) {
        return 1;
    }
    return std::max(leastValueScale, width / natural);
}

void ExploreStatTile::paintEvent(QPaintEvent*) {
    ExploreCard::paintSurface(*this, corner, 0);
}

} // namespace mirvak
