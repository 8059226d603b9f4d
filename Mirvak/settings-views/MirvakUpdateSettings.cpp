#include "Mirvak/settings-views/MirvakUpdateSettings.h"

#include "Mirvak/recorder/FeedUpdateEngine.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/UserToggle.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

MirvakUpdateSettings::MirvakUpdateSettings(MirvakUpdater& updater, QWidget* parent)
    : QWidget(parent), updater_(updater) {
    setObjectName("updateSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    checks_ = new QCheckBox("Automatically check for updates", this);
    checks_->setObjectName("automaticChecks");
    onUserToggled(checks_, this, [this](bool on) { updater_.setAutomaticChecks(on); });
    column->addWidget(checks_);
    install_ = new QCheckBox("Automatically download and install updates", this);
    install_->setObjectName("automaticInstall");
    onUserToggled(install_, this, [this](bool on) { updater_.setAutomaticInstall(on); });
    column->addWidget(install_);
    installNote_ = settings_style::caption("Installation waits for recordings to finish and asks before restarting.", this);
    column->addWidget(installNote_);
    check_ = new QPushButton("Check for Updates…", this);
    check_->setObjectName("checkForUpdates");
    connect(check_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(true); });
    column->addWidget(check_, 0, Qt::AlignLeft);
    restart_ = new QPushButton("Install and Restart…", this);
    restart_->setObjectName("installAndRestart");
    connect(restart_, &QPushButton::clicked, this, [this] { updater_.installAndRestart(); });
    column->addWidget(restart_, 0, Qt::AlignLeft);
    status_ = settings_style::caption(QString(), this);
    status_->setObjectName("updateStatus");
    column->addWidget(status_);
    connect(&updater_, &MirvakUpdater::changed, this, &MirvakUpdateSettings::redraw);
    redraw();
}

QString MirvakUpdateSettings::statusText(const MirvakUpdater& updater) {
    if (updater.status()) {
        return QString::fromStdString(*updater.status());
    }
    return updater.hasFeed() ? QString() : QString::fromUtf8(FeedUpdateEngine::packageManagerMessage);
}

void MirvakUpdateSettings::redraw() {
    // A copy without a feed is updated by the package manager: switches
    // and a check that could never do anything would only mislead.
    const bool feed = updater_.hasFeed();
    for (QWidget* control : {static_cast<QWidget*>(checks_), static_cast<QWidget*>(install_),
                             static_cast<QWidget*>(installNote_), static_cast<QWidget*>(check_)}) {
        control->setVisible(feed);
    }
    setCheckedQuietly(checks_, updater_.automaticChecks());
    setCheckedQuietly(install_, updater_.automaticInstall());
    check_->setEnabled(updater_.canCheckForUpdates());
    restart_->setVisible(updater_.restartPending());
    const QString status = statusText(updater_);
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

} // namespace mirvak
