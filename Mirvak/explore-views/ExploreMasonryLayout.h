#pragma once

#include <QLayout>
#include <QRect>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace mirvak {

// Cards of unequal height in equal-width columns, each card going into the
// column that is shortest so far (the leftmost of equals), so columns stay
// level without rows. Columns are narrower than `minimumColumnWidth` only
// when one column is all that fits; `spacing` lies between columns and
// between the cards of a column. A card is as wide as its column and as
// high as it wants at that width. The rules are the static functions,
// which need no widgets. A pass sets the geometry only of the cards whose
// rectangle changed, and `setWidgets` reorders the cards without making
// their layout items again, so that the items' remembered sizes survive a
// new order.
class ExploreMasonryLayout : public QLayout {
public:
    // The width a pass takes when none is proposed (or the proposal is not
    // a finite number).
    static constexpr double unspecifiedWidth = 900;

    struct Columns {
        int count = 1;
        double width = 0;
        bool operator==(const Columns&) const = default;
    };
    // A card's height at a column width.
    using Measure = std::function<double(double columnWidth)>;

    ExploreMasonryLayout(double minimumColumnWidth, double spacing, QWidget* parent = nullptr);
    ~ExploreMasonryLayout() override;

    // (W + s) / (m + s) columns, truncated and at least 1 (1 when that is no
    // finite number), each (W − s × (count − 1)) / count wide.
    static Columns columns(double width, double minimumColumnWidth, double spacing);
    // One frame per card, in card order, for width W.
    static std::vector<QRectF> frames(const std::vector<Measure>& cards, double width, double minimumColumnWidth,
                                      double spacing);
    // The proposal, or 900 when it is none or not finite.
    static double passWidth(std::optional<double> proposed);
    // The pass's width by the largest bottom edge (the gap under a column's
    // last card not counted); 0 high without cards.
    static QSizeF sizeThatFits(const std::vector<Measure>& cards, std::optional<double> proposed,
                               double minimumColumnWidth, double spacing);

    double minimumColumnWidth() const { return minimumColumnWidth_; }
    double masonrySpacing() const { return spacing_; }

    // The cards, in this order: the items of widgets already here are kept
    // (with what they remember), the others made; items of widgets left
    // out are deleted. The widgets are neither shown nor hidden.
    void setWidgets(const std::vector<QWidget*>& widgets);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<Measure> measures() const;

    double minimumColumnWidth_;
    double spacing_;
    QList<QLayoutItem*> items_;
    // The rectangle each item was last given, in item order.
    std::vector<QRect> placed_;
};

} // namespace mirvak
