#include "Mirvak/onboarding-views/OnboardingLooks.h"

#include <QLabel>
#include <QPalette>
#include <QSizePolicy>

namespace mirvak {

bool OnboardingLooks::isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor OnboardingLooks::green(bool dark) { return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x1F, 0x9D, 0x45); }

QColor OnboardingLooks::orange(bool dark) { return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xE0, 0x7B, 0x00); }

QColor OnboardingLooks::red(bool dark) { return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xE0, 0x2E, 0x24); }

QColor OnboardingLooks::secondary(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(isDark(palette) ? 0.62 : 0.64);
    return color;
}

QColor OnboardingLooks::quaternaryFill(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(isDark(palette) ? 0.26 : 0.13);
    return color;
}

QFont OnboardingLooks::body(const QFont& base) { return base; }

QFont OnboardingLooks::callout(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.93);
    return font;
}

QFont OnboardingLooks::caption(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.84);
    return font;
}

QFont OnboardingLooks::subheadline(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.9);
    return font;
}

QFont OnboardingLooks::headline(const QFont& base) { return weighted(base, QFont::DemiBold); }

QFont OnboardingLooks::largeTitle(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 1.85);
    return font;
}

QFont OnboardingLooks::weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QLabel* OnboardingLooks::wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void OnboardingLooks::makeSecondary(QLabel* label) { setTextColor(label, secondary(label->palette())); }

void OnboardingLooks::setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void OnboardingLooks::makeProminent(QWidget* button) {
    button->setStyleSheet("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                          "border: none; border-radius: 7px; padding: 6px 14px; font-weight: 600; }"
                          "QPushButton:disabled { background: palette(mid); }");
}

void OnboardingLooks::sizeButton(QWidget* button) {
    button->setMinimumHeight(28);
}

} // namespace mirvak
