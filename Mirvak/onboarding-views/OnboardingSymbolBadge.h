#pragma once

#include "Mirvak/ui/Theme.h"
#include "Mirvak/ui/ThemedColor.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QVariantAnimation;

namespace mirvak {

// A round badge: a symbol in the badge colour over a circle of that colour
// at 14 %. The colour is the tint when one is given (worked out from the
// palette around the badge as it is drawn, so a tint of a role follows the
// scheme), else the theme's accent, so an untinted badge follows the theme
// and the scheme. It is
// decoration (the text beside it carries the meaning): hidden from
// assistive tools and never focused.
class OnboardingSymbolBadge : public QWidget {
    Q_OBJECT

public:
    OnboardingSymbolBadge(const Theme& theme, std::string symbol, std::optional<ThemedColor> tint, qreal size,
                          QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    // Repaints only when the value changes.
    void setSymbol(const std::string& symbol);
    void setTint(std::optional<ThemedColor> tint);
    // A colour that is no theme's (it stays when the scheme changes).
    void setTint(const QColor& tint);
    void setTheme(const Theme& theme);
    QColor color() const;
    qreal diameter() const { return size_; }
    // The symbol's point size: 0.44 of the diameter.
    qreal symbolSize() const { return size_ * 0.44; }

    // A short bounce of the symbol (it grows and settles), as when a
    // permission turns verified.
    void bounce();
    bool bouncing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    std::string symbol_;
    std::optional<ThemedColor> tint_;
    qreal size_;
    qreal symbolScale_ = 1.0;
    QVariantAnimation* bounce_ = nullptr;
};

} // namespace mirvak
