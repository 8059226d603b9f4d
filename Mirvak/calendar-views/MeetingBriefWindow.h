#pragma once

#include "Mirvak/calendar-views/MeetingBriefNotificationSettings.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QScrollArea;
class QStackedWidget;

namespace mirvak {

class MeetingBriefPanelContent;
class RecorderStore;

// The window "Meeting Brief": the meetings of the next seven days that can
// have a brief, with the notification switch at the foot of the list, and
// the brief of the selected one. The selection is the brief model's, so it
// outlives the window; the list follows the calendars and the minute.
class MeetingBriefWindow : public QWidget {
    Q_OBJECT

public:
    struct Services {
        MeetingBriefNotificationSettings::Services notifications;
        std::function<void()> bringMainWindowToFront;
        std::function<Date()> now; // Date::now when empty
    };

    MeetingBriefWindow(RecorderStore& store, Services services, QWidget* parent = nullptr);

    // Recomputes the list as the minute timer does.
    void tick();

    QListWidget* list() const { return list_; }
    MeetingBriefPanelContent* content() const { return content_; }
    MeetingBriefNotificationSettings* notificationSettings() const { return settings_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showSelection();

    RecorderStore& store_;
    Services services_;
    QListWidget* list_ = nullptr;
    MeetingBriefNotificationSettings* settings_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MeetingBriefPanelContent* content_ = nullptr;
    std::vector<CalendarEvent> upcoming_;
    bool listed_ = false;
    bool selectedOnce_ = false;
    bool syncing_ = false;
};

} // namespace mirvak
