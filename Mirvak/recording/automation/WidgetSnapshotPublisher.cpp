/*
 * Keeps a widget's snapshot in step with the recorder by writing it when something it shows
 * changes and again on a heartbeat. Store signals and processing callbacks are compared with a key
 * of what was last seen; a difference schedules a publication, and requests made while one is
 * under way are merged into it. A publication is up to three passes, each reading the automation's
 * status, checking it against the store and writing. The widget's timeline is reloaded only if the
 * written snapshot differs in a way that counts. The steps are asynchronous, so callbacks hold a
 * QPointer and check it before touching the publisher.
 */
#include "Mirvak/recording/automation/WidgetSnapshotPublisher.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/BootClockTimer.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "MirvakCore/platform/Error.h"

#include <chrono>

namespace mirvak {

namespace {

// The writer is captured by reference, so it must outlive the returned functions; the constructor
// passes the publisher's own member.
WidgetSnapshotPublisher::Functions applicationFunctions(WidgetSnapshotWriter& writer) {
    WidgetSnapshotPublisher::Functions functions;
    functions.readStatus = [](RecordingAutomationActions::Answer<RecorderAutomationSnapshot> answer) {
        RecordingAutomation::shared().status({}, std::move(answer));
    };
    functions.writeSnapshot = [&writer](const RecorderWidgetSnapshot& snapshot,
                                        std::function<void(std::exception_ptr)> done) {
        // The shared automation is passed here, not the publisher, so the callback given by
        // publishOnce has to check for itself that the publisher still exists.
        continueOnGuiThread(&RecordingAutomation::shared(), writer.write(snapshot),
                            [done = std::move(done)](std::future<void> written) {
                                try {
                                    // get rethrows whatever the write threw; the catch turns it
                                    // into an exception_ptr, so a failed write is reported through
                                    // done and does not escape into the event loop.
                                    written.get();
                                    done(nullptr);
                                } catch (...) {
                                    done(std::current_exception());
                                }
                            });
    };
    functions.reloadTimeline = [] {
        RecordingAutomation::shared().reloadWidgetTimelines(std::string(RecorderWidgetSnapshot::kind));
    };
    // armHeartbeat re-arms from inside then. If the timer cannot start, then is never called and
    // no further beat is tried.
    functions.heartbeat = [](QObject* context, std::function<void()> then) {
        try {
            BootClockTimer::start(std::chrono::seconds(WidgetSnapshotPublisher::heartbeatSeconds), context,
                                  std::move(then));
        } catch (const std::exception&) {
            // No timer on this system: the status is still written on every
            // change, only its date is not renewed while nothing changes.
        }
    };
    functions.now = [] { return Date::now(); };
    return functions;
}

// Paused is tested first, so a store that reports both paused and recording counts as paused.
RecorderAutomationState localState(const RecorderStore& store) {
    if (store.isPaused()) {
        return RecorderAutomationState::paused;
    }
    return store.isRecording() ? RecorderAutomationState::recording : RecorderAutomationState::idle;
}

WidgetRecorderState widgetState(RecorderAutomationState state) {
    switch (state) {
    case RecorderAutomationState::idle:
        return WidgetRecorderState::idle;
    case RecorderAutomationState::recording:
        return WidgetRecorderState::recording;
    case RecorderAutomationState::paused:
        return WidgetRecorderState::paused;
    }
    // Only for a value outside the enumerators; publishOnce chooses unavailable itself when the
    // reading cannot be used.
    return WidgetRecorderState::unavailable;
}

} // namespace

WidgetSnapshotPublisher::WidgetSnapshotPublisher(RecorderStore& store, QObject* parent)
    : WidgetSnapshotPublisher(store, Functions{}, parent) {}

WidgetSnapshotPublisher::WidgetSnapshotPublisher(RecorderStore& store, Functions functions, QObject* parent)
    : QObject(parent), store_(&store) {
    // Each function falls back on its own, so a caller can replace the clock alone and keep the
    // rest. All must be set before armHeartbeat below, which calls functions_.heartbeat at once.
    const Functions defaults = applicationFunctions(writer_);
    functions_.readStatus = functions.readStatus ? std::move(functions.readStatus) : defaults.readStatus;
    functions_.writeSnapshot = functions.writeSnapshot ? std::move(functions.writeSnapshot) : defaults.writeSnapshot;
    functions_.reloadTimeline =
        functions.reloadTimeline ? std::move(functions.reloadTimeline) : defaults.reloadTimeline;
    functions_.heartbeat = functions.heartbeat ? std::move(functions.heartbeat) : defaults.heartbeat;
    functions_.now = functions.now ? std::move(functions.now) : defaults.now;

    // Taken before connecting, so a first signal that changes nothing relevant is ignored; the
    // initial snapshot comes from the schedulePublish call at the end.
    watched_ = watchedKey();
    connect(&store, &RecorderStore::changed, this, &WidgetSnapshotPublisher::storeChanged);
    if (ProcessingCoordinator* processing = store.processing()) {
        QPointer<WidgetSnapshotPublisher> self(this);
        processingListener_ = processing->addChangeListener([self] {
            if (self) {
                self->storeChanged();
            }
        });
    }
    armHeartbeat();
    schedulePublish();
}

WidgetSnapshotPublisher::~WidgetSnapshotPublisher() {
    // The store may be gone before the publisher, and a listener number of 0 counts as none
    // registered.
    if (store_ && store_->processing() && processingListener_ != 0) {
        store_->processing()->removeChangeListener(processingListener_);
    }
}

// Gives each meeting the label of its first running or queued job in list order; later jobs of
// that meeting are passed over. A meeting whose jobs are all in other states gets no entry and so
// no label in the widget. For a running job, any kind other than summary reads as Transcribing.
std::map<std::string, std::string> WidgetSnapshotPublisher::processingLabels(const std::vector<ProcessingJob>& jobs) {
    std::map<std::string, std::string> labels;
    for (const ProcessingJob& job : jobs) {
        if (job.state != ProcessingJobState::running && job.state != ProcessingJobState::queued) {
            continue;
        }
        if (labels.contains(job.request.meetingID)) {
            continue;
        }
        std::string label = "Processing queued";
        if (job.state == ProcessingJobState::running) {
            label = job.request.kind == ProcessingKind::summary ? "Summarizing" : "Transcribing";
        }
        labels.emplace(job.request.meetingID, std::move(label));
    }
    return labels;
}

// Collects what the snapshot depends on, using revision numbers in place of the archive's
// contents. Anything newly shown in the widget must be added here too, or a change to it waits for
// the next heartbeat or another change. Elapsed time is left out, so its passing alone publishes
// nothing.
WidgetSnapshotPublisher::WatchedKey WidgetSnapshotPublisher::watchedKey() const {
    WatchedKey key;
    if (!store_) {
        return key;
    }
    key.isRecording = store_->isRecording();
    key.isPaused = store_->isPaused();
    key.isQuitting = store_->isQuitting();
    key.archiveRevision = store_->archiveRevision();
    key.organizationRevision = store_->organizationRevision();
    key.title = store_->title();
    key.showTitles = store_->widgetShowMeetingTitles();
    if (const ProcessingCoordinator* processing = store_->processing()) {
        key.hasProcessing = true;
        key.processingRevision = processing->revision();
        // The jobs' listing is replaced without a revision of its own: what
        // the labels read of it is part of the key.
        for (const ProcessingJob& job : processing->jobs()) {
            key.jobs += job.request.meetingID;
            // Kind and state are added as one character each: meeting "a" with kind 1 and state 0
            // adds "a10".
            key.jobs += static_cast<char>('0' + static_cast<int>(job.request.kind));
            key.jobs += static_cast<char>('0' + static_cast<int>(job.state));
        }
        if (const auto& active = processing->activeJob()) {
            key.jobs += "|" + active->request.meetingID;
        }
    }
    return key;
}

// The store's signal also covers changes the widget does not show; an equal key stops them here,
// before a status read and a write.
void WidgetSnapshotPublisher::storeChanged() {
    WatchedKey key = watchedKey();
    if (watched_ && *watched_ == key) {
        return;
    }
    watched_ = std::move(key);
    schedulePublish();
}

// Each beat publishes and arms the next. It goes straight to schedulePublish, past the key
// comparison, because the snapshot's date must be renewed even when nothing has changed.
void WidgetSnapshotPublisher::armHeartbeat() {
    QPointer<WidgetSnapshotPublisher> self(this);
    functions_.heartbeat(this, [self] {
        if (!self) {
            return;
        }
        self->schedulePublish();
        self->armHeartbeat();
    });
}

// --- Publication -------------------------------------------------------------------

void WidgetSnapshotPublisher::schedulePublish() {
    // publishing_ is true from here until finishDrain, so ten calls in one turn of the event loop
    // queue a single drain, and the later nine only set pending_.
    if (publishing_) {
        pending_ = true;
        return;
    }
    publishing_ = true;
    QPointer<WidgetSnapshotPublisher> self(this);
    // Queued, so the first pass runs after the current code has returned and sees all the changes
    // made in this turn, not a half-updated store.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->drain();
            }
        },
        Qt::QueuedConnection);
}

void WidgetSnapshotPublisher::drain() {
    attempt_ = 0;
    // Requests made before this point are covered by the first pass, which has yet to read the
    // store.
    pending_ = false;
    QPointer<WidgetSnapshotPublisher> self(this);
    publishOnce(true, [self](bool retryWanted) {
        if (self) {
            self->afterPass(retryWanted);
        }
    });
}

// Decides after each pass whether another follows. Passes run with attempt_ at 0, 1 and 2, so
// there are at most three, whether they repeat because a reading was inconsistent or because a
// change arrived meanwhile. This bound keeps a store that changes constantly from holding the
// drain open.
void WidgetSnapshotPublisher::afterPass(bool retryWanted) {
    if (retryWanted) {
        pending_ = true;
        if (attempt_ == 2) {
            finishDrain();
            return;
        }
        ++attempt_;
    } else {
        ++attempt_;
        // With one change during the first pass, attempt_ becomes 1 and a second pass runs; if
        // that one is quiet, the drain ends.
        if (!(pending_ && attempt_ != 3)) {
            finishDrain();
            return;
        }
    }
    // Cleared before the pass starts, so a change that arrives while it runs sets it again.
    pending_ = false;
    QPointer<WidgetSnapshotPublisher> self(this);
    // The third pass gets allowRetry false (2 < 2), so it writes an inconsistent reading as
    // unavailable and does not ask for another pass.
    publishOnce(attempt_ < 2, [self](bool again) {
        if (self) {
            self->afterPass(again);
        }
    });
}

void WidgetSnapshotPublisher::finishDrain() { publishing_ = false; }

// Every path must call done once: until it leads to finishDrain, publishing_ stays true and later
// requests only set pending_. True asks for a repeat; false means this pass is over, even if the
// write failed.
void WidgetSnapshotPublisher::publishOnce(bool allowRetry, std::function<void(bool)> done) {
    if (!store_) {
        done(false);
        return;
    }
    // The status arrives later, so folder, worker generation and state are noted now and compared
    // then. This keeps a status read across a change from being paired with the newer store.
    const auto folderBefore = store_->activeDirectory();
    const Uuid generationBefore = store_->workerGeneration();
    const RecorderAutomationState before = localState(*store_);
    QPointer<WidgetSnapshotPublisher> self(this);
    functions_.readStatus([self, allowRetry, done, folderBefore, generationBefore,
                           before](RecorderAutomationSnapshot status, std::exception_ptr failure) {
        if (!self || !self->store_) {
            done(false);
            return;
        }
        RecorderStore& store = *self->store_;
        const RecorderAutomationState after = localState(store);
        const bool consistent = before == after && folderBefore == store.activeDirectory() && generationBefore == store.workerGeneration();
        if (!consistent && allowRetry) {
            done(true);
            return;
        }
        // Even with a steady store, the automation may fail or report another state; its elapsed
        // time is used only if neither happened.
        const bool agrees = consistent && !failure && status.state == after;
        const bool quitting = store.isQuitting();

        std::vector<WidgetMeeting> meetings;
        const auto labels =
            store.processing() ? processingLabels(store.processing()->jobs()) : std::map<std::string, std::string>{};
        for (const ArchiveEntry& entry : store.entries()) {
            // Counts the meetings taken, not the entries looked at, so skipped sessions do not use
            // up places.
            if (meetings.size() == RecorderWidgetSnapshot::maximumMeetings) {
                break;
            }
            const SessionState state = entry.meeting.state;
            if (state != SessionState::finalized && state != SessionState::incomplete) {
                continue;
            }
            const auto label = labels.find(entry.meeting.id());
            meetings.push_back(WidgetMeeting::make(
                entry.meeting.id(), entry.meeting.title(), entry.meeting.startedAt, entry.durationSeconds,
                label == labels.end() ? std::nullopt : std::optional<std::string>(label->second)));
        }
        const auto active = store.activeEntry();
        const std::string title = active ? active->meeting.title() : store.title();
        // Idle needs no agreement from the automation, as there is no elapsed time to show. If the
        // status read fails, an idle store gives idle with 0 seconds, while a recording one gives
        // unavailable with 0. Quitting or an inconsistent reading gives unavailable in any state.
        const WidgetRecorderState state = consistent && !quitting && (agrees || after == RecorderAutomationState::idle)
                                              ? widgetState(after)
                                              : WidgetRecorderState::unavailable;
        const RecorderWidgetSnapshot snapshot =
            RecorderWidgetSnapshot::make(self->functions_.now(), state, agrees ? status.elapsedSeconds : 0, title,
                                         meetings, store.widgetShowMeetingTitles());

        self->functions_.writeSnapshot(snapshot, [self, snapshot, done](std::exception_ptr writeFailed) {
            if (!self || !self->store_) {
                done(false);
                return;
            }
            // A failed write leaves lastSnapshot_ as it was, so the next successful one is
            // compared with what was really written last.
            if (writeFailed) {
                self->store_->setWidgetProblem(std::string(problemPrefix) + describe(writeFailed));
                done(false);
                return;
            }
            const auto& last = self->lastSnapshot_;
            // Elapsed time counts only while paused. During a recording it grows with each
            // snapshot, so 60 to 120 seconds is written without a reload, while a paused 60
            // turning into 75 reloads. A newer date alone does not reload either.
            const bool changed = !last || last->state != snapshot.state || last->meetings != snapshot.meetings || last->title != snapshot.title || last->showTitles != snapshot.showTitles || (snapshot.state == WidgetRecorderState::paused && last->elapsedSeconds != snapshot.elapsedSeconds);
            if (changed) {
                self->functions_.reloadTimeline();
            }
            self->lastSnapshot_ = snapshot;
            // Cleared only when a problem is set, so an ordinary write makes no call that alters
            // the store.
            if (self->store_->widgetProblem()) {
                self->store_->setWidgetProblem(std::nullopt);
            }
            done(false);
        });
    });
}

} // namespace mirvak
