#pragma once

#include "Mirvak/ui/SkeletonShimmer.h"

namespace mirvak {

// A shimmering placeholder for a list: `count` rows, each a 28-point square
// beside a line of varying length and a short second line. Assistive
// technology reads it as `label`; a count of 0 leaves only the label.
class SkeletonListRows : public SkeletonShimmer {
    Q_OBJECT

public:
    SkeletonListRows(int count, const QString& label, QWidget* parent = nullptr);

    int count() const { return count_; }
    // The first line's width, as a fraction of the row's text column, of
    // row `row` (the widths repeat every six rows).
    static double lineWidth(int row);

private:
    int count_;
};

} // namespace mirvak
