#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/archive/MeetingContextMenu.h"

#include <functional>

namespace mirvak {

class ZonedCalendar;

// One recording as a coloured block of the calendar's time grids: a wash
// of the accent with a thin border and a bar down its leading edge, the
// title and start time, and in the full form (the day view) the duration
// and, from 80 points of layout height, the provider. A click or "Open
// Meeting" in its menu opens the meeting; the tooltip and the accessible
// name read the whole recording. The block fills the frame its view
// gives it; what does not fit is cut at the rounded edge. GUI thread only.
class ArchiveCalendarEventButton : public ArchiveCalendarButton {
    Q_OBJECT

public:
    using Open = std::function<void(const ArchiveEntry&)>;

    ArchiveCalendarEventButton(const ArchiveCalendarLayout::Event& event, bool compact, Open open,
                               MeetingContextMenu::Environment environment, const ZonedCalendar& calendar,
                               QWidget* parent = nullptr);

    const ArchiveEntry& entry() const { return entry_; }
    bool compact() const { return compact_; }
    double eventHeight() const { return eventHeight_; }
    ArchiveCalendarRules::BlockItems items() const { return ArchiveCalendarRules::blockItems(eventHeight_, compact_); }
    // The texts drawn, in order (title, time row, provider when shown).
    QStringList shownTexts() const;
    // The meeting's menu (the caller shows and deletes it).
    QMenu* makeContextMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ArchiveEntry entry_;
    bool compact_;
    double eventHeight_;
    Open open_;
    MeetingContextMenu::Environment environment_;
    QString title_;
    QString timeRow_;
    QString provider_;
};

} // namespace mirvak
