/*
 * Pins the colours that Theme works out from a selection, a scheme and the desktop's contrast
 * setting. Accents and rotating palette colours are turned into #RRGGBB text by one helper and
 * compared with fixed figures, while a separate check reads the unrounded components. The
 * remaining tests are round trips: a selection through its raw value, and a whole theme through
 * the window palette it produces. Nothing here needs a running application or shares state, so the
 * tests can run in any order.
 */
#include "Mirvak/ui/Theme.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace mirvak {
namespace {

using Selection = Theme::Selection;
using Scheme = Theme::Scheme;

// The colour as 8-bit components rounded half up, for comparison with the
// figures the themes are specified by.
std::string hex(const Theme::Rgb& rgb) {
    // Adding 0.5 before floor rounds half up: a component of 207.75 / 255 gives floor(208.25) =
    // 208, printed as D0.
    auto byte = [](double c) { return static_cast<int>(std::floor(c * 255.0 + 0.5)); };
    // Exactly room for '#', six digits and the terminating null. Components must lie in 0 to 1,
    // since 256 would print as three digits and snprintf would cut the text short.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(rgb.red), byte(rgb.green), byte(rgb.blue));
    return text;
}

// Columns: name, selection, scheme, desktop contrast, accent, tint and wash
// opacities.
struct AccentCase {
    const char* name;
    Selection selection;
    Scheme scheme;
    // The desktop's setting alone. High Contrast rows leave it false and still expect the raised
    // figures.
    bool increasedContrast;
    const char* accent;
    double tint;
    double wash;
};

class ThemeAccentTest : public testing::TestWithParam<AccentCase> {};

TEST_P(ThemeAccentTest, Accent) {
    const AccentCase& c = GetParam();
    const Theme theme{c.selection, c.scheme, c.increasedContrast};
    EXPECT_EQ(hex(theme.accent()), c.accent);
    EXPECT_DOUBLE_EQ(theme.accentTintOpacity(), c.tint);
    EXPECT_DOUBLE_EQ(theme.accentWashOpacity(), c.wash);
}

// Raised contrast lowers the opacities from 0.10 and 0.06 to 0.08 and 0.04 as it changes the
// accent. The last argument names each test after its row, so row names must be unique and hold
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Figures, ThemeAccentTest,
    testing::Values(AccentCase{"defaultLight", Selection::defaultTheme, Scheme::light, false, "#873A00", 0.10, 0.06},
                    AccentCase{"defaultDark", Selection::defaultTheme, Scheme::dark, false, "#FFC078", 0.10, 0.06},
                    AccentCase{"oceanLight", Selection::ocean, Scheme::light, false, "#075185", 0.10, 0.06},
                    AccentCase{"defaultLightRaised", Selection::defaultTheme, Scheme::light, true, "#652C00", 0.08, 0.04},
                    AccentCase{"graphiteLightRaised", Selection::graphite, Scheme::light, true, "#2C3138", 0.08, 0.04},
                    AccentCase{"forestLightRaised", Selection::forest, Scheme::light, true, "#19492C", 0.08, 0.04},
                    AccentCase{"sunsetLightRaised", Selection::sunset, Scheme::light, true, "#612D42", 0.08, 0.04},
                    AccentCase{"defaultDarkRaised", Selection::defaultTheme, Scheme::dark, true, "#FFD09A", 0.08, 0.04},
                    AccentCase{"oceanDarkRaised", Selection::ocean, Scheme::dark, true, "#9BD6FF", 0.08, 0.04},
                    AccentCase{"highContrastLightWithoutDesktopSetting", Selection::highContrast, Scheme::light, false,
                               "#002F56", 0.08, 0.04},
                    AccentCase{"highContrastDark", Selection::highContrast, Scheme::dark, false, "#C7E9FF", 0.08, 0.04}),
    [](const testing::TestParamInfo<AccentCase>& info) { return std::string(info.param.name); });

// The raised accent lies a quarter of the way from #FFC078 to white: green is 192 + 63 / 4 =
// 207.75 and blue 120 + 135 / 4 = 153.75. Rounding to 208 and 154 inside Theme would miss by 0.25,
// which the hex comparisons cannot show.
TEST(ThemeTest, ComponentsAreNotRoundedToEightBits) {
    const Theme theme{Selection::defaultTheme, Scheme::dark, true};
    const Theme::Rgb accent = theme.accent();
    EXPECT_DOUBLE_EQ(accent.red, 1.0);
    EXPECT_NEAR(accent.green * 255.0, 207.75, 1e-9);
    EXPECT_NEAR(accent.blue * 255.0, 153.75, 1e-9);
}

// Indexes repeat after eight colours, and a selection shifts where counting starts. Graphite's
// index 1 gives the default theme's colour at -1, which is position 7, so its shift is 6; forest's
// index 1 gives graphite's index 0, position 6, so its shift is 5.
TEST(ThemeTest, PaletteRotatesByTheSelectionsOffsetAndWrapsBothWays) {
    const Theme graphite{Selection::graphite, Scheme::light, false};
    EXPECT_EQ(hex(graphite.paletteColor(0)), "#383E8C");
    EXPECT_EQ(hex(graphite.paletteColor(1)), "#784128");
    EXPECT_EQ(hex(Theme{Selection::graphite, Scheme::dark, false}.paletteColor(1)), "#EDBC98");
    const Theme standard;
    EXPECT_EQ(hex(standard.paletteColor(-1)), "#784128");
    EXPECT_EQ(hex(standard.paletteColor(9)), "#623A93");
    EXPECT_EQ(hex(standard.paletteColor(1)), "#623A93");
    EXPECT_EQ(hex(Theme{Selection::forest, Scheme::light, false}.paletteColor(1)), "#383E8C");
    // -17 + 24 = 7. The % operator alone would give -1 here, so a negative index needs bringing
    // back into range.
    EXPECT_EQ(hex(standard.paletteColor(-17)), hex(standard.paletteColor(7)));
}

TEST(ThemeTest, StoredValuesOtherThanTheSixRawValuesReadAsDefault) {
    for (Selection selection : Theme::selections) {
        EXPECT_EQ(Theme::parse(Theme::rawValue(selection)), selection);
        EXPECT_EQ(Theme::selectionOrDefault(std::string(Theme::rawValue(selection))), selection);
    }
    // parse reports unknown text as nullopt, whereas selectionOrDefault turns both unknown text
    // and an absent value into the default theme.
    EXPECT_EQ(Theme::parse("HighContrast"), std::nullopt);
    EXPECT_EQ(Theme::selectionOrDefault(std::string("HighContrast")), Selection::defaultTheme);
    EXPECT_EQ(Theme::selectionOrDefault(std::string()), Selection::defaultTheme);
    EXPECT_EQ(Theme::selectionOrDefault(std::nullopt), Selection::defaultTheme);
    EXPECT_EQ(Theme::label(Selection::highContrast), "High Contrast");
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Theme(), (Theme{Selection::defaultTheme, Scheme::light, false}));
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// QPalette holds a colour for each group and role. Setting a text role without naming a group
// would give Disabled the Active colour and fail here.
TEST(ThemeTest, DisabledTextIsDimmedInBothSchemes) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const QPalette palette = Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette();
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role))
                << (scheme == Theme::Scheme::dark ? "dark " : "light ") << role;
        }
    }
}

// Each theme's window palette reads back as the theme (High Contrast, raised
// by itself, as not raised by the desktop), so that a widget can take its
// theme from the palette around it; a palette of no theme reads as the
// default theme in the scheme its window colour shows.
TEST(ThemeTest, AWindowPaletteShowsItsTheme) {
    for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
        for (const bool raised : {false, true}) {
            for (const Selection selection : Theme::selections) {
                const Theme theme{selection, scheme, raised};
                SCOPED_TRACE(std::string(Theme::rawValue(selection)) + (scheme == Scheme::dark ? " dark" : " light") +
                             (raised ? " raised" : ""));
                const Theme shown = Theme::shownBy(theme.windowPalette());
                EXPECT_EQ(shown.selection, selection);
                EXPECT_EQ(shown.scheme, scheme);
                // High Contrast looks the same with the flag on or off, so the palette cannot tell
                // which it was and reads back false. The accent below must match all the same.
                EXPECT_EQ(shown.increasedContrast, raised && selection != Selection::highContrast);
                EXPECT_EQ(hex(shown.accent()), hex(theme.accent()));
            }
        }
        QPalette plain = Theme{Selection::defaultTheme, scheme, false}.windowPalette();
        plain.setColor(QPalette::Highlight, Qt::magenta);
        EXPECT_EQ(Theme::shownBy(plain), (Theme{Selection::defaultTheme, scheme, false}));
    }
}

} // namespace
} // namespace mirvak
