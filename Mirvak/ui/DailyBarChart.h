#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBarSet;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;

namespace mirvak {

// A chart of one bar a day, shared by the pages that show time over days:
// each bar in its own colour, the value axis on the trailing side, an
// optional dashed average rule labelled "avg" at its trailing end, and day
// labels either under grid lines at chosen days or as the categories of
// every day. Pressing over the plot picks the day under the pointer; in
// the dragging mode moving keeps picking and releasing ends the selection
// (the pick is then empty). Bars may also be accessible elements of their
// own, named and described by the caller.
class DailyBarChart : public QChartView {
    Q_OBJECT

public:
    enum class Picking { clicking,
                         dragging };

    // A label under a grid line at day `index`.
    struct DayMark {
        std::size_t index;
        QString text;
    };
    // A value-axis label at `value`.
    struct Tick {
        double value;
        QString text;
    };
    struct BarElement {
        QString name;
        QString description;
    };
    struct Content {
        std::vector<double> values;
        // One per value.
        std::vector<QColor> colors;
        // With categories (one per day, distinct) the axis writes them under
        // the bars; otherwise the chart writes `marks` under grid lines.
        QStringList categories;
        std::vector<DayMark> marks;
        double top = 1;
        // Without ticks the value axis labels itself in whole numbers.
        std::vector<Tick> ticks;
        QString valueTitle;
        std::optional<double> average;
        QColor averageColor;
        QList<qreal> averageDash{3, 3};
        // The patch under "avg" (none when invalid).
        QColor averageBack;
        QColor labelColor;
        QColor gridColor;
        QString setName;
        // Empty for a chart that is read another way.
        std::vector<BarElement> elements;
        QString elementName;
    };

    DailyBarChart(int height, Picking picking, std::function<void(std::optional<std::size_t>)> pick,
                  QWidget* parent = nullptr);

    void setContent(Content content);

    const Content& content() const { return content_; }
    // The first bar's set (every bar when they share one colour).
    QBarSet* bars() const { return sets_.empty() ? nullptr : sets_.front(); }
    QLineSeries* averageLine() const { return average_; }
    double scaleTop() const { return content_.top; }
    std::vector<QString> yLabels() const;
    // The middle of a day's bar (or of its foot when it is empty), in the
    // view's coordinates.
    QPoint barCentre(std::size_t index) const;
    // The plot's column of a day, in the view's coordinates; empty past the
    // last day.
    QRect dayColumn(std::size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<std::size_t> dayAt(QPointF point, bool clamp) const;
    void clear();
    void placeOverlays();

    Picking picking_;
    std::function<void(std::optional<std::size_t>)> pick_;
    Content content_;
    QAbstractSeries* series_ = nullptr;
    std::vector<QBarSet*> sets_;
    QLineSeries* average_ = nullptr;
    QGraphicsSimpleTextItem* averageLabel_ = nullptr;
    QGraphicsRectItem* averageBack_ = nullptr;
    struct Mark {
        QGraphicsSimpleTextItem* label;
        QGraphicsLineItem* line;
        double day;
    };
    std::vector<Mark> marks_;
    bool pressing_ = false;
    std::vector<QWidget*> elements_;
};

} // namespace mirvak
