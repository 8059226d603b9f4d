#pragma once

#include "Mirvak/calendar-views/MeetingBriefList.h"
#include "Mirvak/calendar-views/MeetingBriefNotificationSettings.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;

namespace mirvak {

class MeetingBriefPanelContent;
class RecorderStore;
class SkeletonDateFormatter;

// The window "Meeting Brief": the meetings of the next seven days that can
// have a brief, with the notification switch at the foot of the list, and
// the brief of the selected one. The selection is the brief model's, so it
// outlives the window; the list follows the calendars and the minute. The
// list is a view over `MeetingBriefList`, whose rows a change updates in
// place, drawn by a delegate: a calendar of thousands of upcoming meetings
// costs a change what the rows that came and went cost, not a widget per
// row.
class MeetingBriefWindow : public QWidget {
    Q_OBJECT

public:
    struct Services {
        MeetingBriefNotificationSettings::Services notifications;
        std::function<void()> bringMainWindowToFront;
        std::function<Date()> now; // Date::now when empty
    };

    MeetingBriefWindow(RecorderStore& store, Services services, QWidget* parent = nullptr);
    ~MeetingBriefWindow() override;

    // Recomputes the list as the minute timer does.
    void tick();

    QListView* list() const { return list_; }
    MeetingBriefList* rows() const { return rows_; }
    MeetingBriefPanelContent* content() const { return content_; }
    MeetingBriefNotificationSettings* notificationSettings() const { return settings_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // The rows of `upcoming_`.
    std::vector<MeetingBriefList::Row> listRows();
    // The list as the empty list's hint shows it, or as meetings' rows do.
    void setListLook(bool hint);
    void showSelection();

    RecorderStore& store_;
    Services services_;
    MeetingBriefList* rows_ = nullptr;
    QListView* list_ = nullptr;
    MeetingBriefNotificationSettings* settings_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MeetingBriefPanelContent* content_ = nullptr;
    std::vector<CalendarEvent> upcoming_;
    // The starts shown by the rows, by whole second, for the locale and
    // time zone they were formatted in.
    std::unordered_map<std::int64_t, QString> starts_;
    std::string startsLocale_;
    std::string startsZone_;
    std::unique_ptr<SkeletonDateFormatter> dates_;
    bool selectedOnce_ = false;
    bool syncing_ = false;
};

} // namespace mirvak
