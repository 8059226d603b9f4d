#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudCoordinatorTask.h"
#include "Mirvak/cloud/CloudFilePickers.h"
#include "Mirvak/cloud/CloudStorageDestination.h"
#include "Mirvak/cloud/CloudCurlTransport.h"
#include "Mirvak/cloud/CloudUploadJob.h"
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "Mirvak/cloud/CloudUploadRequest.h"
#include "Mirvak/cloud/CloudUploadState.h"
#include "Mirvak/cloud/GoogleDriveCredentials.h"
#include "Mirvak/platform/LoopbackRedirectReceiver.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QObject>

#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class CloudOAuthCallback;
class CloudUploadQueue;
class CloudUploadSubscription;
class GoogleDriveAccount;
class SyncedFolderUploader;
class SecretStore;

// The front of cloud backup that the views, the main window and the
// application delegate talk to. It mirrors the upload queue's state, holds
// the one cloud message the user reads (`problem`), the upload waiting for
// consent (`pendingRequest`) and the Google connection, and turns the
// user's actions into calls on the queue, the Google account, the sign-in
// receiver and the synced-folder uploader.
//
// Threading. A QObject of the GUI thread; every operation returns at once.
// Each piece of work is a `CloudCoordinatorTask`: a chain of futures of
// the serialised services (the queue's executor, and the coordinator's own
// for the account, the folder uploader and the files it reads), each
// continued on the GUI thread with `continueOnGuiThread`. Every
// continuation first checks that the coordinator still exists and has not
// begun shutting down. `changed()` is emitted when one of the observed
// values (state, problem, pending request, account, signing in,
// configured) changes: `state` and `pendingRequest` on every write, the
// others only when the value differs.
//
// The mutation gate. Every user change except the sign-in, and every
// automatic backup pass, runs through it: at most one at a time; a change
// asked for while one runs is refused with "Wait for the current cloud
// setting or queue change to finish." and never queued. After the change
// (success or failure) the meetings whose processing settled meanwhile go
// to the queue's automatic pass. A sign-in does not hold the gate.
//
// Failures never reach the views as exceptions: a `CloudUploadError`
// becomes `problem` with its description, any other failure "Cloud storage
// is unavailable. Check Settings and retry. Your local recording is
// unchanged.", a cancellation nothing. `problem` keeps its text until a
// view clears it or a newer text replaces it.
//
// Shutdown runs inside the quit on the GUI thread and never waits for work
// that needs the GUI thread: see `shutdown`.
class CloudUploadCoordinator : public QObject {
    Q_OBJECT

public:
    using Task = std::shared_ptr<CloudCoordinatorTask>;

    // Where the coordinator stands in its life.
    enum class Phase { created,
                       starting,
                       running,
                       shuttingDown,
                       stopped };

    // The shared objects of one archive's cloud backup; the factory makes
    // them, tests make their own.
    struct Parts {
        std::shared_ptr<CloudUploadQueue> queue;
        std::shared_ptr<GoogleDriveAccount> account;
        std::shared_ptr<SyncedFolderUploader> folderUploader;
        // The sign-in receiver's listener and browser opener (the desktop's
        // browser when empty).
        LoopbackRedirectReceiver::Options receiver;
        // The desktop's file dialogs when a picker is empty.
        CloudFilePickers pickers;
    };

    // What the factory takes from its surroundings; empty members are the
    // application's: the user's keyring, Google's real hosts, the desktop's
    // browser and file dialogs.
    struct Services {
        std::shared_ptr<SecretStore> keyring;
        CloudCurlTransport::Options transport;
        LoopbackRedirectReceiver::Options receiver;
        CloudFilePickers pickers;
    };

    static constexpr const char* busyText = "Wait for the current cloud setting or queue change to finish.";
    static constexpr const char* fallbackText =
        "Cloud storage is unavailable. Check Settings and retry. Your local recording is unchanged.";
    // The largest Google client file that is read.
    static constexpr std::int64_t clientFileLimit = 65536;

    // Builds the whole cloud backup of the library at `archiveRoot`: the
    // keyring store of "local.mirvak.recorder.cloud" shared by the account
    // and the Drive uploader, the transport, the account, the synced-folder
    // uploader, the package builder over "CloudUploads/Packages" and the
    // queue over "CloudUploads/queue.json", both in the archive's support
    // folder, and the coordinator over them. Not started; touches neither
    // the disk, nor the keyring, nor the network, and cannot fail.
    static std::shared_ptr<CloudUploadCoordinator> make(const std::filesystem::path& archiveRoot,
                                                        Services services = {});
    // The parts `make` builds the coordinator over.
    static Parts standardParts(const std::filesystem::path& archiveRoot, Services services = {});
    // The cloud folder of an archive: "CloudUploads" in its support folder.
    static std::filesystem::path cloudFolder(const std::filesystem::path& archiveRoot);

    explicit CloudUploadCoordinator(Parts parts, QObject* parent = nullptr);
    ~CloudUploadCoordinator() override;

    // --- Observed values ---
    const CloudUploadState& state() const { return index_.state(); }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<CloudUploadRequest>& pendingRequest() const { return pendingRequest_; }
    const std::optional<std::string>& accountID() const { return accountID_; }
    bool signingIn() const { return signingIn_; }
    bool configured() const { return configured_; }
    Phase phase() const;

    // The views clear these (the alert's "OK", "Dismiss cloud message"; a
    // dismissed consent sheet).
    void setProblem(std::optional<std::string> problem);
    void setPendingRequest(std::optional<CloudUploadRequest> request);

    // --- Life ---
    // Start-up: reads the Google credentials and client, subscribes to the
    // queue (which loads its file and starts uploading) and mirrors its
    // snapshots. Returns the start-up task while it runs (the same one to
    // every call), nothing after a successful start-up or once shutting
    // down. A start-up that failed leaves the coordinator created, and the
    // next call tries again. Credentials that cannot be read leave Google
    // Drive unconnected and become `problem` only when the queue's state
    // shows Google Drive in use (`usesGoogleDrive`): a library that never
    // backed up there hears nothing of a keyring it does not need.
    Task start();
    // Stops everything in order, on the GUI thread: refuses every later
    // operation; cancels the sign-in and ends the receiver; cancels the
    // start-up and the running change, whose later steps then do nothing,
    // and waits for the off-GUI work they are waiting for; then asks the
    // queue to shut down (its upload back to pending, the file saved). The
    // returned future completes off the GUI thread, so the caller may wait
    // for it there; the snapshot mirror ends with it.
    std::shared_future<void> shutdown();

    // The meetings whose post-recording processing has settled (possibly
    // none): the finalized ones wait for the next automatic pass, one entry
    // per meeting, the later one kept. Returns the gate's task that will
    // hand them over, the running change's, or nothing. Virtual only so
    // that the recorder's tests can record the calls.
    virtual Task noteCompletedEntries(std::vector<ArchiveEntry> entries);

    // The latest job of the meeting per destination (synced folder first),
    // from the state mirrored now.
    CloudUploadJobIndex::Jobs jobs(std::string_view meetingID) const { return index_.jobs(meetingID); }

    // --- User actions ---
    // A finalized meeting to a destination that is set up: queued at once
    // when its consent stands, otherwise it becomes `pendingRequest`.
    void requestUpload(const ArchiveEntry& entry, CloudStorageDestination destination);
    // The consent sheet's approval: the request is queued with the consent.
    void approve(const CloudUploadRequest& request);
    // Asks for the synced folder, checks it and hands it to the queue.
    void chooseFolder();
    // Asks for the Google client JSON (at most 64 KiB) and stores it.
    void importGoogleClient();
    // Signs in to Google in the browser, replacing the connection once the
    // code has come back; nothing while a sign-in runs.
    void connectGoogle();
    void cancelSignIn();
    Task disconnectGoogle();
    void setAutomatic(CloudStorageDestination destination, bool enabled, std::vector<std::string> existingMeetingIDs);
    void retry(const CloudUploadJob& job);
    Task cancel(const CloudUploadJob& job);

    // Reads a Google client file: at most `clientFileLimit` bytes by the
    // size of the opened file, else "The client JSON is too large."; a
    // path that is no regular file fails. Any thread.
    static std::string readClientFile(const std::filesystem::path& file);

signals:
    void changed();

private:
    using Finish = std::function<void(std::exception_ptr)>;
    using Operation = std::function<void(const Task&, Finish)>;

    Task beginMutation(Operation operation);
    void report(const std::exception_ptr& error);
    void reportUnlessCancelled(const std::exception_ptr& error);
    void processCompletedEntries(const Task& task, std::function<void()> done);
    void finishSignIn();

    // Waits off the GUI thread for `future`, then on the GUI thread (unless
    // the coordinator is gone or shutting down) calls `next` with the
    // value; a failure, or one `next` throws, goes to `finish`.
    template <class T, class Next>
    void await(const Task& task, std::future<T> future, Finish finish, Next next);
    // `work` on the coordinator's own executor.
    template <class F>
    auto offGui(F work);

    Operation enqueueOperation(const ArchiveEntry& entry, CloudStorageDestination destination, bool approve);
    void runStartUp(const Task& task);
    void endStartUp(const Task& task);
    // What start-up read of the Google credentials: the stored ones, or
    // why they could not be read.
    struct CredentialsRead {
        std::optional<GoogleDriveCredentials> stored;
        std::exception_ptr failure;
    };
    // Whether the queue's state shows the library backing up to Google
    // Drive: a job, a consent or automatic backup of that destination.
    static bool usesGoogleDrive(const CloudUploadState& state);
    void subscribed(const Task& task, std::shared_ptr<CloudUploadSubscription> subscription,
                    std::exception_ptr unreadCredentials);
    void takeSnapshot();

    void setState(std::shared_ptr<const CloudUploadState> state);
    void setAccountID(std::optional<std::string> accountID);
    void setSigningIn(bool signingIn);
    void setConfigured(bool configured);

    // Observed.
    CloudUploadJobIndex index_;
    std::optional<std::string> problem_;
    std::optional<CloudUploadRequest> pendingRequest_;
    std::optional<std::string> accountID_;
    bool signingIn_ = false;
    bool configured_ = false;

    // Shared with the rest of cloud backup.
    std::shared_ptr<CloudUploadQueue> queue_;
    std::shared_ptr<GoogleDriveAccount> account_;
    std::shared_ptr<SyncedFolderUploader> folderUploader_;
    CloudFilePickers pickers_;
    std::unique_ptr<CloudOAuthCallback> callback_;

    // The snapshot subscription while running.
    std::shared_ptr<CloudUploadSubscription> observation_;
    Task initialization_;
    Task signInTask_;
    Task mutation_;
    std::map<std::string, ArchiveEntry> completedEntries_;
    bool initialized_ = false;
    bool shuttingDown_ = false;
    std::optional<std::shared_future<void>> stopped_;

    // Declared last: destroyed first, so that no work of it outlives the
    // objects it reads.
    SerialExecutor work_;
};

} // namespace mirvak
