#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class ArchiveWorkspaceModel;
class ArchiveWorkspaceRecoveryView;

// What the two organisation sheets (tags, save search) share: a
// window-modal dialog 440 wide with margins of 24, a column spaced by 16,
// the recovery block above a row of "Cancel" and the sheet's save button
// (Escape and Return). While the model saves, neither Escape nor the
// window's close button dismisses it. GUI thread only.
class ArchiveWorkspaceSheet : public QDialog {
    Q_OBJECT

public:
    ArchiveWorkspaceModel& workspace() const { return workspace_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    ArchiveWorkspaceRecoveryView* recovery() const { return recovery_; }

    void reject() override;

protected:
    ArchiveWorkspaceSheet(ArchiveWorkspaceModel& workspace, const QString& saveTitle, QWidget* parent);
    // The column the sheet fills before `finish` adds the recovery block
    // and the buttons.
    QVBoxLayout* column() const { return column_; }
    void finish();
    // Called on every change of the model, and once from `finish`.
    virtual void refresh() = 0;
    // The save button's action.
    virtual void save() = 0;
    void closeEvent(QCloseEvent* event) override;
    // Fits the height to the content once the layout has settled.
    void fitHeight();
    void showEvent(QShowEvent* event) override;

private:
    void fitNow();

    ArchiveWorkspaceModel& workspace_;
    QVBoxLayout* column_;
    ArchiveWorkspaceRecoveryView* recovery_ = nullptr;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace mirvak
