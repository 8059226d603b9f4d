#pragma once

#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/ui/Theme.h"

#include <QChartView>

#include <functional>
#include <utility>
#include <optional>
#include <vector>

class QBarSet;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;

namespace mirvak {

// The activity card's chart, 170 px high: one bar a day in the accent
// colour (the others at 35 % while a day is selected), a label every
// seventh day, the y axis on the trailing side and the dashed daily
// average with "avg". Pressing or dragging over the plot selects the day
// under the pointer and releasing ends the selection; both go to
// `select`. Each bar is also an accessible element named by its date,
// described by its recordings and time.
class DashboardActivityChart : public QChartView {
public:
    using Day = RecordingDashboardStatistics::Day;
    using Metric = DashboardRules::Metric;

    explicit DashboardActivityChart(std::function<void(std::optional<std::size_t>)> select,
                                    QWidget* parent = nullptr);

    void setDays(const std::vector<Day>& activity, Metric metric, std::optional<std::size_t> selected,
                 const Theme& theme);

    // What it draws, for its tests.
    QBarSet* bars() const { return bars_; }
    QLineSeries* averageLine() const { return average_; }
    double scaleTop() const { return top_; }
    std::vector<QString> yLabels() const;
    // The middle of a day's bar (or of its foot when it is empty), in the
    // view's coordinates.
    QPoint barCentre(std::size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<std::size_t> dayAt(QPointF point, bool clamp) const;
    void placeOverlays();

    std::function<void(std::optional<std::size_t>)> select_;
    std::vector<Day> activity_;
    Metric metric_ = Metric::recordings;
    QAbstractSeries* series_ = nullptr;
    QBarSet* bars_ = nullptr;
    QLineSeries* average_ = nullptr;
    QGraphicsSimpleTextItem* averageLabel_ = nullptr;
    QGraphicsRectItem* averageBack_ = nullptr;
    // The x axis's marks: a label and a grid line at a day's index.
    struct DayMark {
        QGraphicsSimpleTextItem* label;
        QGraphicsLineItem* line;
        double day;
    };
    std::vector<DayMark> dayLabels_;
    double mean_ = 0;
    double top_ = 1;
    bool pressing_ = false;
    std::vector<QWidget*> barElements_;
};

} // namespace mirvak
