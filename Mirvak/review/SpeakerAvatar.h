#pragma once

#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QRectF>

#include <string>
#include <string_view>

class QPainter;

namespace mirvak {

// The round badge with a speaker's initials that opens each run of one
// speaker's passages. Its colour comes from the speaker's key, not from the
// row, so a speaker keeps it in every row and every meeting; the theme
// rotates the palette and the appearance picks the light or dark value.
struct SpeakerAvatar {
    // The palette entry of `key` (of eight), rotated by the theme, in the
    // theme's scheme.
    static Theme::Rgb color(const Theme& theme, std::string_view key);
    // One or two capitals, "?" when the name has no usable word.
    static std::string initials(std::string_view name);

    // Paints the badge into `box` (a square): a disc of the control
    // background, the speaker colour at 16 % over it, a 0.5-px ring at
    // 35 % and the initials, semibold at 0.42 × the size, shrunk to at most
    // 60 % of that to stay on one line.
    static void paint(QPainter& painter, const QRectF& box, const Theme& theme, std::string_view name,
                      std::string_view key, const QColor& controlBackground);
};

} // namespace mirvak
