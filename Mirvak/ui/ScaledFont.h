#pragma once

#include <QFont>

namespace mirvak {

// `font` at `factor` times its point size, in `weight`: the sizes of
// titles, captions and callouts are all relative to the widget's font.
inline QFont scaledFont(QFont font, double factor, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace mirvak
