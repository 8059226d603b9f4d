#pragma once

#include "Mirvak/archive/ArchivePresentation.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ArchiveCalendarDayView;
class ArchiveCalendarMonthView;
class ArchiveCalendarWeekView;

// The archive as a calendar: a header with the title of the selected
// month, week or day, a subtitle for the period, the period picker and
// Previous / Today / Next, then the month grid, the week's columns or the
// day's hour grid. The selected date and the period are the browser's
// (so they outlive a change of view mode); the calendar writes them and
// redraws itself. The calendar (zone from TZ, read afresh; locale and
// first weekday from the user's locale) is asked for on every redraw.
//
// The header shows the title and the controls in one row when both fit
// at their natural widths, otherwise the controls below the title; the
// choice is made again on every resize. GUI thread only.
class ArchiveCalendarView : public ArchivePresentation {
    Q_OBJECT

public:
    explicit ArchiveCalendarView(
        QWidget* parent = nullptr,
        std::function<ZonedCalendar()> calendar = [] { return ZonedCalendar::current(); },
        std::function<Date()> now = Date::now);
    ~ArchiveCalendarView() override;

    void update(const ArchivePresentationContext& context) override;

    // The previous and next buttons: the period's step, back or forward;
    // a step the calendar cannot compute changes nothing.
    void move(int value);
    // The current date and time, in the current period.
    void showToday();
    // That day, in the day period: what a day's header, number or
    // overflow link does.
    void showDay(Date day);
    void choosePeriod(ArchiveCalendarPeriod period);

    ArchiveCalendarPeriod period() const;
    Date selectedDate() const;
    const SharedArchiveEntries& entries() const { return context_.entries; }

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QWidget* periodPicker() const { return picker_; }
    QPushButton* periodButton(ArchiveCalendarPeriod period) const;
    QToolButton* previousButton() const { return previous_; }
    QPushButton* todayButton() const { return today_; }
    QToolButton* nextButton() const { return next_; }
    bool headerStacked() const { return stacked_; }
    ArchiveCalendarMonthView* monthView() const { return month_; }
    ArchiveCalendarWeekView* weekView() const { return week_; }
    ArchiveCalendarDayView* dayView() const { return day_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    void updateHeaderForm();

    std::function<ZonedCalendar()> calendar_;
    std::function<Date()> now_;
    ArchivePresentationContext context_;
    ArchivePresentationBindings ownBindings_;

    QWidget* header_ = nullptr;
    QBoxLayout* headerLayout_ = nullptr;
    QWidget* titleBlock_ = nullptr;
    QWidget* controls_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* picker_ = nullptr;
    QButtonGroup* periods_ = nullptr;
    QToolButton* previous_ = nullptr;
    QPushButton* today_ = nullptr;
    QToolButton* next_ = nullptr;
    bool stacked_ = false;
    bool redrawing_ = false;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* content_ = nullptr;
    ArchiveCalendarPeriod shownPeriod_ = ArchiveCalendarPeriod::month;
    ArchiveCalendarMonthView* month_ = nullptr;
    ArchiveCalendarWeekView* week_ = nullptr;
    ArchiveCalendarDayView* day_ = nullptr;
};

} // namespace mirvak
