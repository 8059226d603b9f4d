/*
 * Ties a checkbox to the model's notification setting and shows a settings button when the setting
 * and the known permission call for it. Clicks write to the model, and the model's change signal
 * redraws both controls. The permission arrives separately, from an asynchronous reading started
 * at the first show, and is kept here and not in the model.
 */
#include "Mirvak/calendar-views/MeetingBriefNotificationSettings.h"

#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

MeetingBriefNotificationSettings::MeetingBriefNotificationSettings(MeetingBriefModel& model, Services services,
                                                                   QWidget* parent)
    : QWidget(parent), model_(&model), services_(std::move(services)),
      toggle_(new QCheckBox(MeetingBriefWindowRules::notifyTitle, this)),
      openSettings_(new QPushButton(MeetingBriefWindowRules::openSettingsTitle, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    setTextStyle(toggle_, TextStyle::callout);
    toggle_->setObjectName("brief-notify");
    openSettings_->setObjectName("brief-allow-notifications");
    openSettings_->setFlat(true);
    openSettings_->setCursor(Qt::PointingHandCursor);
    setTextStyle(openSettings_, TextStyle::callout);
    setButtonTextColor(openSettings_, ColorRole::accent);
    layout->addWidget(toggle_);
    layout->addWidget(openSettings_, 0, Qt::AlignLeft);
    // `toggled` also fires when `update` sets the box from the model. The comparison stops that
    // from being written back, so only a real change by the user reaches the model.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        if (model_ && model_->notificationsEnabled() != on) {
            model_->setNotificationsEnabled(on);
        }
    });
    connect(openSettings_, &QPushButton::clicked, this, [this] {
        if (services_.openNotificationSettings) {
            services_.openNotificationSettings();
        }
    });
    connect(&model, &MeetingBriefModel::changed, this, &MeetingBriefNotificationSettings::update);
    update();
}

void MeetingBriefNotificationSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is set before the reading starts, so hiding and showing the block does not ask
    // again; `refreshStatus` can still be called directly.
    if (!read_) {
        read_ = true;
        refreshStatus();
    }
}

void MeetingBriefNotificationSettings::refreshStatus() {
    if (MeetingBriefWindowRules::isTestRun() || !services_.readAuthorization) {
        return;
    }
    // The answer may come after the block has been destroyed, so the callback holds a weak pointer
    // and then does nothing.
    QPointer<MeetingBriefNotificationSettings> self(this);
    services_.readAuthorization([self](bool authorized) {
        if (self) {
            self->setStatus(authorized ? MeetingBriefWindowRules::Permission::authorized
                                       : MeetingBriefWindowRules::Permission::denied);
        }
    });
}

// An empty status means the permission is not known, which is also the state before the first
// answer.
void MeetingBriefNotificationSettings::setStatus(std::optional<MeetingBriefWindowRules::Permission> status) {
    status_ = status;
    update();
}

void MeetingBriefNotificationSettings::update() {
    if (!model_) {
        return;
    }
    const bool enabled = model_->notificationsEnabled();
    if (toggle_->isChecked() != enabled) {
        toggle_->setChecked(enabled);
    }
    // Depends on both the switch and the permission, so it is worked out again whenever either
    // changes.
    openSettings_->setVisible(MeetingBriefWindowRules::permissionButton(enabled, status_) ==
                              MeetingBriefWindowRules::PermissionButton::openSettings);
}

} // namespace mirvak
