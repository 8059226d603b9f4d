#pragma once

#include "Mirvak/meeting/MeetingCollectionCreationModel.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// The new-collection popover: "New collection", the meeting it adds, the
// name field ("new-meeting-collection-name"), a hint, the failure of the
// last attempt and the buttons: "Creating" while it runs, "Cancel"
// (Escape) and "Create and Add" (Return). It closes itself once the
// collection exists; while it creates, nothing closes it (not even a click
// outside). The field takes the focus when shown. GUI thread only.
class NewMeetingCollectionView : public QFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 390;

    NewMeetingCollectionView(std::string meetingTitle, MeetingCollectionCreationModel* model,
                             QWidget* parent = nullptr);
    ~NewMeetingCollectionView() override;

    MeetingCollectionCreationModel& model() const { return *model_; }
    QLineEdit* nameField() const { return field_; }
    QLabel* meetingLabel() const { return meeting_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }
    QWidget* progressRow() const { return progress_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void save();

    MeetingCollectionCreationModel* model_ = nullptr;
    QLabel* meeting_ = nullptr;
    QLineEdit* field_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QWidget* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
};

} // namespace mirvak
