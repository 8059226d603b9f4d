/*
 * Derives the setup steps' colours from a palette and builds or dresses their labels and buttons.
 * The functions keep no state. A colour is worked out at each call from whether the palette counts
 * as dark, so a caller that stores one must ask again after a palette change.
 */
#include "Mirvak/onboarding-views/OnboardingLooks.h"

#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/TextStyle.h"

#include <QLabel>
#include <QPalette>
#include <QSizePolicy>

namespace mirvak {

namespace {

bool isDark(const QPalette& palette) { return paletteScheme(palette) == Theme::Scheme::dark; }

} // namespace

QColor OnboardingLooks::red(const QPalette& palette) {
    return isDark(palette) ? QColor(0xFF, 0x8F, 0x87) : QColor(0xB8, 0x24, 0x1B);
}

QColor OnboardingLooks::quaternaryFill(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(isDark(palette) ? 0.26 : 0.13);
    return color;
}

QLabel* OnboardingLooks::wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Minimum makes the size hint the least height, so a layout cannot squeeze lines away.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void OnboardingLooks::makeProminent(QWidget* button) {
    // On the highlight the ring lies inside the fill, in its text's colour.
    FocusRing::install(button, 7, nullptr, [](const QWidget& control) -> std::optional<QColor> {
        return control.palette().color(QPalette::Active, QPalette::HighlightedText);
    });
    // The sheet replaces one set earlier on the button, and its rules match QPushButton and its
    // subclasses only.
    button->setStyleSheet("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                          "border: none; border-radius: 7px; padding: 6px 14px; font-weight: 600; }"
                          "QPushButton:disabled { background: palette(mid); }");
}

void OnboardingLooks::sizeButton(QWidget* button) {
    button->setMinimumHeight(28);
}

} // namespace mirvak
