#pragma once

#include "Mirvak/recorder/MirvakProblem.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudUploadRequest.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QLabel;
class QMessageBox;

namespace mirvak {

class CloudUploadCoordinator;
class RecorderStore;

// The problem alert's buttons for a problem: "OK" alone, or "Open
// Settings" with "Cancel" for a problem that offers to open the desktop's
// settings.
struct ProblemAlertButton {
    enum class Role { accept, openSettings, cancel };
    std::string label;
    Role role = Role::accept;
    bool operator==(const ProblemAlertButton&) const = default;
};
std::vector<ProblemAlertButton> problemAlertButtons(const MirvakProblem& problem);

// The alert of cloud backup's message: "Cloud backup needs attention", the
// message as its text, and "OK" alone, which clears the message.
struct CloudProblemAlert {
    std::string title;
    std::string message;
    std::vector<ProblemAlertButton> buttons;
    bool operator==(const CloudProblemAlert&) const = default;
};
CloudProblemAlert cloudProblemAlert(const std::string& problem);

// The meeting the rename sheet opens for: the pending rename, unless it is
// the selected listed meeting, whose review screen renames it in its title.
std::optional<ArchiveEntry> renameSheetItem(const RecorderStore& store);

// "Moving meeting to Trash…" with an indeterminate bar, on a rounded
// translucent panel. It takes no input.
class TrashProgressOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TrashProgressOverlay(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The layer of presentations around the main window's content, each bound
// to an optional value of the recorder or of its cloud backup: it opens
// when the value becomes present and writes it back as absent when
// dismissed. Nothing is held here but the open dialogs: several windows
// each show the same problem, and dismissing it in one clears it in all,
// because the value is the recorder's (or cloud backup's).
class MainWindowPresentations : public QObject {
    Q_OBJECT

public:
    struct Slots {
        // Opens the desktop's settings for a permission (the problem's
        // recovery).
        std::function<void(SetupPermission)> openSettings;
        // The rename sheet for a meeting; absent until the sheet exists.
        std::function<QDialog*(RecorderStore&, const ArchiveEntry&, QWidget* parent)> renameSheet;
        // The new-collection popover for a meeting; absent until it exists.
        std::function<QWidget*(RecorderStore&, const ArchiveEntry&, QWidget* parent)> newCollectionPopover;
        // The upload consent sheet for cloud backup's pending request; absent
        // until the sheet exists.
        std::function<QDialog*(CloudUploadCoordinator&, const CloudUploadRequest&, QWidget* parent)> consentSheet;
    };

    MainWindowPresentations(RecorderStore& store, QWidget* content, Slots hooks);
    ~MainWindowPresentations() override;

    QMessageBox* problemAlert() const;
    TrashProgressOverlay* trashOverlay() const { return overlay_; }
    QDialog* renameSheet() const;
    QWidget* newCollectionPopover() const { return popover_; }
    QMessageBox* cloudAlert() const;
    QDialog* consentSheet() const;
    // Follows the recorder now (normally on each of its changes).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateProblemAlert();
    void updateOverlay();
    void placeOverlay();
    void updateRenameSheet();
    void updateNewCollectionPopover();
    void alertFinished(const MirvakProblem& shown, QObject* clicked);
    // Cloud backup's message and pending request, on each of its changes.
    void refreshCloud();
    void updateCloudAlert();
    void updateConsentSheet();

    RecorderStore& store_;
    QWidget* content_;
    Slots slots_;
    QPointer<QMessageBox> alert_;
    std::optional<MirvakProblem> alertProblem_;
    TrashProgressOverlay* overlay_ = nullptr;
    QPointer<QDialog> renameSheet_;
    std::optional<std::string> renameSheetMeeting_;
    QPointer<QWidget> popover_;
    std::optional<std::string> popoverMeeting_;
    bool wasRecording_ = false;
    CloudUploadCoordinator& cloud_;
    QPointer<QMessageBox> cloudAlert_;
    std::optional<std::string> cloudAlertProblem_;
    QPointer<QDialog> consentSheet_;
    std::optional<std::string> consentRequest_;
};

} // namespace mirvak
