// The capture worker as the recorder runs it: the launch with its request
// and journal, the messages the worker reports, the watchdog, the stop
// timeout and the reconciliation of every exit.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/capture/CaptureLifecycleJournal.h"
#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/capture/LiveTranscriptionCapture.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "Mirvak/recorder/BootClockTimer.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/MeetingIdentity.h"
#include "Mirvak/recorder/WorkerSupervision.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <utility>

#include <fmt/format.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view requestFileName = "capture-request.json";
constexpr std::string_view logFileName = "worker.log";
constexpr std::string_view unexpectedStopMessage =
    "Recording stopped unexpectedly. Everything recorded so far is saved; choose New Recording to record again.";

// What of a recording is kept: the segments its worker finished. The one
// it was writing has no end written, so it cannot be played and is not
// counted. `over` tells whether the worker has ended.
std::string keptText(const Meeting& meeting, bool over) {
    double end = 0;
    for (const Segment& segment : meeting.segments) {
        end = std::max(end, segment.start + segment.duration);
    }
    if (!(end > 0)) {
        return over ? "Nothing of it could be saved: its first part was not finished."
                    : "Nothing of it is saved yet: its first part is not finished.";
    }
    return "The recording up to " + playbackTimestamp(end, false) + " is saved; what came after it " +
           (over ? "was lost." : "may be lost.");
}

std::string flag(bool value) { return value ? "true" : "false"; }

// Seconds as the journal writes them: the shortest decimal text.
std::string seconds(double value) { return fmt::format("{}", value); }

std::string windowText(const std::optional<std::uint32_t>& windowID) {
    return windowID ? std::to_string(*windowID) : std::string("none");
}

std::int64_t committedBytes(const Meeting& meeting) {
    std::int64_t total = 0;
    for (const Segment& segment : meeting.segments) {
        total += segment.bytes;
    }
    return total;
}

// A track that has gone quiet: an error, no sample yet, or its last sample
// more than `staleTrackSeconds` before `now` (host uptime).
bool isStale(const TrackHealth& track, double now) {
    return track.error.has_value() || !track.lastCallback.has_value()
           || *track.lastCallback < now - RecorderStore::staleTrackSeconds;
}

// The worker's log: created when missing, appended to, never followed
// through a symbolic link (a link there could point the worker's output at
// any file of the user). Opened before the worker starts, so that a log that
// cannot be written is told apart from a worker that cannot start.
FileDescriptor openWorkerLog(const fs::path& file) {
    FileDescriptor log(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!log) {
        throw PosixError(errno, file.string(), "open");
    }
    return log;
}

// What detection hears of a worker's health: the first quiet track's
// error, or that its samples are awaited; none while every track delivers.
std::optional<std::string> trackProblem(const std::vector<TrackHealth>& tracks, double now) {
    for (const TrackHealth& track : tracks) {
        if (isStale(track, now)) {
            return track.error ? *track.error : "Waiting for samples from " + track.id;
        }
    }
    return std::nullopt;
}

// What a meeting folder holds before its worker has recorded anything:
// the manifest, the journals, the capture request and the worker's log.
constexpr std::string_view manifestFileName = "manifest.json";
constexpr std::array<std::string_view, 7> bookkeepingFileNames = {
    manifestFileName,
    "events.jsonl",
    requestFileName,
    logFileName,
    "recorder-events.jsonl",
    "worker-runtime-events.jsonl",
    "detection-events.jsonl",
};

// Whether the worker refused its start for want of free space: a reason
// of its own, not one that access to the sources could explain.
bool refusedForFreeSpace(const std::optional<std::string>& workerError) {
    return workerError == WorkerMessage::freeSpaceRefusalDetail;
}

// Removes the folder of a start whose worker refused it before recording,
// and the day folders above it that this leaves empty. Only a folder that
// holds bookkeeping alone goes: a segment in the manifest, or any other
// entry (media, a partial segment, a note, a folder), may be something
// recorded and keeps it whole. The manifest goes last, so that a removal
// failing part way leaves the meeting listed as before. Returns whether
// the meeting is gone (its manifest removed).
bool removeUnrecordedFolder(const fs::path& folder, const fs::path& root) {
    try {
        if (!Archive::read(folder).segments.empty()) {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const auto known = std::find(bookkeepingFileNames.begin(), bookkeepingFileNames.end(), name);
        if (known == bookkeepingFileNames.end() || !it->is_regular_file(error) || it->is_symlink(error)) {
            return false;
        }
        if (name != manifestFileName) {
            files.push_back(it->path());
        }
    }
    if (error) {
        return false;
    }
    files.push_back(folder / manifestFileName);
    for (const fs::path& file : files) {
        if (!fs::remove(file, error) && error) {
            return false;
        }
    }
    if (::rmdir(folder.c_str()) != 0) {
        // Something was written meanwhile; it stays, the meeting is gone.
        return true;
    }
    // Only empty folders go (rmdir refuses any other), and never the
    // library's root or anything outside it.
    const auto belowRoot = [&root](const fs::path& location) {
        const fs::path relative = location.lexically_relative(root);
        return !relative.empty() && relative != "." && *relative.begin() != "..";
    };
    for (fs::path parent = folder.parent_path(); belowRoot(parent); parent = parent.parent_path()) {
        if (::rmdir(parent.c_str()) != 0) {
            break;
        }
    }
    return true;
}

} // namespace

// --- Launch ----------------------------------------------------------------------------

void RecorderStore::launchWorker(const fs::path& directory, std::optional<std::uint32_t> windowID,
                                 std::optional<RecordingQuality> quality) {
    if (isQuitting_) {
        throw Error("Mirvak is quitting");
    }
    if (process_) {
        throw Error("A capture worker is already active");
    }
    const Meeting manifest = Archive::read(directory);
    unstartedFolder_.reset();
    if (const std::int64_t bytes = committedBytes(manifest); bytes != committedRecordingBytes_) {
        setCommittedRecordingBytes(bytes);
    }
    write(lastMarkedMoment_, std::nullopt);
    write(momentProblem_, std::nullopt);
    const Uuid generation = Uuid::random();
    setWorkerGeneration(generation);
    setSpeakerWorkerStarted(false);
    stopBrowserCapture();
    setRequestedStop(false);
    setRequestedStopReason(std::nullopt);
    setWorkerError(std::nullopt);
    setWorkerUnresponsive(false);
    workerTerminatedAfterStopTimeout_ = false;
    recordWorkerEvent("worker_launch_requested",
                      {{"windowID", windowText(windowID)}, {"automatic", flag(currentDetectionID_.has_value())}},
                      directory);

    CaptureRequest request;
    if (quality) {
        std::vector<std::string> microphones(selectedMics_.begin(), selectedMics_.end());
        const RecordingOptions options = activeRecordingOptions_ ? *activeRecordingOptions_ : recordingOptions();
        std::optional<std::string> microphoneSource;
        if (options.microphone) {
            microphoneSource = "microphone";
        }
        request = CaptureRequest(directory, windowID, std::move(microphones), false, microphoneSource, *quality,
                                 options);
    } else {
        request = previousCaptureRequest(directory, windowID);
    }
    if (liveTranscriptDirectory_ != directory) {
        setLiveTranscript(LiveTranscriptHistory());
        setLiveTranscriptDirectory(directory);
    }
    decideLiveTranscription(request);
    const fs::path requestFile = directory / requestFileName;
    Archive::encode(request, requestFile);

    const fs::path logFile = directory / logFileName;
    FileDescriptor log = openWorkerLog(logFile);
    ChildProcess::Options options;
    options.executable = environment_.workerExecutable;
    options.arguments = {"--capture-worker", requestFile.string()};
    options.standardInput = ChildProcess::Stream::pipe;
    options.standardOutput = ChildProcess::Stream::pipe;
    options.standardErrorFile = logFile;
    // A Ctrl+C or hang-up of the terminal Mirvak was started from reaches
    // Mirvak, which stops the recording and waits for the worker to close
    // its segment; sent to the worker as well, it would end it at once and
    // lose that segment.
    options.ownProcessGroup = true;
    std::shared_ptr<ChildProcess> process;
    try {
        process = std::make_shared<ChildProcess>(std::move(options));
    } catch (const std::exception& error) {
        recordWorkerEvent("worker_launch_failed", lifecycleErrorFields(error), directory);
        throw;
    }
    log = FileDescriptor(); // the child has its own

    // Both handlers hand over to the GUI thread, in the order the worker
    // produced them; they hold the store weakly.
    QPointer<RecorderStore> self(this);
    QObject* relay = detail::guiThreadRelay();
    auto onMessage = [relay, self, generation](WorkerMessage message) {
        QMetaObject::invokeMethod(
            relay,
            [self, generation, message = std::move(message)] {
                if (self) {
                    self->handleWorkerMessage(message, generation);
                }
            },
            Qt::QueuedConnection);
    };
    auto onExit = [relay, self, generation](ExitStatus status) {
        QMetaObject::invokeMethod(
            relay,
            [self, generation, status] {
                if (self) {
                    self->handleWorkerExit(status, generation);
                }
            },
            Qt::QueuedConnection);
    };
    supervision_ = WorkerSupervision::start(process, std::move(onMessage), std::move(onExit));
    setProcess(std::move(process));
    setHealth({});
    recordWorkerEvent("worker_launched", {{"windowID", windowText(windowID)}}, directory);
    recordingIndicator_->reset();
    liveInsights().start(request.liveTranscription.has_value());
    setIsPaused(false);
    setPhase("Starting capture");
    const Date now = Date::now();
    setStartupTime(now);
    setLastMessage(now);
    startupUptime_ = environment_.uptime();
    lastMessageUptime_ = startupUptime_;
    armWatchdog();
}

CaptureRequest RecorderStore::previousCaptureRequest(const fs::path& directory,
                                                     std::optional<std::uint32_t> windowID) {
    CaptureRequest request = Archive::decode<CaptureRequest>(directory / requestFileName);
    if (!request.quality) {
        request.quality = RecordingQuality().normalized();
    }
    setActiveRecordingOptions(request.recordingOptions);
    request.windowID = windowID;
    request.microphoneIDs.assign(selectedMics_.begin(), selectedMics_.end());
    return request;
}

void RecorderStore::decideLiveTranscription(CaptureRequest& request) {
    request.liveTranscription.reset();
    // Only the switch of processing is stored so far: the engine is the
    // on-device one with its live transcript on.
    const bool excluded = request.recordingOptions && !request.recordingOptions->transcription;
    if (!excluded && processingEnabled()) {
        const fs::path model = environment_.applicationSupportRoot / OnDeviceSpeechModel::parentFolderName
                               / OnDeviceSpeechModel::folderName;
        request.liveTranscription = LiveTranscriptionConfiguration{"", model.string()};
    }
    // The capture worker's first live status for the on-device engine.
    setLiveTranscriptStatus(request.liveTranscription ? LiveTranscriptionCapture::loadingSpeechModelStatus
                                                      : "Live transcription is off");
}

void RecorderStore::armWatchdog() {
    delete watchdog_;
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(watchdogInterval);
    QPointer<RecorderStore> self(this);
    connect(watchdog_, &QTimer::timeout, this, [self] {
        if (self) {
            self->watchdogFired();
        }
    });
    watchdog_->start();
}

void RecorderStore::recordWorkerEvent(std::string_view kind, std::map<std::string, std::string> fields,
                                      const std::optional<fs::path>& directory) {
    fields["generation"] = workerGeneration_.text();
    if (process_) {
        fields["workerPID"] = std::to_string(process_->pid());
    }
    if (currentDetectionID_) {
        fields["detectionID"] = *currentDetectionID_;
    }
    recordCaptureLifecycle(kind, CaptureLifecycleProducer::recorder, fields,
                           directory ? directory : activeDirectory_);
}

// --- Messages ------------------------------------------------------------------------------

void RecorderStore::handleWorkerMessage(const WorkerMessage& message, const Uuid& generation) {
    if (generation != workerGeneration_ || !process_) {
        return;
    }
    if (message.kind == "liveStatus" || message.kind == "liveTranscript") {
        // Live rows are not a sign of life: the live helper runs apart
        // from the capture.
        if (requestedStop_) {
            return;
        }
        if (message.liveTranscript) {
            appendLiveTranscript(*message.liveTranscript);
        }
        if (message.detail) {
            setLiveTranscriptStatus(*message.detail);
        }
        return;
    }
    const double now = environment_.uptime();
    if (workerUnresponsive_) {
        recordWorkerEvent("worker_responsive_again", {{"secondsSinceMessage", seconds(now - lastMessageUptime_)}});
        setWorkerUnresponsive(false);
    }
    setLastMessage(Date::now());
    lastMessageUptime_ = now;
    if (message.committedBytes && *message.committedBytes != committedRecordingBytes_) {
        setCommittedRecordingBytes(*message.committedBytes);
    }
    if (message.health) {
        setHealth(*message.health);
        if (phase_ != "Stopping" && phase_ != "Pausing") {
            const bool degraded = std::any_of(message.health->begin(), message.health->end(),
                                              [now](const TrackHealth& track) { return isStale(track, now); });
            setPhase(degraded ? "Recording · degraded" : "Recording");
            const auto& notice = recordingIndicator_->currentNotice();
            if (notice && isLive(notice->status)) {
                recordingIndicator_->reportHealth(workerError_.has_value() || phase_ == "Recording · degraded", now);
            }
        }
        // Every health report renews the browser captures' leases.
        startBrowserCapture();
    }
    if (message.kind == "started") {
        unstartedFolder_.reset();
        recordWorkerEvent("worker_started", {{"requestedStop", flag(requestedStop_)}});
        if (!requestedStop_) {
            setSpeakerWorkerStarted(true);
            setPhase("Recording · verifying");
            recordingIndicator_->show(workerError_ ? RecordingIndicatorStatus::degraded
                                                   : RecordingIndicatorStatus::recording,
                                      currentMeetingTitle(), now);
            startBrowserCapture();
        }
        // Detection learns of the start even when a stop was asked for: its
        // stop is then on the way.
        if (currentDetectionID_ && detection_) {
            detection_->captureStarted(*currentDetectionID_);
        }
    }
    if (message.health && currentDetectionID_ && detection_) {
        detection_->captureHealth(*currentDetectionID_, trackProblem(*message.health, now));
    }
    if (message.kind == "error") {
        recordWorkerEvent("worker_error", {{"requestedStop", flag(requestedStop_)}});
        setWorkerError(message.detail.value_or("Recording ran into a problem. Everything recorded so far is saved."));
        // A setup test refused before it started is told in setup's test
        // panel once the worker is gone; no alert waits for a main window.
        if (!(isSetupTest_ && unstartedFolder_ && unstartedFolder_ == activeDirectory_)) {
            setProblem(MirvakProblem::make("Problem While Recording", *workerError_));
        }
        if (recordingIndicator_->currentNotice() && !requestedStop_) {
            recordingIndicator_->show(RecordingIndicatorStatus::degraded, std::nullopt, now);
        }
    }
}

std::string RecorderStore::currentMeetingTitle() const {
    if (activeDirectory_) {
        try {
            return Archive::read(*activeDirectory_).title();
        } catch (const std::exception&) {
            // Unreadable: the indicator's title, else the default.
        }
    }
    if (const auto& notice = recordingIndicator_->currentNotice()) {
        return notice->meetingTitle;
    }
    return "Meeting";
}

// --- Watchdog and stop timeout ----------------------------------------------------------------

void RecorderStore::watchdogFired() {
    if (!process_) {
        return;
    }
    const double now = environment_.uptime();
    const double silence = now - lastMessageUptime_;
    const double age = now - startupUptime_;
    if (!(silence > unresponsiveSilenceSeconds && age > unresponsiveAgeSeconds)) {
        return;
    }
    if (!workerUnresponsive_) {
        setWorkerUnresponsive(true);
        recordWorkerEvent("worker_unresponsive", {{"secondsSinceMessage", seconds(silence)},
                                                  {"secondsSinceLaunch", seconds(age)},
                                                  {"requestedStop", flag(requestedStop_)}});
    }
    setPhase("Worker unresponsive");
    if (recordingIndicator_->currentNotice() && !requestedStop_) {
        recordingIndicator_->show(RecordingIndicatorStatus::degraded, std::nullopt, now);
    }
    if (workerTerminatedAfterStopTimeout_) {
        // The recorder is closing it: that alert stands until the exit.
        return;
    }
    std::string kept;
    if (activeDirectory_) {
        try {
            kept = keptText(Archive::read(*activeDirectory_), false) + " ";
        } catch (const std::exception&) {
            // Without the manifest nothing can be said of what is kept.
        }
    }
    // Once the user has pressed Stop, the stop is under way: asking for it
    // again would leave them nothing to do.
    setProblem(MirvakProblem::make("Recording Stopped Responding",
                                   kept + (requestedStop_ ? "Mirvak has asked it to stop and closes it if it has not "
                                                            "stopped within 15 seconds of that request."
                                                          : "Stop this recording, then start a new one.")));
}

bool RecorderStore::isCurrentRunningWorker(const std::shared_ptr<ChildProcess>& process) const {
    return process && process == process_ && supervision_ && !supervision_->exited();
}

void RecorderStore::enforceStopTimeout(std::weak_ptr<ChildProcess> process) {
    QPointer<RecorderStore> self(this);
    try {
        BootClockTimer::start(stopTimeout, this, [self, process] {
            if (self) {
                self->stopTimedOut(process);
            }
        });
    } catch (const std::exception&) {
        // Without a boot-clock timer the monotonic one still bounds the
        // stop, only not across a suspend.
        QTimer::singleShot(stopTimeout, this, [self, process] {
            if (self) {
                self->stopTimedOut(process);
            }
        });
    }
}

void RecorderStore::stopTimedOut(const std::weak_ptr<ChildProcess>& weakProcess) {
    const std::shared_ptr<ChildProcess> process = weakProcess.lock();
    if (!isCurrentRunningWorker(process)) {
        return;
    }
    std::string kept;
    if (activeDirectory_) {
        try {
            kept = " " + keptText(Archive::read(*activeDirectory_), false);
        } catch (const std::exception&) {
            // Without the manifest nothing can be said of what is kept.
        }
    }
    setProblem(MirvakProblem::make("Recording Took Too Long to Stop", "Mirvak is closing the recording now." + kept));
    recordWorkerEvent("worker_stop_timeout", {{"timeoutSeconds", std::to_string(stopTimeout.count())},
                                              {"reason", requestedStopReason_.value_or("unknown")}});
    workerTerminatedAfterStopTimeout_ = true;
    process->terminate();
    // A worker that ignores SIGTERM must not leave the recording
    // "Stopping" for ever; it is killed once detection's wait has given
    // up on it, so that the refusal of a worker that does not stop is
    // what detection reports.
    static_assert(std::chrono::duration<double>(stopTimeout + killAfterTerminate).count() > workerExitWaitLimit);
    QPointer<RecorderStore> self(this);
    std::weak_ptr<ChildProcess> again = process;
    QTimer::singleShot(killAfterTerminate, this, [self, again] {
        const auto target = again.lock();
        if (self && self->isCurrentRunningWorker(target)) {
            target->kill();
        }
    });
}

// --- Exit reconciliation ------------------------------------------------------------------------

void RecorderStore::handleWorkerExit(const ExitStatus& status, const Uuid& generation) {
    if (generation != workerGeneration_) {
        return;
    }
    setSpeakerWorkerStarted(false);
    stopBrowserCapture();
    const std::optional<fs::path> folder = activeDirectory_;
    const std::string workerPID = process_ ? std::to_string(process_->pid()) : std::string("unknown");
    const std::string title = currentMeetingTitle();
    const bool tellIndicator = activeDirectory_.has_value() || recordingIndicator_->currentNotice().has_value();

    const bool setupTest = isSetupTest_;
    setIsSetupTest(false);
    delete watchdog_;
    watchdog_ = nullptr;
    supervision_.reset();
    setProcess(nullptr);
    const std::optional<std::string> detectionID = currentDetectionID_;

    const int statusNumber = status.code ? *status.code : status.signal.value_or(0);
    const bool statusZero = status.code == 0;
    std::string stateAtExit = "unavailable";
    std::string finalState = "unavailable";
    std::optional<std::string> problemMessage;
    bool incomplete = false;
    bool hadSegments = false;
    bool pauseCompleted = false;
    bool failed = false;
    std::optional<std::string> meetingID;
    std::optional<std::string> typedTitle;
    bool removedFolder = false;

    // A worker that refused the start it was launched for (too little free
    // space, the window gone, ...) before it reported its start recorded
    // nothing: the meeting made for that start goes, and the alert and the
    // indicator still say why; for a setup test, setup's test panel does,
    // beside the test it offers again, instead of an alert that would wait
    // for the main window.
    auto refusesStart = [&] {
        return folder && unstartedFolder_ == folder && workerError_ && !pauseCompleted && !hadSegments;
    };

    // The manifest could not be read or repaired: the recording is over,
    // whatever the worker did.
    auto manifestFailed = [&](const std::exception& error) {
        recordWorkerEvent("worker_exit_manifest_failed", lifecycleErrorFields(error), folder);
        problemMessage = describe(error);
        setProblem(MirvakProblem::make("Recording Stopped Unexpectedly", *problemMessage));
        setIsPaused(false);
        setActiveDirectory(std::nullopt);
        setPhase("Ready");
        failed = true;
    };

    if (!folder) {
        failed = !statusZero;
    } else {
        std::optional<Meeting> manifest;
        try {
            manifest = Archive::read(*folder);
        } catch (const std::exception& error) {
            manifestFailed(error);
        }
        if (manifest) {
            if (const std::int64_t bytes = committedBytes(*manifest); bytes != committedRecordingBytes_) {
                setCommittedRecordingBytes(bytes);
            }
            hadSegments = !manifest->segments.empty();
            meetingID = manifest->id();
            if (setupTest) {
                // The test's own title is not one the user typed: the field
                // gets back what it held before the test.
                typedTitle = titleBeforeSetupTest_;
            } else if (manifest->titleEditedByUser.value_or(false)) {
                typedTitle = manifest->title();
            }
            bool repaired = true;
            bool unexpected = !requestedStop_ || !statusZero;
            // For a worker that never closed its recording: what recovery
            // kept of it, said in place of a promise that all was saved.
            std::optional<std::string> recoveredText;
            switch (manifest->state) {
            case SessionState::recording:
                stateAtExit = "recording";
                unexpected = true;
                try {
                    recoveredText = "Recording stopped unexpectedly. " + keptText(archive_.recover(*folder), true) +
                                    " Choose New Recording to record again.";
                } catch (const std::exception& error) {
                    repaired = false;
                    manifestFailed(error);
                }
                break;
            case SessionState::paused:
                stateAtExit = "paused";
                if (requestedStop_) {
                    // The pause completed. An abnormal status is still
                    // reported below, but the recording stays paused and
                    // can be resumed or stopped.
                    pauseCompleted = true;
                    setIsPaused(true);
                    setPhase("Paused");
                }
                break;
            case SessionState::finalized:
                stateAtExit = "finalized";
                break;
            case SessionState::incomplete:
                stateAtExit = "incomplete";
                incomplete = true;
                break;
            }
            if (repaired) {
                if (unexpected) {
                    problemMessage = workerError_.value_or(recoveredText.value_or(std::string(unexpectedStopMessage)));
                    if (!(setupTest && refusesStart())) {
                        setProblem(MirvakProblem::make("Recording Stopped Unexpectedly", *problemMessage));
                    }
                }
                if (!pauseCompleted) {
                    // The window turns to the finished meeting's review as
                    // the phase goes back: its row takes the manifest as
                    // the stop left it now, so the review shows the real
                    // duration and segments from the start instead of the
                    // row listed as the recording began, corrected once
                    // the listing lands.
                    try {
                        ArchiveEntry finished(*folder, Archive::read(*folder));
                        const auto row =
                            std::find_if(entries().begin(), entries().end(), [&](const ArchiveEntry& candidate) {
                                return candidate.id() == finished.id() &&
                                       sameStandardizedFolder(candidate.directory, finished.directory);
                            });
                        if (row != entries().end() && !(*row == finished)) {
                            std::vector<ArchiveEntry> rows = entries();
                            rows[static_cast<std::size_t>(row - entries().begin())] = std::move(finished);
                            replaceEntries(std::move(rows));
                        }
                    } catch (const std::exception&) {
                        // The listing that follows tells what is there.
                    }
                    setIsPaused(false);
                    setActiveDirectory(std::nullopt);
                    setPhase("Ready");
                    // The title typed for this recording is not the next one's.
                    setTitle({});
                }
                try {
                    finalState = std::string(toString(Archive::read(*folder).state));
                } catch (const std::exception&) {
                    finalState = "unavailable";
                }
                failed = problemMessage.has_value() || !statusZero;
            }
        }
    }

    RecordingIndicatorStatus outcome = RecordingIndicatorStatus::failed;
    if (!failed) {
        if (workerError_ || (incomplete && !hadSegments)) {
            outcome = RecordingIndicatorStatus::failed;
        } else if (isPaused_) {
            outcome = RecordingIndicatorStatus::paused;
        } else if (incomplete) {
            outcome = RecordingIndicatorStatus::savedWithWarnings;
        } else {
            outcome = RecordingIndicatorStatus::stopped;
        }
    }
    const bool failure = outcome == RecordingIndicatorStatus::failed;

    std::map<std::string, std::string> fields{
        {"workerPID", workerPID},
        {"terminationStatus", std::to_string(statusNumber)},
        {"terminationReason", status.code ? "exit" : "uncaught_signal"},
        {"requestedStop", flag(requestedStop_)},
        {"reason", requestedStopReason_.value_or("none")},
        {"manifestStateAtExit", stateAtExit},
        {"finalManifestState", finalState},
        {"workerReportedError", flag(workerError_.has_value())},
        {"failure", flag(failure)},
        {"savedWithWarnings", flag(outcome == RecordingIndicatorStatus::savedWithWarnings)},
    };
    // The process is cleared by now: `workerPID` is the one captured above.
    recordWorkerEvent("worker_terminated", std::move(fields), folder);

    const bool refusedStart = refusesStart();
    unstartedFolder_.reset();
    if (refusedStart && meetingID && removeUnrecordedFolder(*folder, archive_.root())) {
        removedFolder = true;
        // Its row goes now, not once the listing lands; the user stays where
        // the start was made, not on a meeting that is gone.
        std::vector<ArchiveEntry> rows;
        for (const ArchiveEntry& row : entries()) {
            if (row.id() != *meetingID) {
                rows.push_back(row);
            }
        }
        if (rows.size() != entries().size()) {
            replaceEntries(std::move(rows));
        }
        if (selection_ == meetingID) {
            setSelection(std::nullopt);
        }
        if (lastSetupTestID_ == meetingID) {
            setLastSetupTestID(std::nullopt);
        }
        // Nothing took the typed title: it is there for the next start.
        if (typedTitle) {
            setTitle(*typedTitle);
        }
    }

    if (refusedStart && setupTest) {
        // Setup's test panel says why, beside the test it offers again.
        setSetupTestRefusal(*workerError_);
    }

    if (tellIndicator) {
        recordingIndicator_->show(outcome, title, environment_.uptime());
    }
    if (problemMessage && !workerTerminatedAfterStopTimeout_ && !refusedForFreeSpace(workerError_)) {
        // An unexpected end may mean access was taken away mid-recording;
        // a worker ended by the recorder because it did not stop in time
        // is no sign of that, nor is a volume too full to start on.
        onboarding_->captureFailedVerification(*problemMessage);
    }
    // The finished meeting's row is linked once the listing holds it.
    std::function<void()> enrich;
    if (!isPaused_ && folder && !removedFolder) {
        enrich = [this, finished = *folder] { enrichWithCalendar(finished); };
    }
    reloadArchive(false, std::move(enrich));
    if (detectionID && !isPaused_) {
        setCurrentDetectionID(std::nullopt);
        if (detection_) {
            if (problemMessage) {
                detection_->captureFailed(*detectionID, *problemMessage);
            } else {
                detection_->captureStopped(*detectionID);
            }
        }
    } else if (detectionID && detection_) {
        detection_->capturePaused(*detectionID);
    } else if (!isPaused_ && detection_) {
        detection_->setManualCaptureBusy(false);
    }
}

} // namespace mirvak
