#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarInputs.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace mirvak {

class ArchiveCalendarButton;
class ArchiveCalendarWeekColumn;

// The week period of the archive calendar: a summary with the week's
// number of recordings (a meeting over midnight counts once) and the zone,
// then a header per day above seven day columns. Columns share the width
// beyond their minimum equally; a day whose recordings overlap keeps
// 100 points per slot, so the week scrolls sideways rather than squeezing
// it. The header row scrolls sideways with the columns and stays in place
// while they scroll down. A header opens its day.
//
// Two scrolls run once after layout: sideways to centre the selected
// day's header whenever the selected day changes, and down to an hour
// above the week's earliest block (or 08:00) whenever another week is
// shown; new rows alone move neither. GUI thread only.
class ArchiveCalendarWeekView : public QWidget {
    Q_OBJECT

public:
    using Inputs = ArchiveCalendarInputs;
    static constexpr double gutter = 48;

    explicit ArchiveCalendarWeekView(QWidget* parent = nullptr);
    ~ArchiveCalendarWeekView() override;

    void setInputs(Inputs inputs);

    // The width of a day's header and column.
    static double columnWidth(const ArchiveCalendarLayout::Day& day, double extra);

    const std::vector<ArchiveCalendarLayout::Day>& days() const { return days_; }
    QLabel* countLabel() const { return count_; }
    QLabel* zoneLabel() const { return zone_; }
    QScrollArea* horizontalScroll() const { return outer_; }
    QScrollArea* verticalScroll() const { return inner_; }
    const std::vector<ArchiveCalendarButton*>& headers() const { return headers_; }
    const std::vector<ArchiveCalendarWeekColumn*>& columns() const { return columns_; }
    std::optional<std::size_t> scrolledHour() const { return scrolledHour_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void scrollToSelectedDay();
    void scrollToFirstBlocks();

    Inputs inputs_;
    std::vector<ArchiveCalendarLayout::Day> days_;
    QLabel* count_ = nullptr;
    QLabel* zone_ = nullptr;
    QScrollArea* outer_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* headerRow_ = nullptr;
    QWidget* headerDivider_ = nullptr;
    QScrollArea* inner_ = nullptr;
    QWidget* grid_ = nullptr;
    std::vector<ArchiveCalendarButton*> headers_;
    std::vector<ArchiveCalendarWeekColumn*> columns_;
    double builtWidth_ = -1;
    std::optional<double> selectedKey_;
    std::optional<double> weekKey_;
    std::optional<std::size_t> scrolledHour_;
};

} // namespace mirvak
