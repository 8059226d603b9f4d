#pragma once

#include "Mirvak/meeting/MeetingRenameModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// The rename sheet: "Rename meeting", a line of explanation, the title
// field ("meeting-rename-title"), the live validation or failure message,
// the index warning of a save whose indexing failed, and the buttons:
// "Saving title" while it saves, "Cancel" (Escape; "Done" once saved) and
// "Rename" (Return; gone once saved). It closes by itself after a save
// without warning; while it saves it cannot be closed. The field takes the
// focus when shown. GUI thread only.
class MeetingRenameView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 430;

    MeetingRenameView(std::string title, MeetingRenameModel::SaveTitle saveTitle, QWidget* parent = nullptr);

    MeetingRenameModel& model() const { return *model_; }
    QLineEdit* titleField() const { return field_; }
    ProblemLabel* messageLabel() const { return message_; }
    QLabel* warningLabel() const { return warning_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* renameButton() const { return rename_; }
    QWidget* progressRow() const { return progress_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void save();

    MeetingRenameModel* model_ = nullptr;
    QLineEdit* field_ = nullptr;
    ProblemLabel* message_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* rename_ = nullptr;
};

} // namespace mirvak
