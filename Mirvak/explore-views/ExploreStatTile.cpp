/*
 * Shows one statistic as a column of title row, value line and optional detail, and can be
 * refilled in place. The constructor builds the parts that are there for the tile's whole life and
 * then calls setFigures, which every later refresh uses too. That method creates or deletes the
 * symbol and detail labels as they come and go, and compares with the remembered symbol name and
 * tint to skip needless work. The value line picks its font size at paint time from valueScale, so
 * a resize needs no other step.
 */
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
    explicit ValueLine(QWidget* parent) : QWidget(parent) {
        setObjectName("exploreStatValue");
        setFont(textFont(font(), TextStyle::title2, QFont::DemiBold));
        // The natural width is ignored by the enclosing layout, so a long value takes the width
        // the tile has and shrinks in paintEvent instead of widening the tile.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
    void setText(const QString& text) {
        if (text == text_) {
            return;
        }
        text_ = text;
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont shown = font();
        // A value 200 points wide in a 150-point line is drawn at 0.75. In a 100-point line the
        // factor stops at 0.7, the text is still about 140 wide, and elidedText below cuts it.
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
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(4);

    titleRow_ = new QHBoxLayout;
    titleRow_->setSpacing(4);
    column_->addLayout(titleRow_);
    title_ = new ElidedLabel(QString(), this);
    title_->setObjectName("exploreStatTitle");
    title_->setFont(textFont(font(), TextStyle::caption, QFont::DemiBold));
    titleRow_->addWidget(title_, 1, Qt::AlignVCenter);

    value_ = new ValueLine(this);
    column_->addWidget(value_);
    column_->addStretch(1);
    // Must stay last: it fills the title and value made above and inserts into their layouts.
    setFigures(title, value, detail, symbol, tint);
}

void ExploreStatTile::setFigures(const std::string& title, const std::string& value,
                                 const std::optional<std::string>& detail, const std::optional<std::string>& symbol,
                                 const QColor& tint) {
    // No tint is remembered before the first call, so that call always colours the title.
    const bool retinted = !tint_ || *tint_ != tint;
    // A tile without a symbol shows its title alone.
    if (!symbol) {
        // Deleting the label also takes it out of the title row. The pointer is cleared so that a
        // later call with a symbol makes a new label.
        delete symbol_;
        symbol_ = nullptr;
    } else if (!symbol_ || symbol != symbolName_ || retinted) {
        if (!symbol_) {
            symbol_ = new QLabel(this);
            titleRow_->insertWidget(0, symbol_, 0, Qt::AlignVCenter);
        }
        const int side = QFontMetrics(title_->font()).height();
        symbol_->setPixmap(SymbolIcon::tinted(*symbol, side, devicePixelRatioF(), tint));
    }
    symbolName_ = symbol;
    title_->setText(QString::fromStdString(title));
    if (retinted) {
        setTextColor(title_, tint);
    }
    // Remembered only after the symbol and the title have been compared with the old tint.
    tint_ = tint;
    // The cast holds because value_ is only ever given a ValueLine, in the constructor; the header
    // sees a plain QWidget since the type is local to this source.
    static_cast<ValueLine*>(value_)->setText(QString::fromStdString(value));
    if (!detail) {
        delete detail_;
        detail_ = nullptr;
    } else {
        if (!detail_) {
            detail_ = new LineLimitedLabel(2, this);
            detail_->setObjectName("exploreStatDetail");
            detail_->setFont(textFont(font(), TextStyle::caption));
            detail_->setTextRole(QPalette::PlaceholderText);
            // Under the value, above the closing stretch.
            column_->insertWidget(column_->indexOf(value_) + 1, detail_);
        }
        detail_->setText(QString::fromStdString(*detail));
    }

    QString spoken = QString::fromStdString(title) + ", " + QString::fromStdString(value);
    if (detail) {
        spoken += ", " + QString::fromStdString(*detail);
    }
    if (spoken != accessibleName()) {
        setAccessibleName(spoken);
    }
}

double ExploreStatTile::valueScale(const QString& text, const QFont& font, double width) {
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // Empty text has no width and returns here, before the division below.
    if (natural <= width || natural <= 0) {
        return 1;
    }
    return std::max(leastValueScale, width / natural);
}

void ExploreStatTile::paintEvent(QPaintEvent*) {
    ExploreCard::paintSurface(*this, corner, 0);
}

} // namespace mirvak
