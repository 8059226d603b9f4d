/*
 * Turns a theme (a selection, a scheme and a contrast flag) into colours, and reads a theme back
 * out of a palette. The fixed values sit as light/dark pairs in `facts`, `palette` and `named`,
 * and `color` picks the half for the scheme and raises its contrast. `apply` writes the accent
 * into a palette's highlight and link roles, and `windowPalette` builds the greys first and then
 * calls it. `shownBy` goes the other way: it works out every candidate's accent again and compares
 * it with the highlight, so a change to an accent or to `color` changes what it recognises.
 */
#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QPalette>

namespace mirvak {

namespace {

// Both halves are 0xRRGGBB without alpha, the layout `color` takes apart.
struct Pair {
    std::uint32_t light;
    std::uint32_t dark;
};

// The views point at string literals, so `rawValue` and `label` can return them from a temporary
// row.
struct SelectionFacts {
    std::string_view raw;
    std::string_view label;
    int paletteOffset;
    Pair accent;
};

SelectionFacts facts(Theme::Selection selection) {
    switch (selection) {
    case Theme::Selection::defaultTheme:
        return {"default", "Default", 0, {0x873A00, 0xFFC078}};
    case Theme::Selection::graphite:
        return {"graphite", "Graphite", 6, {0x3A414A, 0xD4D9E2}};
    case Theme::Selection::ocean:
        return {"ocean", "Ocean", 4, {0x075185, 0x79C8FF}};
    case Theme::Selection::forest:
        return {"forest", "Forest", 5, {0x21613B, 0x88DBA2}};
    case Theme::Selection::sunset:
        return {"sunset", "Sunset", 2, {0x813C58, 0xFFB4D0}};
    case Theme::Selection::highContrast:
        return {"highContrast", "High Contrast", 0, {0x003E73, 0xB4E1FF}};
    }
    // Reached only by a value that is none of the enumerators; it repeats the default theme's row.
    return {"default", "Default", 0, {0x873A00, 0xFFC078}};
}

// The eight entries match the modulus in `paletteColor`: a table of another length needs both
// changed.
constexpr Pair palette[8] = {
    {0x075185, 0x79C8FF}, {0x623A93, 0xCFB3FF}, {0x813C58, 0xFFB4D0}, {0x794100, 0xFFD080},
    {0x005D63, 0x7ED8DC}, {0x21613B, 0x88DBA2}, {0x383E8C, 0xB7BFFF}, {0x784128, 0xEDBC98},
};

} // namespace

std::string_view Theme::rawValue(Selection selection) { return facts(selection).raw; }
std::string_view Theme::label(Selection selection) { return facts(selection).label; }
int Theme::paletteOffset(Selection selection) { return facts(selection).paletteOffset; }

std::optional<Theme::Selection> Theme::parse(std::string_view rawValue) {
    for (Selection selection : selections) {
        if (facts(selection).raw == rawValue) {
            return selection;
        }
    }
    return std::nullopt;
}

Theme::Selection Theme::selectionOrDefault(const std::optional<std::string>& stored) {
    if (!stored) {
        return Selection::defaultTheme;
    }
    // An unknown stored string falls back just like a missing one: "Ocean" differs in case from
    // "ocean" and gives the default theme.
    return parse(*stored).value_or(Selection::defaultTheme);
}

bool Theme::contrastRaised() const { return selection == Selection::highContrast || increasedContrast; }

Theme::Rgb Theme::color(std::uint32_t light, std::uint32_t dark) const {
    const std::uint32_t value = scheme == Scheme::dark ? dark : light;
    // `shift` selects the byte: 16 for red, 8 for green, 0 for blue.
    auto component = [&](int shift) {
        double c = static_cast<double>((value >> shift) & 0xFF) / 255.0;
        if (contrastRaised()) {
            // Both formulas stay within 0...1. Dark 0x78 is 0.471 and rises to 0.603, while 0xFF
            // stays at 1; light 0x87 is 0.529 and falls to 0.397.
            c = scheme == Scheme::dark ? c + (1.0 - c) * 0.25 : c * 0.75;
        }
        return c;
    };
    return {component(16), component(8), component(0)};
}

Theme::Rgb Theme::accent() const {
    const Pair pair = facts(selection).accent;
    return color(pair.light, pair.dark);
}

double Theme::accentTintOpacity() const { return contrastRaised() ? 0.08 : 0.10; }
double Theme::accentWashOpacity() const { return contrastRaised() ? 0.04 : 0.06; }

Theme::Rgb Theme::paletteColor(std::int64_t index) const {
    std::int64_t entry = (paletteOffset(selection) + index) % 8;
    // The remainder takes the sign of the dividend in C++: offset 6 with index -7 gives -1, which
    // becomes entry 7, while index 3 gives 9 and so entry 1.
    if (entry < 0) {
        entry += 8;
    }
    return color(palette[entry].light, palette[entry].dark);
}

Theme::Rgb Theme::named(Named name) const {
    switch (name) {
    case Named::green:
        return color(0x34C759, 0x30D158);
    case Named::blue:
        return color(0x007AFF, 0x0A84FF);
    case Named::purple:
        return color(0xAF52DE, 0xBF5AF2);
    case Named::gray:
        return color(0x8E8E93, 0x98989D);
    }
    // A value outside the enumerators is drawn as gray.
    return color(0x8E8E93, 0x98989D);
}

QColor Theme::toQColor(const Rgb& rgb, double opacity) {
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue),
                            static_cast<float>(opacity));
}

void Theme::apply(QPalette& target) const {
    const QColor accentColor = toQColor(accent());
    // The disabled group is left alone, so it keeps whatever highlight and link colours `target`
    // already had.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        target.setColor(group, QPalette::Highlight, accentColor);
        target.setColor(group, QPalette::Link, accentColor);
        // The accents are light in the dark scheme and deep in the light one, so selected text
        // takes the opposite extreme.
        target.setColor(group, QPalette::HighlightedText,
                        scheme == Scheme::dark ? QColor(Qt::black) : QColor(Qt::white));
    }
}

QPalette Theme::windowPalette() const {
    QPalette result;
    if (scheme == Scheme::dark) {
        const QColor window(0x2B, 0x2B, 0x2D);
        const QColor base(0x1E, 0x1E, 0x20);
        const QColor text(0xEC, 0xEC, 0xEE);
        const QColor button(0x3A, 0x3A, 0x3D);
        // The constructor's order is window text, button, light, dark, mid, text, bright text,
        // base, window.
        result = QPalette(text, button, button.lighter(130), button.darker(150), button.darker(120), text, text,
                          base, window);
        result.setColor(QPalette::AlternateBase, window);
        result.setColor(QPalette::ToolTipBase, base);
        result.setColor(QPalette::ToolTipText, text);
        // The hint colour is secondary text too: 4.5 : 1 or more as drawn
        // (a caption's smoothed strokes reach about four fifths of it) on
        // the window, fields, buttons, cards and the accent's tints.
        result.setColor(QPalette::PlaceholderText, QColor(0xC8, 0xC8, 0xCC));
        // Naming the group limits the grey to disabled widgets; `setColor` without a group writes
        // to all groups.
        result.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x84));
        result.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x84));
        result.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x84));
    } else {
        const QColor window(0xF4, 0xF4, 0xF5);
        const QColor text(0x1C, 0x1C, 0x1E);
        const QColor button(0xFA, 0xFA, 0xFB);
        result = QPalette(text, button, Qt::white, button.darker(130), button.darker(115), text, text, Qt::white,
                          window);
        result.setColor(QPalette::AlternateBase, window);
        // The hint colour is secondary text too: 4.5 : 1 or more as drawn
        // (a caption's smoothed strokes reach about four fifths of it) on
        // the window, fields, buttons, cards and the accent's tints.
        result.setColor(QPalette::PlaceholderText, QColor(0x44, 0x44, 0x48));
        // The colour-role constructor gives the disabled group the normal
        // text colours: without these, disabled menu items and buttons
        // would look enabled.
        result.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA0, 0xA0, 0xA5));
        result.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA0, 0xA0, 0xA5));
        result.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xA0, 0xA0, 0xA5));
    }
    // Comes last because the assignments above replace the whole palette and would discard the
    // accent.
    apply(result);
    return result;
}

Theme Theme::shownBy(const QPalette& palette) {
    Theme shown;
    // The window greys lie far from the threshold: lightness 44 in the dark palette, 244 in the
    // light one.
    shown.scheme = palette.color(QPalette::Window).lightness() < 128 ? Scheme::dark : Scheme::light;
    // Read from the active group, one of the two `apply` fills.
    const QRgb accent = palette.color(QPalette::Active, QPalette::Highlight).rgb();
    // Unraised candidates come first, so High Contrast, whose accent is the same with either flag,
    // is found with `increasedContrast` false. The first match wins: two selections sharing an
    // accent in one scheme could not be told apart.
    for (const bool raised : {false, true}) {
        for (const Selection selection : selections) {
            const Theme candidate{selection, shown.scheme, raised};
            // Compared at 8 bits a channel, after the same conversion `apply` uses, so that
            // unrounded components still match.
            if (toQColor(candidate.accent()).rgb() == accent) {
                return candidate;
            }
        }
    }
    return shown;
}

} // namespace mirvak
