#pragma once

#include "Mirvak/cloud/CloudUploadState.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace mirvak {

class CloudUploadCoordinator;
class CloudUploadJobButtons;
class CloudUploadJobDelegate;
class CloudUploadJobListModel;

// The "Cloud backup" section of the General settings pane: where both
// destinations are set up (the synced folder; the Google desktop client and
// the connection), automatic backup is switched per destination, the last
// cloud message is read and dismissed, and every upload job is watched and
// steered. It keeps nothing of its own beyond whether its two groups are
// open: it reads the coordinator on each of its changes, and each control
// calls one coordinator operation, which returns at once.
//
// "Uploads (N)" is a list view over a job model with a painting delegate,
// so thousands of jobs make no widgets. GUI thread only.
class CloudStorageSettingsSection : public QWidget {
    Q_OBJECT

public:
    using ShowFile = std::function<void(const std::filesystem::path&)>;
    using OpenUrl = std::function<void(const QUrl&)>;

    // `existingMeetingIDs`: the ids of the meetings the archive lists now,
    // asked for when an automatic toggle changes. `showFile` shows a
    // finished copy in the file manager; `openUrl` opens the client setup
    // page (the desktop's browser when empty).
    CloudStorageSettingsSection(CloudUploadCoordinator& coordinator,
                                std::function<std::vector<std::string>()> existingMeetingIDs, ShowFile showFile,
                                OpenUrl openUrl = {}, QWidget* parent = nullptr);

    // What the section reads of the coordinator.
    struct Inputs {
        const CloudUploadState* state = nullptr;
        std::optional<std::string> problem;
        std::optional<std::string> accountID;
        bool signingIn = false;
        bool configured = false;
    };
    // What the section shows for them: texts, and which controls are there
    // and can be used.
    struct Look {
        std::string folder;
        std::string google;
        bool signInShown = false; // the progress and "Cancel sign-in"
        bool connectShown = false;
        std::string connectTitle;
        bool connectEnabled = false;
        bool disconnectShown = false;
        std::string importTitle;
        bool importEnabled = false;
        // Per destination, in their listed order.
        std::array<bool, 2> automaticOn{};
        std::array<bool, 2> automaticEnabled{};
        bool problemShown = false;
        // Empty: no uploads group.
        std::string uploadsTitle;
        bool operator==(const Look&) const = default;
    };
    static Look lookOf(const Inputs& inputs);

    void refresh();

    QLabel* folderValue() const { return folderValue_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    QLabel* googleValue() const { return googleValue_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QPushButton* cancelSignInButton() const { return cancelSignIn_; }
    QProgressBar* signInProgress() const { return signInProgress_; }
    QToolButton* setupToggle() const { return setupToggle_; }
    QWidget* setupGroup() const { return setupGroup_; }
    QPushButton* importButton() const { return import_; }
    QLabel* setupLink() const { return setupLink_; }
    QCheckBox* automaticToggle(std::size_t destination) const { return automatic_[destination]; }
    QWidget* problemRow() const { return problemRow_; }
    QLabel* problemText() const { return problemText_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QToolButton* uploadsToggle() const { return uploadsToggle_; }
    QListView* uploadsList() const { return uploadsList_; }
    CloudUploadJobListModel* jobs() const { return jobs_; }
    CloudUploadJobDelegate* jobDelegate() const { return delegate_; }
    // The real buttons of the rows in view.
    CloudUploadJobButtons* jobButtons() const { return jobButtons_; }

private:
    void fitList();

    QPointer<CloudUploadCoordinator> coordinator_;
    std::function<std::vector<std::string>()> existingMeetingIDs_;
    ShowFile showFile_;
    OpenUrl openUrl_;

    QLabel* folderValue_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    QLabel* googleValue_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QPushButton* cancelSignIn_ = nullptr;
    QProgressBar* signInProgress_ = nullptr;
    QToolButton* setupToggle_ = nullptr;
    QWidget* setupGroup_ = nullptr;
    QPushButton* import_ = nullptr;
    QLabel* setupLink_ = nullptr;
    QCheckBox* automatic_[2] = {nullptr, nullptr};
    QWidget* problemRow_ = nullptr;
    QLabel* problemText_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QToolButton* uploadsToggle_ = nullptr;
    QListView* uploadsList_ = nullptr;
    CloudUploadJobListModel* jobs_ = nullptr;
    CloudUploadJobDelegate* delegate_ = nullptr;
    CloudUploadJobButtons* jobButtons_ = nullptr;
};

} // namespace mirvak
