#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreRhythm.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace mirvak {

// The year's day grid: one 12 × 12 square per day, a column per week with
// rows from the calendar's first weekday, in the accent colour on a square
// root scale of the day's meeting time; the selected day outlined. A click
// on a day square picks that day. Each square's tooltip is its help text.
class ExploreRhythmDayGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int cell = 12;
    static constexpr int spacing = 3;

    ExploreRhythmDayGrid(const Theme& theme, std::vector<ExploreRhythm::Day> year, ZonedCalendar calendar,
                         std::optional<Date> selected, std::function<void(Date)> pick, QWidget* parent = nullptr);

    // The day under `point`; none over an empty square or between squares.
    const ExploreRhythm::Day* dayAt(QPoint point) const;
    // The square of the day at `index` of the year.
    QRect cellRect(std::size_t index) const;
    int lead() const { return lead_; }
    // Outlines `selected` instead of the day outlined before.
    void setSelected(std::optional<Date> selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme theme_;
    std::vector<ExploreRhythm::Day> year_;
    ZonedCalendar calendar_;
    std::optional<Date> selected_;
    std::function<void(Date)> pick_;
    int lead_ = 0;
    double maximum_ = 1;
};

} // namespace mirvak
