/*
 * Builds a card as one vertical column and paints the surface behind it. The constructor fixes the
 * column once: an optional header, the content, then a stretch that takes up spare height.
 * paintEvent hands the card to the static paintSurface, which other widgets can call for the same
 * look with their own corner and border.
 */
#include "Mirvak/explore-views/ExploreCard.h"

#include "Mirvak/ui/TextStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr double borderWidth = 0.5;
// The separator: the text colour, faint.
constexpr double separatorOpacity = 0.16;
// Multiplied with separatorOpacity, so the border is drawn at 0.16 × 0.6 = 0.096 of the text
// colour.
constexpr double borderOpacity = 0.6;

} // namespace

ExploreCard::ExploreCard(const std::optional<std::string>& title, const std::optional<std::string>& subtitle,
                         QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName("exploreCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);
    if (title) {
        auto* header = new QVBoxLayout;
        header->setSpacing(2);
        title_ = new QLabel(QString::fromStdString(*title), this);
        title_->setObjectName("exploreCardTitle");
        // Plain text keeps a title that holds characters such as < or & from being read as markup.
        title_->setTextFormat(Qt::PlainText);
        title_->setWordWrap(true);
        title_->setFont(textFont(font(), TextStyle::headline));
        header->addWidget(title_);
        if (subtitle) {
            subtitle_ = new QLabel(QString::fromStdString(*subtitle), this);
            subtitle_->setObjectName("exploreCardSubtitle");
            subtitle_->setTextFormat(Qt::PlainText);
            subtitle_->setWordWrap(true);
            subtitle_->setFont(textFont(font(), TextStyle::subheadline));
            setTextColor(subtitle_, ColorRole::secondaryText);
            header->addWidget(subtitle_);
        }
        column->addLayout(header);
    }
    if (content_) {
        content_->setParent(this);
        column->addWidget(content_);
    }
    column->addStretch(1);
}

// The pen is centred on the path, so the rectangle is drawn in by half the border: 0.25 for a
// border of 0.5. With a border of 0 the fill reaches the widget's edges and nothing is stroked.
void ExploreCard::paintSurface(QWidget& widget, double corner, double border) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the shape.
    const QRectF shape = QRectF(widget.rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(shape, corner, corner);
    painter.fillPath(path, widget.palette().color(QPalette::Base));
    if (border > 0) {
        painter.setPen(
            QPen(roleColor(widget.palette(), ColorRole::primaryText, separatorOpacity * borderOpacity), border));
        painter.drawPath(path);
    }
}

void ExploreCard::paintEvent(QPaintEvent*) {
    paintSurface(*this, corner, borderWidth);
}

} // namespace mirvak
