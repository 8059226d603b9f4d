#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "MirvakCore/archive/library/setup/SetupAccess.h"
#include "MirvakCore/archive/library/setup/SetupRequirements.h"

#include <QProgressBar>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace mirvak {

class MicrophonePicker;
class RecorderStore;

// What one permission row shows, from the facts a row reads; plain so that
// tests can run the table without a display.
struct PermissionSettingsFacts {
    SetupPermission permission = SetupPermission::screen;
    bool granted = false;
    bool verified = false;
    bool required = false;
    bool sourcesVerified = false;
    bool selectedMicrophoneAvailable = false;
    // 0 not determined, 1 restricted, 2 denied, 3 authorised.
    int microphoneStatus = 0;

    static std::string title(SetupPermission permission);
    static std::string symbol(SetupPermission permission);
    static std::string description(SetupPermission permission);
    std::string buttonTitle() const;
    std::string statusText() const;
    std::string statusSymbol() const;
    std::string accessibleButtonName() const;
    // The microphone's button is disabled while its access is restricted.
    bool buttonRestricted() const;
    // Screen, microphone and (for detection) accessibility are verified.
    static bool requirementsMet(const SetupRequirements& requirements, const SetupAccess& access);
};

// One permission: title, description, status line and the button that
// verifies, requests or opens the desktop's settings.
class PermissionSettingsRow : public QWidget {
    Q_OBJECT
public:
    PermissionSettingsRow(RecorderStore& store, SetupPermission permission, QWidget* parent = nullptr);
    PermissionSettingsFacts facts() const;
    QPushButton* button() const { return button_; }
    QLabel* statusLabel() const { return status_; }
    QString statusSymbol() const { return statusSymbol_; }
    void refresh(bool locked);

private:
    void performAction();

    RecorderStore& store_;
    SetupPermission permission_;
    QPushButton* button_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* status_ = nullptr;
    QString statusSymbol_;
};

// The recording permissions in the settings window: a row per permission,
// the microphone choice, "Check Again", the block that finishes setup and
// the troubleshooting disclosure. It keeps no state: everything is read
// from the recorder and its setup coordinator and every action goes to
// them. While shown it polls access every 2 s.
class PermissionSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pollMilliseconds = 2000;

    explicit PermissionSettingsView(RecorderStore& store, QWidget* parent = nullptr);

    PermissionSettingsRow* row(SetupPermission permission) const;
    // The dividers that follow the screen and microphone rows.
    QWidget* dividerAfter(SetupPermission permission) const;
    QPushButton* checkAgainButton() const { return checkAgain_; }
    QPushButton* enableButton() const { return enable_; }
    QWidget* enablingBlock() const { return enabling_; }
    QWidget* recordingNotice() const { return recordingNotice_; }
    QLabel* problemLabel() const { return problem_; }
    QWidget* busyIndicator() const { return busy_; }
    QWidget* troubleshooting() const { return recovery_; }
    QToolButton* troubleshootingToggle() const { return recoveryToggle_; }
    QWidget* troubleshootingContent() const { return recoveryContent_; }
    QWidget* dragRow() const { return dragRow_; }
    MicrophonePicker* microphonePicker() const { return picker_; }
    QTimer* pollTimer() const { return poll_; }
    bool locked() const;
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeRecovery();
    // Forced unless a recording runs.
    void refreshOnAppearance();

    RecorderStore& store_;
    std::vector<PermissionSettingsRow*> rows_;
    QWidget* dividerScreen_ = nullptr;
    QWidget* dividerMicrophone_ = nullptr;
    MicrophonePicker* picker_ = nullptr;
    QWidget* recordingNotice_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* checkAgain_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QWidget* enabling_ = nullptr;
    QPushButton* enable_ = nullptr;
    QWidget* recovery_ = nullptr;
    QToolButton* recoveryToggle_ = nullptr;
    QWidget* recoveryContent_ = nullptr;
    QWidget* dragRow_ = nullptr;
    QTimer* poll_ = nullptr;
};

} // namespace mirvak
