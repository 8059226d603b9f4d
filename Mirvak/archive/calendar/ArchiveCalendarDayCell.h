#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace mirvak {

class ArchiveCalendarButton;

// One day of the month grid: the day's number (tinted when today or
// selected, ringed when today, secondary on days of the neighbouring
// months), the number of recordings, the first two or three recordings as
// compact rows and "+N more" for the rest. The number and the link open
// the day; a row opens its meeting and offers the meeting's menu. Its
// background is the control colour inside the shown month, the window's
// outside it. It builds at most `maxVisibleEntries` rows however busy the
// day is, and keeps its widgets when given another day (stepping through
// months makes no widgets). GUI thread only.
class ArchiveCalendarDayCell : public QWidget {
    Q_OBJECT

public:
    using Open = std::function<void(const ArchiveEntry&)>;
    struct Inputs {
        Date date;
        Date selectedDate;
        std::vector<const ArchiveEntry*> entries;
        int maxVisibleEntries = 2;
        const ZonedCalendar* calendar = nullptr;
        std::function<void(Date)> showDay;
        Open open;
        MeetingContextMenu::Environment environment;
        Date today;
    };

    explicit ArchiveCalendarDayCell(QWidget* parent = nullptr);
    ~ArchiveCalendarDayCell() override;

    void setInputs(Inputs inputs);

    bool isToday() const { return today_; }
    bool inShownMonth() const { return inMonth_; }
    bool isSelectedDay() const { return selected_; }
    ArchiveCalendarButton* dayNumberButton() const { return number_; }
    QLabel* countLabel() const { return count_; }
    // The rows shown.
    std::vector<ArchiveCalendarButton*> entryRows() const;
    // None when every entry has its row.
    ArchiveCalendarButton* overflowButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Inputs inputs_;
    bool today_ = false;
    bool inMonth_ = false;
    bool selected_ = false;
    ArchiveCalendarButton* number_ = nullptr;
    QLabel* count_ = nullptr;
    class EntryRow;
    std::vector<EntryRow*> rows_;
    std::size_t shownRows_ = 0;
    ArchiveCalendarButton* overflow_ = nullptr;
};

} // namespace mirvak
