#pragma once

#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace mirvak {

class MicrophonePicker;
class OnboardingSymbolLabel;
class RecorderStore;

// The preferences step: where the user meets (desktop applications, the
// browser), the system calendar, the microphone and how recordings start,
// each in its own card. Every choice goes to the setup coordinator at once
// (nothing is kept here); the permissions step derives its cards from the
// same configuration. The whole step is inert while a recording runs or
// the coordinator is busy.
class OnboardingPreferencesView : public QWidget {
    Q_OBJECT

public:
    OnboardingPreferencesView(RecorderStore& store, const Theme& theme, QWidget* parent = nullptr);

    // Reads the store and the coordinator again; controls change only where
    // their values did.
    void refresh();

    QCheckBox* desktopSwitch() const { return desktop_; }
    QCheckBox* browserSwitch() const { return browser_; }
    QComboBox* microphonePicker() const;
    QComboBox* modePicker() const { return mode_; }
    QPushButton* calendarButton() const { return calendar_; }
    QString microphoneExplanation() const;
    QString modeDescription() const;
    QString calendarProblem() const;
    // The system calendar's state line, empty while it is hidden.
    QString calendarState() const;

private:
    QWidget* meetingPlaceRow(const Theme& theme, const char* symbol, const QString& title, const QString& detail,
                             QCheckBox*& toggle);
    void setMeetingPlace(OnboardingStepRules::MeetingPlace place, bool on);
    void chooseMode(int index);
    void connectCalendar();

    RecorderStore& store_;
    QCheckBox* desktop_ = nullptr;
    QCheckBox* browser_ = nullptr;
    QPushButton* calendar_ = nullptr;
    QLabel* calendarProblem_ = nullptr;
    OnboardingSymbolLabel* calendarState_ = nullptr;
    // Whether a connection was running at the last refresh, so that its
    // outcome is told once.
    bool calendarConnecting_ = false;
    MicrophonePicker* microphone_ = nullptr;
    QLabel* microphoneExplanation_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLabel* modeDescription_ = nullptr;
    std::vector<DetectionMode> modes_;
};

} // namespace mirvak
