#pragma once

#include "Mirvak/ui/Theme.h"

#include <QChartView>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QBarSet;
class QBarCategoryAxis;
class QValueAxis;

namespace mirvak {

class ZonedCalendar;
struct Date;

// A person's meetings per calendar month as bars, oldest month first: one
// bar per month labelled with its abbreviated name, no grid or ticks along
// the months, about three marks up the counts, the bars in a gradient of the
// theme's accent, 120 points high.
class ExplorePeopleChart : public QChartView {
    Q_OBJECT

public:
    static constexpr int height = 120;
    static constexpr int valueTicks = 3;

    // `months`: each month's first instant and count, oldest first.
    ExplorePeopleChart(const Theme& theme, const std::vector<std::pair<Date, std::int64_t>>& months,
                       const ZonedCalendar& calendar, QWidget* parent = nullptr);

    QBarSet* bars() const { return bars_; }
    QBarCategoryAxis* monthAxis() const { return months_; }
    QValueAxis* countAxis() const { return counts_; }

    // The top of the count axis: the largest count rounded up to a number
    // the three marks divide evenly (2 for counts of 0 and 1).
    static std::int64_t axisTop(std::int64_t largest);

private:
    QBarSet* bars_ = nullptr;
    QBarCategoryAxis* months_ = nullptr;
    QValueAxis* counts_ = nullptr;
};

} // namespace mirvak
