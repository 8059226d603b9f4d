#pragma once

#include <QWidget>

#include <optional>

namespace mirvak {

// A rounded placeholder shape in the current foreground colour (the
// window-text role of its palette, which a surrounding shimmer sets).
// Without a width it fills the width offered to it.
class SkeletonBlock : public QWidget {
    Q_OBJECT

public:
    SkeletonBlock(std::optional<double> width, double height, double cornerRadius, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The one way every placeholder shape is drawn.
    static void paintShape(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& brush);

    // Draws this placeholder's shapes with `brush` (in this widget's
    // coordinates); the shimmer's highlight draws them a second time.
    void paintShapes(QPainter& painter, const QBrush& brush) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> width_;
    double height_;
    double cornerRadius_;
};

} // namespace mirvak
