#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <functional>

namespace mirvak {

enum class ColorRole; // TextStyle.h

// A colour worked out anew from the palette around a widget whenever the
// colours change: a text role, one of the palette's own colours, or any
// rule over the palette (and the theme it shows, `Theme::shownBy`).
class ThemedColor {
public:
    using Rule = std::function<QColor(const QPalette& surrounding)>;

    ThemedColor(ColorRole role, double opacity = 1.0);
    ThemedColor(QPalette::ColorRole role);
    ThemedColor(Rule rule);

    // Entry `index` of the theme's palette (Theme::paletteColor) in the
    // theme and scheme the palette shows.
    static ThemedColor paletteEntry(std::int64_t index);

    QColor of(const QPalette& surrounding) const;

private:
    Rule rule_;
};

} // namespace mirvak
