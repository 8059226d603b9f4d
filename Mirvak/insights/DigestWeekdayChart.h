#pragma once

#include "Mirvak/insights/DigestCard.h"
#include "MirvakCore/analytics/MeetingDigest.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

class QBarSet;
class QChartView;

namespace mirvak {

// "Time by Day": the period's meeting time per weekday as bars in the
// theme's accent colour, every weekday of the calendar's week in its order
// (days without meetings at 0), with the total and the days that had
// meetings as the subtitle. One unit for all bars and labels: hours once
// the busiest weekday reaches 2 h, else minutes. The y axis stands on the
// trailing side from 0 to the tallest bar (at least 1) with about three
// grid lines; no legend; 170 px high. Bars have rounded corners of 3 px.
// Each bar is an accessible element named by its weekday, described by its
// meetings and time.
class DigestWeekdayChart : public DigestCard {
public:
    DigestWeekdayChart(const MeetingDigest& digest, const Theme& theme, QWidget* parent = nullptr);

    QChartView* chartView() const { return view_; }
    // The series' bars, which place the bars and hold their values; the
    // view paints them in barColor().
    QBarSet* bars() const { return bars_; }
    QColor barColor() const;
    bool usesHours() const { return hours_; }
    double scaleTop() const { return top_; }
    // Where bar `index` is drawn, in the chart view's coordinates; empty
    // for a weekday without meetings.
    QRectF barRect(int index) const;
    std::vector<QString> xLabels() const;
    std::vector<QString> yLabels() const;

private:
    QChartView* view_ = nullptr;
    QBarSet* bars_ = nullptr;
    bool hours_ = false;
    double top_ = 1;
};

} // namespace mirvak
