#include "Mirvak/ui/TextStyle.h"
#include "tests/support/qt/Contrast.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

// Columns: style, size factor of the body text, weight.
struct StyleCase {
    const char* name;
    TextStyle style;
    double sizeFactor;
    QFont::Weight weight;
};

constexpr StyleCase styleCases[] = {
    {"largeTitle", TextStyle::largeTitle, 2.0, QFont::Normal},
    {"title", TextStyle::title, 1.7, QFont::Normal},
    {"title2", TextStyle::title2, 1.3, QFont::Normal},
    {"title3", TextStyle::title3, 1.15, QFont::Normal},
    {"headline", TextStyle::headline, 1.0, QFont::DemiBold},
    {"body", TextStyle::body, 1.0, QFont::Normal},
    {"callout", TextStyle::callout, 0.95, QFont::Normal},
    {"subheadline", TextStyle::subheadline, 0.92, QFont::Normal},
    {"footnote", TextStyle::footnote, 0.9, QFont::Normal},
    {"caption", TextStyle::caption, 0.85, QFont::Normal},
    {"caption2", TextStyle::caption2, 0.8, QFont::Normal},
};

TEST(TextStyleTest, FontsFollowTheTableFromTheBodyText) {
    QFont base("DejaVu Sans");
    base.setPointSizeF(10);
    base.setWeight(QFont::Bold);
    for (const StyleCase& c : styleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textStyleFacts(c.style), (TextStyleFacts{c.sizeFactor, c.weight}));
        const QFont font = textFont(base, c.style);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 10 * c.sizeFactor);
        // The style's weight, not the base font's.
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(font.family(), base.family());
        EXPECT_EQ(textFont(base, c.style, QFont::Medium).weight(), QFont::Medium);
    }
}

TEST(TextStyleTest, SizesFallFromLargeTitleToCaption2) {
    QFont base;
    base.setPointSizeF(13);
    for (std::size_t index = 1; index < std::size(styleCases); ++index) {
        SCOPED_TRACE(styleCases[index].name);
        EXPECT_LE(textFont(base, styleCases[index].style).pointSizeF(),
                  textFont(base, styleCases[index - 1].style).pointSizeF());
    }
}

TEST(TextStyleTest, PixelSizedFontsScaleInPixels) {
    QFont base;
    base.setPixelSize(20);
    const QFont caption = textFont(base, TextStyle::caption);
    EXPECT_EQ(caption.pixelSize(), 17);
    EXPECT_EQ(textFont(base, TextStyle::largeTitle).pixelSize(), 40);
}

TEST(TextStyleTest, SettingAStyleTwiceDoesNotCompound) {
    QWidget parent;
    QFont base = parent.font();
    base.setPointSizeF(10);
    parent.setFont(base);
    auto* label = new QLabel(&parent);
    setTextStyle(label, TextStyle::caption);
    setTextStyle(label, TextStyle::caption);
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.5);
    setTextStyle(label, TextStyle::title3, QFont::DemiBold);
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 11.5);
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
}

TEST(TextStyleTest, TextRolesAreTheWindowTextAtFallingStrengths) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        SCOPED_TRACE(scheme == Theme::Scheme::dark ? "dark" : "light");
        Theme theme;
        theme.scheme = scheme;
        const QPalette palette = theme.windowPalette();
        EXPECT_EQ(paletteScheme(palette), scheme);
        const QColor text = palette.color(QPalette::WindowText);
        const QColor primary = roleColor(palette, ColorRole::primaryText);
        const QColor secondary = roleColor(palette, ColorRole::secondaryText);
        const QColor tertiary = roleColor(palette, ColorRole::tertiaryText);
        EXPECT_EQ(primary, text);
        EXPECT_EQ(secondary.rgb(), text.rgb());
        // Secondary text and the palette's placeholder (hint) text read at
        // 4.5 : 1 on the window and on fields.
        for (QPalette::ColorRole background : {QPalette::Window, QPalette::Base}) {
            const QColor under = palette.color(background);
            EXPECT_GE(test::contrastRatio(test::composited(secondary, under), under), 4.5);
            EXPECT_GE(test::contrastRatio(palette.color(QPalette::PlaceholderText), under), 4.5);
        }
        EXPECT_EQ(tertiary.rgb(), text.rgb());
        EXPECT_LT(tertiary.alphaF(), secondary.alphaF());
        EXPECT_NEAR(roleColor(palette, ColorRole::secondaryText, 0.5).alphaF(), secondary.alphaF() / 2, 0.01);
        EXPECT_EQ(roleColor(palette, ColorRole::accent), Theme::toQColor(theme.accent()));
        EXPECT_EQ(roleColor(theme, ColorRole::accent), Theme::toQColor(theme.accent()));
    }
}

// Columns: scheme, raised contrast, role, colour.
struct PairCase {
    const char* name;
    Theme::Scheme scheme;
    bool increasedContrast;
    ColorRole role;
    QRgb rgb;
};

TEST(TextStyleTest, ConcernAndSuccessFollowTheSchemeAndTheContrast) {
    const PairCase cases[] = {
        {"concernLight", Theme::Scheme::light, false, ColorRole::concern, 0xA04D00},
        {"concernDark", Theme::Scheme::dark, false, ColorRole::concern, 0xFF9F0A},
        {"successLight", Theme::Scheme::light, false, ColorRole::success, 0x115E28},
        {"successDark", Theme::Scheme::dark, false, ColorRole::success, 0x30D158},
        {"successLightRaised", Theme::Scheme::light, true, ColorRole::success, 0x0D471E},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Theme theme;
        theme.scheme = c.scheme;
        theme.increasedContrast = c.increasedContrast;
        EXPECT_EQ(roleColor(theme, c.role).rgb() & 0xFFFFFF, c.rgb);
        // The palette's accent tells the raised contrast too.
        EXPECT_EQ(roleColor(theme.windowPalette(), c.role).rgb() & 0xFFFFFF, c.rgb);
    }
}

// Every colour text is drawn in reads at 4.5 : 1 or more on every surface
// such text lies on, in both schemes, with and without raised contrast,
// in every theme (the accent and its tints are the theme's). The surfaces:
// the window, fields, buttons, the cards laid over the window (its text at
// 6 % in light, 11 % in dark, as the setup window's cards are; at 4.5 %
// as the review's are), the recording status panel (the window at 94 %
// over any desktop) and, for the texts of a chosen row, chip or event,
// the accent's tint over the window and fields at up to 16 %. The status
// roles (concern, failure, success) colour lines of their own, never a
// tinted row. Tertiary text is for what is no text and is not listed.
//
// Columns: the role, its colour in a theme's window palette, whether it
// lies on the accent's tints.
struct TextRoleCase {
    const char* name;
    QColor (*color)(const Theme& theme);
    bool onTints;
};

const TextRoleCase textRoleCases[] = {
    {"primary", [](const Theme& theme) { return roleColor(theme, ColorRole::primaryText); }, true},
    {"secondary", [](const Theme& theme) { return roleColor(theme, ColorRole::secondaryText); }, true},
    {"hint (placeholder)", [](const Theme& theme) { return theme.windowPalette().color(QPalette::PlaceholderText); },
     true},
    {"link", [](const Theme& theme) { return theme.windowPalette().color(QPalette::Link); }, true},
    {"accent", [](const Theme& theme) { return roleColor(theme, ColorRole::accent); }, true},
    {"concern", [](const Theme& theme) { return roleColor(theme, ColorRole::concern); }, false},
    {"failure", [](const Theme& theme) { return roleColor(theme, ColorRole::failure); }, false},
    {"success", [](const Theme& theme) { return roleColor(theme, ColorRole::success); }, false},
};

struct Surface {
    std::string name;
    QColor color;
    bool tint;
};

std::vector<Surface> surfacesOf(const Theme& theme) {
    const QPalette palette = theme.windowPalette();
    const QColor window = palette.color(QPalette::Window);
    const QColor field = palette.color(QPalette::Base);
    const auto over = [](QColor color, double opacity, const QColor& under) {
        color.setAlphaF(static_cast<float>(opacity));
        return test::composited(color, under);
    };
    const QColor text = palette.color(QPalette::WindowText);
    std::vector<Surface> surfaces{
        {"window", window, false},
        {"field", field, false},
        {"button", palette.color(QPalette::Button), false},
        {"card", over(text, theme.scheme == Theme::Scheme::dark ? 0.11 : 0.06, window), false},
        {"review card", over(text, 0.045, window), false},
        // The recording status panel: the window at 94 % over whatever
        // the desktop shows below it.
        {"status panel over black", over(window, 0.94, Qt::black), false},
        {"status panel over white", over(window, 0.94, Qt::white), false},
    };
    const QColor accent = Theme::toQColor(theme.accent());
    for (const double opacity : {theme.accentTintOpacity(), 0.12, 0.16}) {
        surfaces.push_back({"accent tint " + std::to_string(opacity) + " on the window", over(accent, opacity, window), true});
        surfaces.push_back({"accent tint " + std::to_string(opacity) + " on a field", over(accent, opacity, field), true});
    }
    return surfaces;
}

TEST(TextStyleTest, EveryTextColourReadsOnEverySurfaceItLiesOnInBothSchemes) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        for (const bool raised : {false, true}) {
            for (const Theme::Selection selection : Theme::selections) {
                const Theme theme{selection, scheme, raised};
                const std::string themeName = std::string(Theme::rawValue(selection)) +
                                              (scheme == Theme::Scheme::dark ? " dark" : " light") +
                                              (raised ? " raised" : "");
                for (const TextRoleCase& role : textRoleCases) {
                    for (const Surface& surface : surfacesOf(theme)) {
                        if (surface.tint && !role.onTints) {
                            continue;
                        }
                        SCOPED_TRACE(themeName + ": " + role.name + " on the " + surface.name);
                        const QColor ink = test::composited(role.color(theme), surface.color);
                        EXPECT_GE(test::contrastRatio(ink, surface.color), 4.5)
                            << ink.name().toStdString() << " on " << surface.color.name().toStdString();
                    }
                }
                // A chosen row's text on the accent itself.
                const QPalette palette = theme.windowPalette();
                SCOPED_TRACE(themeName + ": highlighted text on the accent");
                EXPECT_GE(test::contrastRatio(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)),
                          4.5);
            }
        }
    }
}

TEST(TextStyleTest, TextColorPaintsBothTextRoles) {
    Theme theme;
    QLabel label;
    label.setPalette(theme.windowPalette());
    setTextColor(&label, ColorRole::secondaryText);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), roleColor(theme.windowPalette(), ColorRole::secondaryText));
    EXPECT_EQ(label.palette().color(QPalette::Text), roleColor(theme.windowPalette(), ColorRole::secondaryText));
}

// A view sets its text's role on every refresh: setting it again, or
// switching between roles, gives the role's colour of the surroundings and
// never fades the colour it already has.
TEST(TextStyleTest, SettingARoleAgainDoesNotFadeItFurther) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        SCOPED_TRACE(scheme == Theme::Scheme::dark ? "dark" : "light");
        const QPalette palette = Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette();
        QWidget window;
        window.setPalette(palette);
        auto* line = new QLabel("Ready to record", &window);
        for (int i = 0; i < 5; ++i) {
            setTextColor(line, ColorRole::secondaryText);
        }
        EXPECT_EQ(line->palette().color(QPalette::WindowText), roleColor(palette, ColorRole::secondaryText));
        setTextColor(line, ColorRole::primaryText);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), roleColor(palette, ColorRole::primaryText));
        setTextColor(line, ColorRole::tertiaryText);
        setTextColor(line, ColorRole::secondaryText);
        EXPECT_EQ(line->palette().color(QPalette::Text), roleColor(palette, ColorRole::secondaryText));
    }
}

// A text given a role keeps that role when the colours around it change:
// the desktop's scheme (the application palette), a parent's palette, a
// new parent. A text given a colour of its own keeps that colour.
TEST(TextStyleTest, ATextRoleFollowsThePaletteAroundIt) {
    const QPalette light = Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}.windowPalette();
    const QPalette dark = Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}.windowPalette();
    QApplication::setPalette(light);
    QWidget window;
    auto* hint = new QLabel("A hint", &window);
    auto* warning = new QLabel("A warning", &window);
    setTextColor(hint, ColorRole::secondaryText);
    setTextColor(warning, QColor(0xD7, 0x00, 0x15));
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), roleColor(light, ColorRole::secondaryText));

    QApplication::setPalette(dark);
    QApplication::processEvents();
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), roleColor(dark, ColorRole::secondaryText));
    EXPECT_EQ(hint->palette().color(QPalette::Text), roleColor(dark, ColorRole::secondaryText));
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(0xD7, 0x00, 0x15));

    QWidget panel; // a surface with a palette of its own
    panel.setPalette(light);
    hint->setParent(&panel);
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), roleColor(light, ColorRole::secondaryText));
    panel.setPalette(dark);
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), roleColor(dark, ColorRole::secondaryText));

    // Given a colour after a role, the text stops following.
    setTextColor(hint, QColor(Qt::blue));
    panel.setPalette(light);
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QApplication::setPalette(light);
}

} // namespace
} // namespace mirvak
