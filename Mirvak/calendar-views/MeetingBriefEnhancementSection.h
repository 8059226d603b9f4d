#pragma once

#include "MirvakCore/calendar/MeetingBrief.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace mirvak {

class MeetingBriefModel;

// The "AI notes" of one brief: the notes the AI service wrote with the
// service named, the request's progress or failure, and the controls that
// ask for notes and withdraw the consent. Nothing is sent before the user
// agrees for the configured service in the consent alert. Shows nothing at
// all without an AI service. Everything but the alert being up lives in
// the model; the section redraws whenever the model changes.
class MeetingBriefEnhancementSection : public QWidget {
    Q_OBJECT

public:
    MeetingBriefEnhancementSection(MeetingBrief brief, MeetingBriefModel* model, QWidget* parent = nullptr);

    // The window-modal alert while it is up, for the tests.
    QMessageBox* consentAlert() const { return alert_; }

private:
    void rebuild();
    void ask();
    void askConsent();

    MeetingBrief brief_;
    QPointer<MeetingBriefModel> model_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QMessageBox> alert_;
};

} // namespace mirvak
