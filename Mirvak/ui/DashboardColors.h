#pragma once

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QPalette>

namespace mirvak {

// The few system colours the cards of the dashboard and the weekly digest
// draw with, from the theme's window palette: the text at falling
// strengths (secondary for details, tertiary for chevrons, quaternary for
// tracks and grid lines), the control background behind a card and the
// separator.
struct DashboardColors {
    static QColor text(const Theme& theme) { return theme.windowPalette().color(QPalette::WindowText); }
    static QColor faded(const Theme& theme, double opacity) {
        QColor colour = text(theme);
        colour.setAlphaF(static_cast<float>(opacity));
        return colour;
    }
    static QColor secondary(const Theme& theme) { return roleColor(theme, ColorRole::secondaryText); }
    static QColor tertiary(const Theme& theme) { return faded(theme, 0.3); }
    static QColor quaternary(const Theme& theme) { return faded(theme, 0.1); }
    static QColor separator(const Theme& theme) { return faded(theme, 0.16); }
    static QColor controlBackground(const Theme& theme) { return theme.windowPalette().color(QPalette::Base); }
    static QColor windowBackground(const Theme& theme) { return theme.windowPalette().color(QPalette::Window); }
};

} // namespace mirvak
