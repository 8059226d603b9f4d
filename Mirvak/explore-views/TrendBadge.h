#pragma once

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreTopic.h"

#include <QColor>
#include <QString>

namespace mirvak {

// Where a topic is heading, as a badge: the trend's title ("New", "Rising",
// "Steady", "Fading") tinted blue, green, the secondary text colour or
// orange. The Topics list rows paint it themselves with `text` and `tint`;
// the detail header shows the widget.
class TrendBadge : public ExploreBadge {
    Q_OBJECT

public:
    TrendBadge(const Theme& theme, ExploreTopic::Trend trend, QWidget* parent = nullptr);

    ExploreTopic::Trend trend() const { return trend_; }

    static QString text(ExploreTopic::Trend trend);
    static QColor tint(const Theme& theme, ExploreTopic::Trend trend);

private:
    ExploreTopic::Trend trend_;
};

} // namespace mirvak
