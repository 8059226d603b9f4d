/*
 * Maps a topic's trend to the words and the colour of a badge. Both mappings are static, so the
 * constructor can pass their results to the base class before this object is built, and painters
 * can use them without a widget.
 */
#include "Mirvak/explore-views/TrendBadge.h"

#include "Mirvak/ui/TextStyle.h"

namespace mirvak {

TrendBadge::TrendBadge(const Theme& theme, ExploreTopic::Trend trend, QWidget* parent)
    : ExploreBadge(text(trend), tint(theme, trend), parent), trend_(trend) {
    setObjectName("exploreTrendBadge");
}

QString TrendBadge::text(ExploreTopic::Trend trend) {
    const std::string_view shown = title(trend);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QColor TrendBadge::tint(const Theme& theme, ExploreTopic::Trend trend) {
    switch (trend) {
    case ExploreTopic::Trend::newTopic: return Theme::toQColor(theme.named(Theme::Named::blue));
    case ExploreTopic::Trend::rising: return Theme::toQColor(theme.named(Theme::Named::green));
    case ExploreTopic::Trend::steady: return roleColor(theme, ColorRole::secondaryText);
    case ExploreTopic::Trend::fading: return roleColor(theme, ColorRole::concern);
    }
    // Reached only by a value outside the four cases, which is tinted like a steady topic.
    return roleColor(theme, ColorRole::secondaryText);
}

} // namespace mirvak
