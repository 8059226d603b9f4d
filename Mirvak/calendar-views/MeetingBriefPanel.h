#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class MeetingBriefPanelContent;
class RecorderStore;

// Beside a recording, the brief of the calendar event the recording
// belongs to: a collapsible "Brief: <title>" holding the brief without its
// header. The event is worked out again every minute; when the calendar
// offers several that could be the meeting, a menu lets the user pick one,
// and the pick wins while it is still a candidate. Takes no space when
// there is nothing to show.
class MeetingBriefPanel : public QWidget {
    Q_OBJECT

public:
    MeetingBriefPanel(RecorderStore& store, ArchiveEntry entry, QWidget* parent = nullptr);

    // The clock of the minute timer.
    void setClock(std::function<Date()> now);
    // Works the event out again, as the minute timer does.
    void tick();

    // The picked event while it is a candidate, else the automatic one.
    static std::optional<CalendarEvent> eventFor(const std::vector<CalendarEvent>& candidates,
                                                 const std::optional<std::string>& chosenIdentity,
                                                 const std::optional<CalendarEvent>& automatic);
    // "Choose Event" without an event, "Change Event" with one; none with
    // fewer than two candidates.
    static std::optional<std::string> menuTitle(bool hasEvent, std::size_t candidates);
    // The title, " · " and the start as a short time of the locale.
    static std::string itemTitle(const CalendarEvent& event, const std::string& time);

    const std::optional<CalendarEvent>& event() const { return event_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void choose(const std::string& identity);
    QToolButton* eventMenuButton() const { return menuButton_; }
    MeetingBriefPanelContent* content() const { return content_; }

private:
    void redraw();

    RecorderStore& store_;
    ArchiveEntry entry_;
    std::function<Date()> now_;
    std::optional<std::string> chosenIdentity_;
    bool expanded_ = true;
    std::optional<CalendarEvent> event_;
    std::vector<CalendarEvent> candidates_;
    // The candidates the menu lists.
    std::vector<CalendarEvent> menuCandidates_;
    QToolButton* toggle_ = nullptr;
    QLabel* plainTitle_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    MeetingBriefPanelContent* content_ = nullptr;
};

} // namespace mirvak
