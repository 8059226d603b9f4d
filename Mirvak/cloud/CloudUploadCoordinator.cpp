/*
 * Connects the GUI to the cloud upload queue: it subscribes to the queue, mirrors its state for
 * display and turns user actions into queue changes. Such a change runs as a task whose steps are
 * chained by await, which brings each result back to the GUI thread and sends a failure to the
 * task's finish function. A single gate, mutation_, admits one change at a time and then hands
 * waiting meetings to the automatic pass; start-up and sign-in have slots of their own. Once
 * shutdown has begun, await drops its continuations and the queue is stopped last.
 */
#include "Mirvak/cloud/CloudUploadCoordinator.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudKeyringStore.h"
#include "Mirvak/cloud/CloudOAuthCallback.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudUploadClock.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/CloudUploadQueue.h"
#include "Mirvak/cloud/CloudUploadSubscription.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "Mirvak/cloud/GoogleDriveUploader.h"
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/SecretStore.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// The coordinator's own texts for what the user must do first.
constexpr const char* notFinalizedText = "Finish this meeting before uploading a copy.";
constexpr const char* noConnectionText = "Connect Google Drive in General Settings first.";
constexpr const char* noFolderText = "Choose a synced folder in General Settings first.";
constexpr const char* tooLargeText = "The client JSON is too large.";

// A change that does nothing: the gate then hands the waiting meetings to
// the automatic pass.
void nothing(const CloudUploadCoordinator::Task&, const std::function<void(std::exception_ptr)>& finish) {
    finish(nullptr);
}

// The name the queue shows for a chosen folder: its last component.
std::string folderName(const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    std::string name = normal.filename().string();
    // A trailing slash survives normalisation and leaves an empty filename: "/data/Sync/" has the
    // parent path "/data/Sync", which then gives "Sync".
    if (name.empty()) {
        name = normal.parent_path().filename().string();
    }
    // The root "/" yields no component in either step, so the whole path is shown rather than an
    // empty name.
    return name.empty() ? normal.string() : name;
}

} // namespace

// --- Factory ----------------------------------------------------------------------

fs::path CloudUploadCoordinator::cloudFolder(const fs::path& archiveRoot) {
    return Archive::supportRoot(archiveRoot) / "CloudUploads";
}

std::shared_ptr<CloudUploadCoordinator> CloudUploadCoordinator::make(const fs::path& archiveRoot,
                                                                     Services services) {
    return std::make_shared<CloudUploadCoordinator>(standardParts(archiveRoot, std::move(services)));
}

CloudUploadCoordinator::Parts CloudUploadCoordinator::standardParts(const fs::path& archiveRoot, Services services) {
    const fs::path folder = cloudFolder(archiveRoot);
    std::shared_ptr<SecretStore> keyring = services.keyring ? services.keyring : SecretStore::system();
    // One store for the account and the Drive uploader, one account for the
    // coordinator and the Drive uploader, one folder uploader as the queue's
    // provider and the coordinator's folder check.
    auto secrets = std::make_shared<CloudKeyringStore>(std::move(keyring), CloudKeyringStore::defaultService);
    auto transport = std::make_shared<CloudCurlTransport>(std::move(services.transport));
    // One clock instance serves both the account and the queue, so the two read the time from the
    // same source.
    std::shared_ptr<CloudUploadClock> clock = CloudUploadClock::system();
    auto account = std::make_shared<GoogleDriveAccount>(secrets, transport, clock);
    auto folderUploader = std::make_shared<SyncedFolderUploader>(archiveRoot);
    auto builder = std::make_shared<CloudPackageBuilder>(archiveRoot, folder / "Packages");
    // The synced folder goes by the destination iCloudDrive throughout: requestUpload checks the
    // folder bookmark and the folder consent for that value.
    CloudUploadQueue::Providers providers{
        {CloudStorageDestination::iCloudDrive, folderUploader},
        {CloudStorageDestination::googleDrive, std::make_shared<GoogleDriveUploader>(account, secrets)},
    };
    auto queue = std::make_shared<CloudUploadQueue>(folder / "queue.json", std::move(builder), std::move(providers),
                                                    std::vector<double>{5, 30, 120}, clock);
    Parts parts;
    parts.queue = std::move(queue);
    parts.account = std::move(account);
    // The providers map above holds its own reference to this uploader, so moving the local
    // pointer takes nothing from the queue.
    parts.folderUploader = std::move(folderUploader);
    parts.receiver = std::move(services.receiver);
    parts.pickers = std::move(services.pickers);
    return parts;
}

CloudUploadCoordinator::CloudUploadCoordinator(Parts parts, QObject* parent)
    : QObject(parent),
      queue_(std::move(parts.queue)),
      account_(std::move(parts.account)),
      folderUploader_(std::move(parts.folderUploader)),
      pickers_(std::move(parts.pickers)),
      callback_(std::make_unique<CloudOAuthCallback>(std::move(parts.receiver))) {
    // The two pickers are filled in separately: a caller may supply just one of them and still get
    // the standard dialog for the other.
    const CloudFilePickers standard = CloudFilePickers::standard();
    if (!pickers_.chooseFolder) {
        pickers_.chooseFolder = standard.chooseFolder;
    }
    if (!pickers_.chooseClientFile) {
        pickers_.chooseClientFile = standard.chooseClientFile;
    }
}

CloudUploadCoordinator::~CloudUploadCoordinator() {
    // Work still under way stops at its next cancellation check; the
    // executor then joins it.
    for (const Task& task : {initialization_, mutation_, signInTask_}) {
        if (task) {
            task->cancel();
        }
    }
}

// --- Observed values ---------------------------------------------------------------

CloudUploadCoordinator::Phase CloudUploadCoordinator::phase() const {
    // Shutdown is tested first because initialized_ stays true afterwards. The wait of zero
    // seconds only polls the queue's future, so asking for the phase never blocks the GUI thread.
    if (shuttingDown_) {
        const bool ended = stopped_ && stopped_->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        return ended ? Phase::stopped : Phase::shuttingDown;
    }
    if (initialized_) {
        return Phase::running;
    }
    // The slot is emptied when start-up ends, so after a failed or cancelled start-up the phase is
    // `created` again and start() can be called once more.
    return initialization_ ? Phase::starting : Phase::created;
}

void CloudUploadCoordinator::setProblem(std::optional<std::string> problem) {
    // An unchanged text emits nothing: the same failure twice in a row gives listeners one signal,
    // not two.
    if (problem == problem_) {
        return;
    }
    problem_ = std::move(problem);
    emit changed();
}

void CloudUploadCoordinator::setPendingRequest(std::optional<CloudUploadRequest> request) {
    // Emits without comparing, unlike the setters that return early on an equal value; listeners
    // may be told of a request that did not change.
    pendingRequest_ = std::move(request);
    emit changed();
}

void CloudUploadCoordinator::setState(std::shared_ptr<const CloudUploadState> state) {
    // The index is rebuilt from each new state as a whole, so a lookup never mixes jobs of two
    // snapshots.
    index_ = CloudUploadJobIndex(std::move(state));
    emit changed();
}

void CloudUploadCoordinator::setAccountID(std::optional<std::string> accountID) {
    if (accountID == accountID_) {
        return;
    }
    accountID_ = std::move(accountID);
    emit changed();
}

void CloudUploadCoordinator::setSigningIn(bool signingIn) {
    if (signingIn == signingIn_) {
        return;
    }
    signingIn_ = signingIn;
    emit changed();
}

void CloudUploadCoordinator::setConfigured(bool configured) {
    if (configured == configured_) {
        return;
    }
    configured_ = configured;
    emit changed();
}

// --- Steps ------------------------------------------------------------------------

template <class T, class Next>
void CloudUploadCoordinator::await(const Task& task, std::future<T> future, Finish finish, Next next) {
    // Two parties need the result: the task waits on it during shutdown, and the continuation
    // takes its value. A plain std::future would serve only one of them.
    std::shared_future<T> shared = future.share();
    // Lets waitForWork block on this step even when its continuation is going to be abandoned.
    task->track([shared] { shared.wait(); });
    // The continuation reads the shared result through a future of its own.
    std::future<T> handed = std::async(std::launch::deferred, [shared]() -> T { return shared.get(); });
    // The deferred future starts no thread of its own; its body, shared.get(), runs when something
    // first waits on it or reads it.
    continueOnGuiThread(this, std::move(handed),
                        [this, task, finish = std::move(finish), next = std::move(next)](std::future<T> ready) mutable {
                            // Must come before `next`, which may call await on the same task and
                            // track the following future.
                            task->untrack();
                            if (shuttingDown_) {
                                return; // abandoned: shutdown waits for nothing on this thread
                            }
                            // The try block covers `next` as well as the result, so an exception
                            // thrown by the continuation ends the task through `finish` just like
                            // a failed step.
                            try {
                                if constexpr (std::is_void_v<T>) {
                                    // There is no value to take, but get() rethrows an exception
                                    // stored in the future; without it a failed void step would
                                    // pass for a success.
                                    ready.get();
                                    next();
                                } else {
                                    next(ready.get());
                                }
                            } catch (...) {
                                finish(std::current_exception());
                            }
                        });
}

template <class F>
auto CloudUploadCoordinator::offGui(F work) {
    // The work runs outside the GUI thread. Callers therefore capture shared pointers and copies
    // instead of `this`, and no member of the coordinator is read from there.
    return work_.submit(std::move(work));
}

void CloudUploadCoordinator::report(const std::exception_ptr& error) {
    // Rethrowing is the way to learn the type behind an exception_ptr: a CloudUploadError is
    // described in its own terms, anything else gets the general fallback text.
    try {
        std::rethrow_exception(error);
    } catch (const CloudUploadError& failure) {
        setProblem(describe(failure));
    } catch (...) {
        setProblem(std::string(fallbackText));
    }
}

void CloudUploadCoordinator::reportUnlessCancelled(const std::exception_ptr& error) {
    // A null error means success, so a Finish function can pass on whatever it was given without
    // testing it first.
    if (error && !isCancellation(error)) {
        report(error);
    }
}

// --- The gate ---------------------------------------------------------------------

CloudUploadCoordinator::Task CloudUploadCoordinator::beginMutation(Operation operation) {
    // A null return means the change was not admitted: silently during shutdown, with the busy
    // message when another change holds the gate.
    if (shuttingDown_) {
        return nullptr;
    }
    if (mutation_) {
        setProblem(std::string(busyText));
        return nullptr;
    }
    auto task = std::make_shared<CloudCoordinatorTask>();
    // The gate closes before the operation runs, so a change requested from inside the operation
    // is refused rather than interleaved with it.
    mutation_ = task;
    Finish finish = [this, task](std::exception_ptr error) {
        reportUnlessCancelled(error);
        // After a failed change as after a successful one.
        processCompletedEntries(task, [this, task] {
            // The gate reopens only after the automatic pass. The slot is emptied before
            // task->finish(), so that code waiting for the task finds the gate open and can begin
            // its own change at once.
            if (mutation_ == task) {
                mutation_.reset();
            }
            task->finish();
        });
    };
    // An operation may throw before it reaches its first await. Without this catch `finish` would
    // never be called and the gate would stay closed.
    try {
        operation(task, finish);
    } catch (...) {
        finish(std::current_exception());
    }
    // The task may already have ended here: with `nothing` as the operation and no meetings
    // waiting, finish runs synchronously and mutation_ is empty again.
    return task;
}

void CloudUploadCoordinator::processCompletedEntries(const Task& task, std::function<void()> done) {
    // The end of the loop formed with `again` below. Before start-up has completed the meetings
    // are left in completedEntries_, where subscribed() finds them later.
    if (!initialized_ || shuttingDown_ || task->isCancelled() || completedEntries_.empty()) {
        done();
        return;
    }
    std::vector<ArchiveEntry> entries;
    entries.reserve(completedEntries_.size());
    for (auto& [id, entry] : completedEntries_) {
        entries.push_back(std::move(entry));
    }
    // Taken for good: a failed pass does not put them back.
    completedEntries_.clear();
    // The pass goes on with meetings noted meanwhile.
    auto again = [this, task, done] { processCompletedEntries(task, done); };
    // Each round sends the whole batch. With A and B waiting, the first round sends both; if C is
    // noted while it runs, the second sends C alone, and the third call finds the map empty and
    // ends the pass.
    await(
        task, queue_->enqueueAutomatic(std::move(entries), accountID_, task->stopToken()),
        [this, again](std::exception_ptr error) {
            // A failed batch is reported but does not end the loop, so meetings noted while it ran
            // still get their turn.
            reportUnlessCancelled(error);
            again();
        },
        again);
}

// --- Start-up ---------------------------------------------------------------------

CloudUploadCoordinator::Task CloudUploadCoordinator::start() {
    if (shuttingDown_) {
        return nullptr;
    }
    // A second call during start-up shares the running task instead of subscribing twice.
    if (initialization_) {
        return initialization_;
    }
    // A subscription is kept only by a start-up that succeeded, so there is nothing left to start.
    if (observation_) {
        return nullptr;
    }
    auto task = std::make_shared<CloudCoordinatorTask>();
    initialization_ = task;
    runStartUp(task);
    return task;
}

// Chains three steps, each begun only when the one before has answered: read the credentials,
// check the stored client, subscribe to the queue. Cancellation is checked after each of them and
// ends the task without a message.
void CloudUploadCoordinator::runStartUp(const Task& task) {
    Finish failed = [this, task](std::exception_ptr error) {
        if (!shuttingDown_) {
            reportUnlessCancelled(error);
        }
        endStartUp(task);
    };
    std::shared_ptr<GoogleDriveAccount> account = account_;
    // Credentials that cannot be read (no keyring on the session bus, say)
    // matter only to a library that backs up to Google Drive: the failure
    // waits for the queue's state to tell.
    auto read = [account]() -> CredentialsRead {
        try {
            return {account->credentials(), nullptr};
        } catch (const CancellationError&) {
            // A rethrown cancellation reaches `failed` and ends start-up. Other failures are
            // returned as a value instead, which lets the remaining steps go on.
            throw;
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    };
    await(task, offGui(std::move(read)), failed, [this, task, failed, account](CredentialsRead credentials) {
        std::optional<std::string> connection;
        if (credentials.stored) {
            connection = credentials.stored->connectionID;
        }
        if (task->isCancelled()) {
            endStartUp(task);
            return;
        }
        // A stored client is only a question of whether it reads.
        auto stored = offGui([account] {
            try {
                account->configuration();
                return true;
            } catch (...) {
                return false;
            }
        });
        await(task, std::move(stored), failed,
              [this, task, failed, connection, unread = credentials.failure](bool configured) {
                  if (task->isCancelled()) {
                      endStartUp(task);
                      return;
                  }
                  // Has to precede the subscription: subscribed() may start an automatic pass at
                  // once, and that pass hands accountID_ to the queue.
                  setAccountID(connection);
                  setConfigured(configured);
                  // The wake runs on the queue's executor: it posts one
                  // queued call, which takes the newest snapshot.
                  QPointer<CloudUploadCoordinator> guard(this);
                  // The relay is fetched here, on the GUI thread, and the wake merely posts to it.
                  // The guard is tested inside the posted call, because the coordinator may be
                  // destroyed between the posting and the call.
                  QObject* relay = detail::guiThreadRelay();
                  auto wake = [guard, relay] {
                      QMetaObject::invokeMethod(
                          relay,
                          [guard] {
                              if (guard) {
                                  guard->takeSnapshot();
                              }
                          },
                          Qt::QueuedConnection);
                  };
                  await(task, queue_->subscribe(std::move(wake)), failed,
                        [this, task, unread](std::shared_ptr<CloudUploadSubscription> subscription) {
                            subscribed(task, std::move(subscription), unread);
                        });
              });
    });
}

bool CloudUploadCoordinator::usesGoogleDrive(const CloudUploadState& state) {
    // One sign is enough: a recorded consent, automatic backup to Google Drive, or a single job
    // for it, whatever that job's status.
    if (state.googleConsentAccountID || state.automaticDestinations.contains(CloudStorageDestination::googleDrive)) {
        return true;
    }
    return std::any_of(state.jobs.begin(), state.jobs.end(), [](const CloudUploadJob& job) {
        return job.destination == CloudStorageDestination::googleDrive;
    });
}

void CloudUploadCoordinator::subscribed(const Task& task, std::shared_ptr<CloudUploadSubscription> subscription,
                                        std::exception_ptr unreadCredentials) {
    if (task->isCancelled()) {
        endStartUp(task); // letting go of the subscription ends it
        return;
    }
    // Set before any pass can begin, since processCompletedEntries returns at once while this is
    // false.
    initialized_ = true;
    observation_ = std::move(subscription);
    // Also needed before the credentials check below, which reads the mirrored state to learn
    // whether Google Drive is in use.
    takeSnapshot(); // the current one, already in the slot
    // A Google connection never made raises no alert.
    if (unreadCredentials && usesGoogleDrive(state())) {
        report(unreadCredentials);
    }
    if (completedEntries_.empty()) {
        endStartUp(task);
        return;
    }
    // Meetings noted before the subscription go to the first pass.
    Task gate = mutation_ ? mutation_ : beginMutation(nothing);
    if (!gate) {
        endStartUp(task);
        return;
    }
    // Start-up counts as finished only when this first pass has ended. If a change was already
    // running, its own closing pass takes the waiting meetings, and start-up simply follows that
    // task.
    gate->whenFinished([this, task] { endStartUp(task); });
}

void CloudUploadCoordinator::endStartUp(const Task& task) {
    // The comparison keeps a task from clearing a slot that holds a different one. Waiters are
    // told last, when the phase no longer reads `starting`.
    if (initialization_ == task) {
        initialization_.reset();
    }
    task->finish();
}

void CloudUploadCoordinator::takeSnapshot() {
    // A posted wake can arrive before subscribed() has stored the subscription, or after shutdown
    // has let go of it. Dropping the early one loses nothing, as subscribed() takes the current
    // snapshot itself.
    if (shuttingDown_ || !observation_) {
        return;
    }
    std::shared_ptr<const CloudUploadSnapshot> snapshot = observation_->take();
    // Several wakes may be posted before the first of them runs; a later one can find that the
    // snapshot was already taken.
    if (!snapshot) {
        return;
    }
    // The aliasing constructor points at the state inside the snapshot but shares ownership of the
    // whole snapshot: nothing is copied, and the state lives as long as this pointer or a copy of
    // it.
    setState(std::shared_ptr<const CloudUploadState>(snapshot, &snapshot->state));
    // A snapshot without a problem never clears the message.
    if (snapshot->problem) {
        setProblem(*snapshot->problem);
    }
}

// --- Shutdown ---------------------------------------------------------------------

std::shared_future<void> CloudUploadCoordinator::shutdown() {
    // Later calls get the same future, so the steps below run once.
    if (stopped_) {
        return *stopped_;
    }
    // Comes first: from here on a step that completes starts no further one, and beginMutation,
    // start and connectGoogle refuse new work.
    shuttingDown_ = true;
    completedEntries_.clear();
    if (signInTask_) {
        signInTask_->cancel();
    }
    // A sign-in may be waiting for the browser's redirect, which is not a future tracked by the
    // task; this ends that wait.
    callback_->finish(std::make_exception_ptr(CancellationError()));
    // These copies keep the tasks alive through both loops, even if a slot is emptied meanwhile.
    // All are cancelled before the first wait, so they wind down side by side rather than one
    // after another.
    const Task running[] = {initialization_, mutation_, signInTask_};
    for (const Task& task : running) {
        if (task) {
            task->cancel();
        }
    }
    // What they wait for runs off this thread and ends soon once cancelled
    // (a queue change, a keyring call, a token exchange); their steps on
    // this thread are abandoned. Waiting for it keeps a change that was
    // already on its way to the queue from landing after the queue's own
    // shutdown.
    for (const Task& task : running) {
        if (task) {
            task->waitForWork();
        }
    }
    // Sharing the future lets phase() poll it while callers hold copies of their own.
    stopped_ = queue_->shutdown().share();
    observation_.reset();
    return *stopped_;
}

// --- Automatic backup -------------------------------------------------------------

CloudUploadCoordinator::Task CloudUploadCoordinator::noteCompletedEntries(std::vector<ArchiveEntry> entries) {
    if (shuttingDown_) {
        return nullptr;
    }
    for (ArchiveEntry& entry : entries) {
        if (entry.meeting.state == SessionState::finalized) {
            // The ID is copied out first because the next statement moves the entry away. A
            // meeting noted twice keeps its latest entry.
            const std::string id = entry.meeting.id();
            completedEntries_.insert_or_assign(id, std::move(entry));
        }
    }
    // Before start-up has completed, the meetings just wait in the map. While a change runs, its
    // closing pass will take them, so the caller gets that change's task to follow; null means no
    // change is running.
    if (initialized_ && !completedEntries_.empty() && !mutation_) {
        return beginMutation(nothing);
    }
    return mutation_;
}

// --- Uploads and consent ----------------------------------------------------------

void CloudUploadCoordinator::requestUpload(const ArchiveEntry& entry, CloudStorageDestination destination) {
    // A request ends in one of three ways: a message saying what must be done first, an upload
    // when consent is already recorded, or a pending request that approve() turns into an upload.
    if (entry.meeting.state != SessionState::finalized) {
        setProblem(std::string(notFinalizedText));
        return;
    }
    // Read from the mirrored state, so the answer comes even while a
    // change runs.
    bool consented = false;
    switch (destination) {
    case CloudStorageDestination::googleDrive:
        if (!accountID_) {
            setProblem(std::string(noConnectionText));
            return;
        }
        // Consent belongs to one connection: given for A, it does not count once B is connected,
        // and the user is asked again. accountID_ is known to hold a value here, so two empty
        // optionals cannot pass for consent.
        consented = state().googleConsentAccountID == accountID_;
        break;
    case CloudStorageDestination::iCloudDrive:
        if (!state().folderBookmark) {
            setProblem(std::string(noFolderText));
            return;
        }
        consented = state().folderConsent;
        break;
    }
    if (consented) {
        beginMutation(enqueueOperation(entry, destination, false));
        return;
    }
    setPendingRequest(CloudUploadRequest{entry, destination});
}

void CloudUploadCoordinator::approve(const CloudUploadRequest& request) {
    // The argument may refer to pendingRequest_ itself, which the next statement clears; hence the
    // copy.
    const CloudUploadRequest approved = request;
    setPendingRequest(std::nullopt);
    // Refused by a running change, the approval is dropped with the
    // gate's message; the user asks again.
    beginMutation(enqueueOperation(approved.entry, approved.destination, true));
}

CloudUploadCoordinator::Operation CloudUploadCoordinator::enqueueOperation(const ArchiveEntry& entry,
                                                                           CloudStorageDestination destination,
                                                                           bool approve) {
    // Stays empty for the synced folder, which has no account.
    std::optional<std::string> accountID;
    if (destination == CloudStorageDestination::googleDrive) {
        accountID = accountID_; // the connection at the moment the gate opens
    }
    // Everything needed from the entry is copied into the operation, which may outlive the
    // caller's reference while its await is under way.
    return [this, queue = queue_, directory = entry.directory, meetingID = entry.meeting.id(),
            title = entry.displayTitle(), destination, accountID, approve](const Task& task, Finish finish) {
        await(task, queue->enqueue(directory, meetingID, title, destination, accountID, approve, task->stopToken()),
              finish, [finish] { finish(nullptr); });
    };
}

// --- Synced folder and Google client ----------------------------------------------

void CloudUploadCoordinator::chooseFolder() {
    // The dialog may answer after the coordinator is gone, hence the guard. No folder in the
    // answer means no change at all. The gate is taken only after the choice, so an open dialog
    // holds up no other change.
    QPointer<CloudUploadCoordinator> guard(this);
    pickers_.chooseFolder([guard](std::optional<fs::path> folder) {
        if (!guard || !folder) {
            return;
        }
        CloudUploadCoordinator* self = guard.data();
        self->beginMutation([self, folder = *folder, uploader = self->folderUploader_,
                             queue = self->queue_](const Task& task, Finish finish) {
            // Both calls run off the GUI thread, and a folder that fails validate() throws before
            // the bookmark is made, so the queue keeps its former folder.
            auto checked = self->offGui([uploader, folder] {
                uploader->validate(folder);
                return CloudFolderBookmark::make(folder);
            });
            self->await(task, std::move(checked), finish, [self, task, finish, queue, folder](std::string bookmark) {
                self->await(task, queue->setFolder(std::move(bookmark), folderName(folder)), finish,
                            [finish] { finish(nullptr); });
            });
        });
    });
}

void CloudUploadCoordinator::importGoogleClient() {
    QPointer<CloudUploadCoordinator> guard(this);
    pickers_.chooseClientFile([guard](std::optional<fs::path> file) {
        if (!guard || !file) {
            return;
        }
        CloudUploadCoordinator* self = guard.data();
        self->beginMutation([self, file = *file, account = self->account_](const Task& task, Finish finish) {
            // If reading or importing throws, `finish` reports it and configured_ keeps its former
            // value.
            auto imported = self->offGui([account, file] { account->importClient(readClientFile(file)); });
            // Importing again replaces the client; the connection stays.
            self->await(task, std::move(imported), finish, [self, finish] {
                self->setConfigured(true);
                finish(nullptr);
            });
        });
    });
}

// Returns the complete contents or throws; a partly read text never reaches the caller. It runs on
// the work executor and uses no state of the coordinator.
std::string CloudUploadCoordinator::readClientFile(const fs::path& file) {
    // The chosen path may name the file through links; the file itself
    // must be a regular one (a FIFO would stall the read).
    std::error_code resolving;
    const fs::path resolved = fs::canonical(file, resolving);
    if (resolving) {
        throw PosixError(resolving.value(), file.string(), "Open the client JSON");
    }
    std::optional<FileDescriptor> opened =
        openRegularFile(AT_FDCWD, resolved, O_RDONLY | O_CLOEXEC, file.string(), "Open the client JSON");
    if (!opened) {
        throw PosixError(EINVAL, file.string(), "Open the client JSON");
    }
    struct stat status {};
    // The size is asked of the open descriptor rather than the path, so it is that of the very
    // file read below, even if the path is replaced meanwhile.
    if (::fstat(opened->get(), &status) != 0) {
        throw PosixError(errno, file.string(), "Read the size of the client JSON");
    }
    // A file of exactly clientFileLimit bytes is still accepted; one byte more is refused before
    // any content is read.
    if (status.st_size > clientFileLimit) {
        throw CloudUploadError::invalid(tooLargeText);
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        // read() may deliver less than the buffer holds, so only a count of 0 marks the end. A
        // file of 20000 bytes could arrive as 16384, then 3616, then 0.
        const ssize_t count = ::read(opened->get(), buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the call before any byte was transferred, so trying again loses
            // nothing.
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, file.string(), "Read the client JSON");
        }
        if (count == 0) {
            return contents;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

// --- Google sign-in ---------------------------------------------------------------

void CloudUploadCoordinator::connectGoogle() {
    // Sign-in does not pass through the mutation gate: other changes can run while the browser is
    // open. A second request during a sign-in is ignored without a message.
    if (signingIn_ || shuttingDown_) {
        return;
    }
    setSigningIn(true);
    auto task = std::make_shared<CloudCoordinatorTask>();
    signInTask_ = task;
    Finish end = [this, task](std::exception_ptr error) {
        reportUnlessCancelled(error);
        if (signInTask_ == task) {
            finishSignIn();
        }
        task->finish();
    };
    std::shared_ptr<GoogleDriveAccount> account = account_;
    await(task, offGui([account] { return account->configuration(); }), end,
          [this, task, end, account](GoogleDesktopConfiguration configuration) {
              // Both values are fresh for each attempt. In the OAuth code flow, `state` ties the
              // redirect to this request, and the verifier is given again when the code is
              // exchanged, to prove that the same client asked for it.
              const std::string state = GoogleDriveAccount::randomToken();
              const std::string verifier = GoogleDriveAccount::randomToken();
              QPointer<CloudUploadCoordinator> guard(this);
              callback_->authorize(
                  configuration, state, verifier,
                  [this, guard, task, end, account, verifier](CloudOAuthCallback::Outcome outcome) {
                      // This callback does not come through await, so it makes the shutdown check
                      // itself. The guard is tested first because shuttingDown_ is a member of an
                      // object that may be gone.
                      if (!guard || shuttingDown_) {
                          return;
                      }
                      if (outcome.error) {
                          end(outcome.error);
                          return;
                      }
                      if (task->isCancelled()) {
                          end(std::make_exception_ptr(CancellationError()));
                          return;
                      }
                      // Every sign-in first drops the previous connection
                      // and its consent, the same account's too.
                      const CloudOAuthCallback::Authorization authorization = *outcome.authorization;
                      // The order matters: the queue disconnects, accountID_ is cleared, the
                      // stored credentials are removed, and only then is the code exchanged. If
                      // the exchange fails, the mirrored state shows no connection instead of the
                      // old account.
                      await(task, queue_->disconnectGoogleDrive(), end,
                            [this, task, end, account, verifier, authorization] {
                                setAccountID(std::nullopt);
                                auto removed = offGui([account] {
                                    account->secrets()->remove(GoogleDriveAccount::credentialsAccount);
                                });
                                await(task, std::move(removed), end,
                                      [this, task, end, account, verifier, authorization] {
                                          auto exchanged = offGui([account, verifier, authorization,
                                                                   stop = task->stopToken()] {
                                              // The redirect URI must be the one used in the
                                              // authorization request, since OAuth servers compare
                                              // the two. The stop token carries a cancellation
                                              // into the exchange.
                                              return account->completeSignIn(authorization.code, verifier,
                                                                             authorization.redirectURI, stop);
                                          });
                                          await(task, std::move(exchanged), end, [this, end](std::string connection) {
                                              setAccountID(std::move(connection));
                                              end(nullptr);
                                          });
                                      });
                            });
                  },
                  task->stopToken());
          });
}

void CloudUploadCoordinator::cancelSignIn() {
    // The slot is not emptied here: signingIn_ stays true until the task's own `end` has run.
    if (signInTask_) {
        signInTask_->cancel();
    }
    // Ends a waiting browser redirect at once; the task then takes its
    // quiet cancellation path.
    callback_->finish(std::make_exception_ptr(CancellationError()));
}

void CloudUploadCoordinator::finishSignIn() {
    // The slot is emptied before the flag changes, because setSigningIn emits changed(). A
    // listener that calls connectGoogle() in response stores a new task, which a later reset would
    // throw away.
    signInTask_.reset();
    setSigningIn(false);
}

CloudUploadCoordinator::Task CloudUploadCoordinator::disconnectGoogle() {
    // Takes effect even when the gate then refuses the disconnection because another change is
    // running.
    cancelSignIn();
    return beginMutation([this, queue = queue_, account = account_](const Task& task, Finish finish) {
        // accountID_ is cleared last, after both the queue and the keyring have succeeded. If
        // either fails, the account still shows as connected and the user can disconnect again.
        await(task, queue->disconnectGoogleDrive(), finish, [this, task, finish, account] {
            auto removed = offGui([account] { account->secrets()->remove(GoogleDriveAccount::credentialsAccount); });
            // The stored client, and so `configured`, stays.
            await(task, std::move(removed), finish, [this, finish] {
                setAccountID(std::nullopt);
                finish(nullptr);
            });
        });
    });
}

// --- Queue changes ----------------------------------------------------------------

void CloudUploadCoordinator::setAutomatic(CloudStorageDestination destination, bool enabled,
                                          std::vector<std::string> existingMeetingIDs) {
    beginMutation([this, queue = queue_, destination, enabled,
                   existing = std::move(existingMeetingIDs)](const Task& task, Finish finish) {
        // The pass that follows a change begins after this call has completed, so meetings still
        // waiting are handed over only once the queue has the new setting.
        await(task, queue->setAutomatic(destination, enabled, existing), finish, [finish] { finish(nullptr); });
    });
}

void CloudUploadCoordinator::retry(const CloudUploadJob& job) {
    // Only the ID is captured, since the reference may point into a state that the next snapshot
    // replaces.
    beginMutation([this, queue = queue_, id = job.id](const Task& task, Finish finish) {
        await(task, queue->retry(id), finish, [finish] { finish(nullptr); });
    });
}

CloudUploadCoordinator::Task CloudUploadCoordinator::cancel(const CloudUploadJob& job) {
    // Cancels the queue's job, not a task of the coordinator, and is itself a change that the gate
    // may refuse; null is returned then. Otherwise the task ends after the queue has answered and
    // the automatic pass is over.
    return beginMutation([this, queue = queue_, id = job.id](const Task& task, Finish finish) {
        await(task, queue->cancel(id), finish, [finish] { finish(nullptr); });
    });
}

} // namespace mirvak
