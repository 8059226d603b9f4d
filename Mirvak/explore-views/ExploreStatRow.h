#pragma once

#include <QWidget>

#include <vector>

namespace mirvak {

// Statistic tiles side by side, top-aligned and sharing the width, 10
// points apart, when the row is at least 640 points wide; narrower, a grid
// of two equal columns filled row by row, 10 points between columns and
// between rows. A row is as high as its tallest tile at its width.
class ExploreStatRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 640;
    static constexpr int spacing = 10;

    explicit ExploreStatRow(std::vector<QWidget*> tiles, QWidget* parent = nullptr);

    const std::vector<QWidget*>& tiles() const { return tiles_; }
    // How many columns `count` tiles take at `width`.
    static int columns(int width, int count);

private:
    std::vector<QWidget*> tiles_;
};

} // namespace mirvak
