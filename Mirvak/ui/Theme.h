#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QPalette;
class QColor;

namespace mirvak {

// A window's colour theme: the user's choice, the light or dark appearance
// the window shows and whether the desktop asks for more contrast. Every
// colour a view draws with comes from here, so that fixed colours follow
// the appearance and the contrast too.
struct Theme {
    enum class Selection { defaultTheme, graphite, ocean, forest, sunset, highContrast };
    enum class Scheme { light, dark };

    // One colour with components in 0...1, not rounded to 8 bits.
    struct Rgb {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const Rgb&) const = default;
    };

    Selection selection = Selection::defaultTheme;
    Scheme scheme = Scheme::light;
    bool increasedContrast = false;

    bool operator==(const Theme&) const = default;

    // The six selections in the order every list shows them.
    static constexpr Selection selections[] = {Selection::defaultTheme, Selection::graphite, Selection::ocean,
                                               Selection::forest,       Selection::sunset,   Selection::highContrast};
    static std::string_view rawValue(Selection selection);
    static std::string_view label(Selection selection);
    static int paletteOffset(Selection selection);
    // Exactly one of the six raw values (case-sensitive); nothing otherwise.
    static std::optional<Selection> parse(std::string_view rawValue);
    // The stored setting's reading: anything but a raw value is the default.
    static Selection selectionOrDefault(const std::optional<std::string>& stored);

    // The High Contrast theme or the desktop's setting.
    bool contrastRaised() const;
    // The pair's value for the scheme, moved a quarter of the way to white
    // (dark) or scaled by 0.75 (light) when contrast is raised.
    Rgb color(std::uint32_t light, std::uint32_t dark) const;
    Rgb accent() const;
    double accentTintOpacity() const; // 0.08 raised, else 0.10
    double accentWashOpacity() const; // 0.04 raised, else 0.06
    // Palette entry (offset + index) mod 8, never negative.
    Rgb paletteColor(std::int64_t index) const;
    // The desktop's standard named colours that mark fixed things (one
    // per meeting application), one light/dark pair each.
    enum class Named { green,
                       blue,
                       purple,
                       gray };
    Rgb named(Named name) const;

    static QColor toQColor(const Rgb& rgb, double opacity = 1.0);
    // Installs the accent where Qt's widgets take it: the highlight and link
    // roles (Qt has no accent role of its own).
    void apply(QPalette& palette) const;
    // A whole window palette for the scheme (light or dark greys) with the
    // accent applied.
    QPalette windowPalette() const;
    // The theme `palette` shows: its scheme from the window colour, the
    // selection and raised contrast from the accent in its highlight (the
    // default selection where the accent is none of the themes'). High
    // Contrast, raised by itself, reads as not raised by the desktop.
    static Theme shownBy(const QPalette& palette);
};

} // namespace mirvak
