#pragma once

#include "Mirvak/ui/Theme.h"

#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;

namespace mirvak {

// How one wallpaper is drawn: layers painted in order, the first at the
// back. Colours are 24-bit sRGB values (0xRRGGBB) at full opacity.
struct WallpaperStyle {
    struct Stop {
        std::uint32_t rgb = 0;
        double location = 0;
        bool operator==(const Stop&) const = default;
    };

    struct Layer {
        enum class Kind { fill,
                          linear,
                          glow };
        Kind kind = Kind::fill;
        // fill and glow: the colour.
        std::uint32_t rgb = 0;
        // linear: the stops and the direction (0 up, 90 right, 180 down).
        std::vector<Stop> stops;
        double degrees = 0;
        // glow: the centre in unit coordinates of the canvas, the radius as
        // fractions of its width and height, and where (as a fraction of the
        // radius) the colour has faded to nothing.
        QPointF center;
        QSizeF radius;
        double fade = 1;

        static Layer fill(std::uint32_t rgb);
        static Layer linear(std::vector<Stop> stops, double degrees);
        static Layer glow(std::uint32_t rgb, QPointF center, QSizeF radius, double fade);
    };

    std::vector<Layer> layers;
};

// The decorative pictures that can lie behind the main window, "None"
// first. The declaration order is the order of every list and of the
// swatches in the Appearance pane.
class AppWallpaper {
public:
    enum class Choice {
        none,
        graphite,
        afterglow,
        horizon,
        kindOfBlue,
        funkyFresh,
        jazzClub,
        clementine,
        lagoon,
        jade,
        moodIndigo,
        raspberryBeret,
        pog,
        twilight,
        peachFizz,
        dustyRose,
        lavenderSea,
        sherbet,
        mintRose,
        sage,
        plumTeal,
        coral,
    };

    static constexpr Choice allCases[] = {
        Choice::none,
        Choice::graphite,
        Choice::afterglow,
        Choice::horizon,
        Choice::kindOfBlue,
        Choice::funkyFresh,
        Choice::jazzClub,
        Choice::clementine,
        Choice::lagoon,
        Choice::jade,
        Choice::moodIndigo,
        Choice::raspberryBeret,
        Choice::pog,
        Choice::twilight,
        Choice::peachFizz,
        Choice::dustyRose,
        Choice::lavenderSea,
        Choice::sherbet,
        Choice::mintRose,
        Choice::sage,
        Choice::plumTeal,
        Choice::coral,
    };

    // The stored name of the choice (its case name, "kindOfBlue").
    static std::string_view rawValue(Choice choice);
    // Exactly one raw value (case-sensitive); nothing otherwise.
    static std::optional<Choice> fromRawValue(std::string_view raw);
    // What the user sees ("Kind of Blue").
    static std::string_view title(Choice choice);

    // The layers for the light or dark appearance; nothing for `none`.
    // Built afresh on every call: the tables are constant and small.
    static std::optional<WallpaperStyle> style(Choice choice, Theme::Scheme scheme);

    // Whether a wallpaper may show at all: never while the theme raises the
    // contrast (its own High Contrast selection or its increased-contrast
    // flag) or the desktop asks for high contrast. Contrast wins over
    // decoration.
    static bool isAllowed(const Theme& theme, bool desktopIncreasedContrast);

    // Paints `style` over the rectangle (0, 0, size); an empty size paints
    // nothing. The painter's state is left as it was.
    static void draw(QPainter& painter, const WallpaperStyle& style, const QSizeF& size);
};

} // namespace mirvak
