/*
 * Builds the loading placeholder from two shape functions, one for tiles and one for the card.
 * Each Surface hands its function to a SkeletonShimmer and paints the card background behind it.
 * The constructor arranges four tile surfaces in a grid and puts the card surface below.
 */
#include "Mirvak/insights/DigestSkeleton.h"

#include "Mirvak/insights/WeeklyDigestRules.h"
#include "Mirvak/ui/CardSurface.h"
#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonParagraph.h"
#include "Mirvak/ui/SkeletonShimmer.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// One text serves each shimmer and the skeleton as a whole, so they are announced alike.
const QString label = QStringLiteral("Preparing digest");

// A shimmering placeholder on the card surface.
class Surface : public QWidget {
public:
    Surface(const SkeletonShimmer::Content& content, const Theme& theme, QWidget* parent)
        : QWidget(parent), theme_(theme) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SkeletonShimmer(label, content, this));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        CardSurface::paint(painter, QRectF(rect()), theme_);
    }

private:
    Theme theme_;
};

// The insets of 14 px and the minimum height of 112 px equal those of DigestTile, so the layout
// shifts little when real tiles take over. The stretch pushes the two lower blocks to the bottom,
// where the tile has its value and detail.
QWidget* tileShapes(QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(new SkeletonBlock(90, 11, 4, content), 0, Qt::AlignLeft);
    column->addSpacing(4);
    column->addStretch(1);
    column->addWidget(new SkeletonBlock(72, 24, 6, content), 0, Qt::AlignLeft);
    column->addWidget(new SkeletonBlock(120, 10, 4, content), 0, Qt::AlignLeft);
    content->setMinimumHeight(112);
    return content;
}

QWidget* cardShapes(QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(new SkeletonBlock(160, 13, 4, content), 0, Qt::AlignLeft);
    column->addWidget(new SkeletonParagraph({1.0, 0.9, 0.95, 0.55}, 10, content));
    return content;
}

} // namespace

DigestSkeleton::DigestSkeleton(bool wide, const Theme& theme, QWidget* parent) : QWidget(parent), wide_(wide) {
    setObjectName("digestSkeleton");
    setAccessibleName(label);
    // The placeholder takes no clicks or hovering, nor do its children.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const int columns = WeeklyDigestRules::tileColumns(wide);
    for (int index = 0; index < 4; ++index) {
        auto* tile = new Surface(tileShapes, theme, this);
        tile->setObjectName("digestSkeletonTile");
        tiles_.push_back(tile);
        // The tiles fill the grid row by row. With 2 columns, index 3 lands in row 1, column 1;
        // with 4 columns all stay in row 0. The column count must be at least 1 for this division.
        grid->addWidget(tile, index / columns, index % columns);
    }
    for (int at = 0; at < columns; ++at) {
        // Equal stretch shares out the width evenly, whatever the blocks inside ask for.
        grid->setColumnStretch(at, 1);
        grid->setColumnMinimumWidth(at, 10);
    }
    column->addLayout(grid);
    card_ = new Surface(cardShapes, theme, this);
    card_->setObjectName("digestSkeletonCard");
    column->addWidget(card_);
}

} // namespace mirvak
