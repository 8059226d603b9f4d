#pragma once

#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

namespace mirvak {

// The hour-of-week heat map: a row per weekday from the calendar's first
// weekday and a column per hour from 7 to 21, each cell 20 high in the
// accent colour by its average minutes, empty cells lighter inside the
// weekday working hours; even hours labelled above. One element for
// assistive technology, named by the busiest text; each cell's tooltip is
// its help text.
class ExploreRhythmHeatMap : public QWidget {
    Q_OBJECT

public:
    static constexpr int cellHeight = 20;
    static constexpr int spacing = 3;

    ExploreRhythmHeatMap(const Theme& theme, const ExploreRhythm::Grid& grid, ExploreRhythmRules::Hours hours,
                         ZonedCalendar calendar, Date now, const std::string& busyText, QWidget* parent = nullptr);

    // Another report's figures in the same map, as a map made with them.
    void setContent(const ExploreRhythm::Grid& grid, ExploreRhythmRules::Hours hours, ZonedCalendar calendar, Date now,
                    const std::string& busyText);
    // Draws the cells and labels in `theme`.
    void setTheme(const Theme& theme);

    // The cell of row `row` (0…6, in week order) and hour `hour` (7…21).
    QRect cellRect(int row, int hour) const;
    // Row and hour under `point`, if any.
    std::optional<std::pair<int, int>> cellAt(QPoint point) const;
    // The colour of a cell, as drawn.
    QColor cellColor(int row, int hour) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int labelWidth() const;
    int headerHeight() const;
    double columnWidth() const;

    Theme theme_;
    ExploreRhythm::Grid grid_;
    ExploreRhythmRules::Hours hours_;
    ZonedCalendar calendar_;
    Date now_;
    double maximum_ = 1;
    std::vector<std::string> rowNames_;
    std::string rowsKey_;
};

} // namespace mirvak
