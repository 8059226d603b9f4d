#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/ThemeFollower.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mirvak {

namespace {

// The text roles as strengths of the window text.
// 0.8 keeps secondary text at 4.5 : 1 or more as drawn, at the caption
// size too, on the light and dark window and field colours, on the cards
// laid over them and on the accent's tints: small text drawn smoothed
// reaches only about four fifths of its colour in its darkest (or
// lightest) pixels, so the colour itself holds well above 4.5 : 1.
constexpr double secondaryOpacity = 0.8;
constexpr double tertiaryOpacity = 0.3;

struct Pair {
    std::uint32_t light;
    std::uint32_t dark;
};

// Concern, failure and success colour text as well as marks: each reads at
// 4.5 : 1 or more on the window, fields, buttons and the cards laid over
// the window (its text at 6 % in light, 11 % in dark), in both schemes,
// also as a caption drawn smoothed on a card.
constexpr Pair concernPair{0xA04D00, 0xFF9F0A};
constexpr Pair failurePair{0xC00012, 0xFF9086};
constexpr Pair successPair{0x115E28, 0x30D158};

QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor pairColor(const Theme& theme, Pair pair) { return Theme::toQColor(theme.color(pair.light, pair.dark)); }

QColor roleColor(const QPalette& palette, const Theme& theme, ColorRole role) {
    const QColor text = palette.color(QPalette::WindowText);
    switch (role) {
    case ColorRole::primaryText:
        return text;
    case ColorRole::secondaryText:
        return faded(text, secondaryOpacity);
    case ColorRole::tertiaryText:
        return faded(text, tertiaryOpacity);
    case ColorRole::accent:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case ColorRole::concern:
        return pairColor(theme, concernPair);
    case ColorRole::failure:
        return pairColor(theme, failurePair);
    case ColorRole::success:
        return pairColor(theme, successPair);
    }
    return text;
}

void paintText(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color &&
        palette.isBrushSet(QPalette::Active, QPalette::WindowText)) {
        return;
    }
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

TextStyleFacts textStyleFacts(TextStyle style) {
    // On a 13-point body text: large title 26 points, title 22, title 2
    // 17, title 3 15, callout 12.35, subheadline 12, footnote 11.7,
    // caption 11, caption 2 10.4.
    switch (style) {
    case TextStyle::largeTitle:
        return {2.0, QFont::Normal};
    case TextStyle::title:
        return {1.7, QFont::Normal};
    case TextStyle::title2:
        return {1.3, QFont::Normal};
    case TextStyle::title3:
        return {1.15, QFont::Normal};
    case TextStyle::headline:
        return {1.0, QFont::DemiBold};
    case TextStyle::body:
        return {1.0, QFont::Normal};
    case TextStyle::callout:
        return {0.95, QFont::Normal};
    case TextStyle::subheadline:
        return {0.92, QFont::Normal};
    case TextStyle::footnote:
        return {0.9, QFont::Normal};
    case TextStyle::caption:
        return {0.85, QFont::Normal};
    case TextStyle::caption2:
        return {0.8, QFont::Normal};
    }
    return {};
}

QFont scaledFont(const QFont& base, double factor, QFont::Weight weight) {
    QFont font = base;
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF() * factor);
    } else if (base.pixelSize() > 0) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * factor))));
    }
    font.setWeight(weight);
    return font;
}

QFont textFont(const QFont& base, TextStyle style) { return textFont(base, style, textStyleFacts(style).weight); }

QFont textFont(const QFont& base, TextStyle style, QFont::Weight weight) {
    return scaledFont(base, textStyleFacts(style).sizeFactor, weight);
}

void setTextStyle(QWidget* widget, TextStyle style) { setTextStyle(widget, style, textStyleFacts(style).weight); }

void setTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight) {
    const QWidget* parent = widget->parentWidget();
    widget->setFont(textFont(parent != nullptr ? parent->font() : QFont(), style, weight));
}

Theme::Scheme paletteScheme(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Theme::Scheme::dark : Theme::Scheme::light;
}

QColor roleColor(const QPalette& palette, ColorRole role, double opacity) {
    return faded(roleColor(palette, Theme::shownBy(palette), role), opacity);
}

QColor roleColor(const Theme& theme, ColorRole role, double opacity) {
    return faded(roleColor(theme.windowPalette(), theme, role), opacity);
}

void setTextColor(QWidget* widget, ColorRole role) { setTextColor(widget, ThemedColor(role)); }

void setTextColor(QWidget* widget, QPalette::ColorRole role) { setTextColor(widget, ThemedColor(role)); }

void setTextColor(QWidget* widget, ThemedColor color) {
    // A window with a palette of its own is recoloured by its owner, which
    // sets the whole palette again.
    if (widget->isWindow() && widget->testAttribute(Qt::WA_SetPalette)) {
        stopFollowingTheme(widget, ThemedAspect::text);
        paintText(widget, color.of(widget->palette()));
        return;
    }
    // The colour is taken from the text around the widget, never from the
    // widget's own: that one may already be a faded role, and fading it
    // again on every refresh would leave the text invisible.
    followTheme(widget, ThemedAspect::text,
                [widget, color = std::move(color)](const Theme&) { paintText(widget, color.of(surroundingPalette(widget))); });
}

void setButtonTextColor(QWidget* button, ThemedColor color) {
    followTheme(button, ThemedAspect::text, [button, color = std::move(color)](const Theme&) {
        const QColor title = color.of(surroundingPalette(button));
        QPalette palette = button->palette();
        if (palette.color(QPalette::ButtonText) == title && palette.isBrushSet(QPalette::Active, QPalette::ButtonText)) {
            return;
        }
        palette.setColor(QPalette::ButtonText, title);
        button->setPalette(palette);
    });
}

void setLinkText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::RichText);
    followTheme(label, ThemedAspect::text, [label, text](const Theme&) {
        // The same text again would be kept as it was laid out.
        label->clear();
        label->setText(text);
    });
}

void setTextColor(QWidget* widget, const QColor& color) {
    stopFollowingTheme(widget, ThemedAspect::text);
    paintText(widget, color);
}

} // namespace mirvak
