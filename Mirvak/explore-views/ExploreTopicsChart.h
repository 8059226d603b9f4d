#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreTopic.h"

#include <QChartView>

class QBarSet;
class QBarCategoryAxis;
class QValueAxis;

namespace mirvak {

// A topic's mentions per week as bars, oldest week at the left: one bar per
// entry of `weekly`, labelled "−11w" … "−1w" and "This wk", filled with a
// gradient of the theme's accent, counts up the side with whole-number
// marks, 140 points high. Its accessible name is "Mentions per week for "
// and the title; its description reads each week's count.
class ExploreTopicsChart : public QChartView {
    Q_OBJECT

public:
    static constexpr int chartHeight = 140;

    ExploreTopicsChart(const Theme& theme, const ExploreTopic& topic, QWidget* parent = nullptr);

    QBarSet* bars() const { return bars_; }
    QBarCategoryAxis* weekAxis() const { return weeks_; }
    QValueAxis* mentionAxis() const { return mentions_; }

private:
    QBarSet* bars_ = nullptr;
    QBarCategoryAxis* weeks_ = nullptr;
    QValueAxis* mentions_ = nullptr;
};

} // namespace mirvak
