#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreSeries.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QChartView>

#include <functional>
#include <optional>

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace mirvak {

// The length of each meeting of a series: one bar per occurrence over its
// calendar day on a date axis, its height the minutes, in a gradient of the
// theme's accent, and a dashed "Typical" rule at the series' typical length;
// 150 points high. A press or a drag on the plot picks the date under the
// pointer (`picked`), a press beside the plot clears it. While a date is
// picked only the bars on its day are drawn full, the others at 0.7.
class ExploreSeriesChart : public QChartView {
    Q_OBJECT

public:
    static constexpr int height = 150;
    static constexpr double dimmed = 0.7;

    ExploreSeriesChart(const Theme& theme, const ExploreSeries& series, ZonedCalendar calendar,
                       QWidget* parent = nullptr);

    // The page's picked date, drawn: which bars are full.
    void setSelectedDate(std::optional<Date> date);
    const std::optional<Date>& selectedDate() const { return selected_; }
    // The date under a point of the view; none beside the plot.
    std::optional<Date> dateAt(const QPoint& point) const;
    // The point of the view over `date` at half the plot's height.
    QPoint pointOf(Date date) const;

    QAreaSeries* fullBars() const { return full_; }
    QAreaSeries* dimmedBars() const { return dimmed_; }
    QLineSeries* typicalRule() const { return typical_; }
    QDateTimeAxis* dateAxis() const { return dates_; }
    QValueAxis* minuteAxis() const { return minutes_; }

    // Called with the date the user picks, or none when the user clears it.
    std::function<void(std::optional<Date>)> picked;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drawBars();

    std::vector<ExploreSeries::Occurrence> occurrences_;
    ZonedCalendar calendar_;
    std::optional<Date> selected_;
    bool dragging_ = false;
    QAreaSeries* full_ = nullptr;
    QAreaSeries* dimmed_ = nullptr;
    QLineSeries* fullLine_ = nullptr;
    QLineSeries* dimmedLine_ = nullptr;
    QLineSeries* typical_ = nullptr;
    QDateTimeAxis* dates_ = nullptr;
    QValueAxis* minutes_ = nullptr;
};

} // namespace mirvak
