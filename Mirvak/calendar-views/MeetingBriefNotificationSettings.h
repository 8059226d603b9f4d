#pragma once

#include "Mirvak/calendar-views/MeetingBriefWindowRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace mirvak {

class MeetingBriefModel;

// The switch "Notify 10 minutes before" and, while it is on but the
// desktop refuses the application's notifications, the button that opens
// the desktop's notification settings. The permission is read once when
// the block comes on screen, never in a test run.
class MeetingBriefNotificationSettings : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // Answers whether the notification service lets the application
        // post; asynchronous.
        std::function<void(std::function<void(bool authorized)>)> readAuthorization;
        std::function<void()> openNotificationSettings;
    };

    MeetingBriefNotificationSettings(MeetingBriefModel& model, Services services, QWidget* parent = nullptr);

    // Reads the permission again (nothing in a test run).
    void refreshStatus();
    const std::optional<MeetingBriefWindowRules::Permission>& status() const { return status_; }
    void setStatus(std::optional<MeetingBriefWindowRules::Permission> status);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update();

    QPointer<MeetingBriefModel> model_;
    Services services_;
    std::optional<MeetingBriefWindowRules::Permission> status_;
    bool read_ = false;
    QCheckBox* toggle_ = nullptr;
    QPushButton* openSettings_ = nullptr;
};

} // namespace mirvak
