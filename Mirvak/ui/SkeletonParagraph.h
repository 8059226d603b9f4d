#pragma once

#include <QWidget>

#include <vector>

namespace mirvak {

// Placeholder lines of text, 8 points apart: line i is `lineHeight` high
// and `widths[i]` of the width offered, with corners of radius 4, in the
// current foreground colour. No widths draw nothing.
class SkeletonParagraph : public QWidget {
    Q_OBJECT

public:
    static constexpr double lineSpacing = 8;

    SkeletonParagraph(std::vector<double> widths, double lineHeight, QWidget* parent = nullptr);

    const std::vector<double>& widths() const { return widths_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The rectangle of line `index` in a paragraph `width` wide.
    QRectF lineRect(std::size_t index, double width) const;

    // Draws this placeholder's shapes with `brush` (in this widget's
    // coordinates); the shimmer's highlight draws them a second time.
    void paintShapes(QPainter& painter, const QBrush& brush) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> widths_;
    double lineHeight_;
};

} // namespace mirvak
