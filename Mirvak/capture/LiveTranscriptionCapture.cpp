/*
 * Turns live audio into short CAF files for a speech helper process and sends its answers on as
 * transcript messages. Samples are gathered into one open chunk per source; a finished chunk
 * becomes an audio file plus a request file in a private folder, and a timer looks there for the
 * matching result. Chunks, pending requests and status are handled on one serial queue, which is
 * why they need no lock, while a separate thread waits for the helper to end. A failed start, a
 * failed write, a refused or overdue result, or the helper's exit ends live transcription for good
 * through becomeUnavailable().
 */
#include "Mirvak/capture/LiveTranscriptionCapture.h"

#include "Mirvak/capture/CaptureEngineSupport.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/CatalogText.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/ExecutorRelease.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/RepeatingTimer.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/ThermalState.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/LiveTranscriptionPreferences.h"
#include "MirvakCore/processing/WhisperOutput.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include <cmath>
#include <thread>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// The whole file when it holds at most `limit` bytes.
std::optional<std::string> readSmallFile(const fs::path& file, std::uintmax_t limit) {
    try {
        // The size is taken from the opened descriptor, so it belongs to the very file that is
        // read, even if the name is replaced in between.
        const std::optional<FileDescriptor> opened =
            openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Read the transcription output");
        struct stat status {};
        if (!opened || ::fstat(opened->get(), &status) != 0 || static_cast<std::uintmax_t>(status.st_size) > limit) {
            return std::nullopt;
        }
        return readDocumentFromDescriptor(opened->get(), documentLimits::document, file.string(),
                                          "Read the transcription output");
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

// The span of audio a result says it covers, in seconds since the recording's start, and the id
// its text is published under.
struct Preview {
    std::string id;
    double start = 0;
    double end = 0;
};

// Gives nothing when the result has no "preview", and deliver() then falls back on the request's
// own name and span. Malformed JSON or a missing field throws, which deliver() treats as a refused
// result.
std::optional<Preview> decodeEnvelope(const std::string& text) {
    const nlohmann::json document = json::parse(text);
    json::expectObject(document);
    const auto preview = json::optional<nlohmann::json>(document, "preview");
    if (!preview) {
        return std::nullopt;
    }
    json::expectObject(*preview);
    Preview value;
    value.id = json::required<std::string>(*preview, "id");
    value.start = json::required<double>(*preview, "start");
    value.end = json::required<double>(*preview, "end");
    return value;
}

SystemLog& log() {
    // Never destroyed: threads that outlive main (a helper's watcher, a
    // worker's supervisor) may still log while the process exits.
    static SystemLog* const log = new SystemLog("LiveTranscription");
    return *log;
}

} // namespace

// Only picks the folder's name; start() creates the folder later, on the queue.
LiveTranscriptionCapture::LiveTranscriptionCapture(double hostStart, Send send)
    : queue_(std::make_shared<SerialExecutor>()),
      control_(ProcessingControl::make()),
      root_(temporaryFolder() / ("mirvak-live-" + Uuid::random().text())),
      hostStart_(hostStart),
      send_(std::move(send)) {
    nameQueue(*queue_, "Mirvak.live-preview");
}

// Returns before the helper is launched. Because start() is the first task on the serial queue,
// samples appended right after this call are handled behind it and find either a ready folder or
// stopped_ set. The weak pointer keeps a queued start from prolonging the capture's life.
std::shared_ptr<LiveTranscriptionCapture> LiveTranscriptionCapture::make(LiveTranscriptionConfiguration configuration,
                                                                          double hostStart, Send send,
                                                                          ApplicationBundle bundle) {
    std::shared_ptr<LiveTranscriptionCapture> capture(new LiveTranscriptionCapture(hostStart, std::move(send)));
    std::weak_ptr<LiveTranscriptionCapture> weak = capture;
    capture->queue_->submit([weak, configuration = std::move(configuration), bundle = std::move(bundle)] {
        if (auto self = weak.lock()) {
            self->start(configuration, bundle);
        }
    });
    return capture;
}

// The order matters: open chunk files are closed before their folder is removed, and the helper is
// cancelled before the join, which would otherwise wait for as long as the helper runs.
LiveTranscriptionCapture::~LiveTranscriptionCapture() {
    timer_.reset();
    chunks_.clear();
    control_->cancel();
    // The watcher holds no strong reference to us, so it is never the
    // thread running this. Cancelling bounds the wait by the helper's
    // kill delay; a thread left running past exit would outlive the
    // objects it uses.
    if (watcher_.joinable()) {
        watcher_.join();
    }
    // The removal the watcher queued may be cancelled with the queue.
    if (spoolCreated_) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    releaseExecutor(queue_);
}

// Prepares the command line and the folder, then launches the watcher thread and the poll timer. A
// failure before the launch is logged and published as unavailable, and leaves neither thread nor
// timer behind.
void LiveTranscriptionCapture::start(const LiveTranscriptionConfiguration& configuration,
                                     const ApplicationBundle& bundle) {
    if (stopped_) {
        return;
    }
    fs::path executable;
    std::vector<std::string> arguments;
    try {
        // An on-device model is served by this same executable in its helper mode; any other model
        // path needs the Python script, whose preferences are validated first. Both are told to
        // watch the same folder.
        if (!OnDeviceSpeechModel::isModel(configuration.modelPath)) {
            LiveTranscriptionPreferences preferences;
            preferences.pythonPath = configuration.pythonPath;
            preferences.modelPath = configuration.modelPath;
            preferences.validate(bundle);
            executable = preferences.pythonPath;
            arguments = {LiveTranscriptionPreferences::scriptURL(bundle)->string(), "--model", preferences.modelPath,
                         "--watch", root_.string()};
        } else {
            if (!bundle.executable) {
                throw CatalogError::invalid("Mirvak executable unavailable");
            }
            executable = *bundle.executable;
            arguments = {"--speech-helper", "--watch", root_.string()};
        }
        // Private from the first moment, and never a folder (or link) that
        // someone else put there under the same name.
        fs::create_directories(root_.parent_path());
        if (::mkdir(root_.c_str(), 0700) != 0) {
            throw PosixError(errno, root_.string(), "Cannot create the live transcript folder");
        }
        // Set only once mkdir succeeded, so the destructor does not delete a folder that this
        // object did not create.
        spoolCreated_ = true;
    } catch (const std::exception& error) {
        log().error(std::string("Live transcription cannot start: ") + error.what());
        becomeUnavailable();
        return;
    }

    publish(OnDeviceSpeechModel::isModel(configuration.modelPath) ? loadingSpeechModelStatus : loadingStatus);

    std::weak_ptr<LiveTranscriptionCapture> weak = weak_from_this();
    // The thread works on copies and a weak pointer. A strong one could make this thread drop the
    // last reference, and the destructor would then try to join its own thread.
    watcher_ = std::thread([weak, control = control_, queue = queue_, root = root_, executable, arguments] {
        try {
            control->run(executable, arguments, root / "runtime.log", 5);
        } catch (const std::exception& error) {
            log().info(std::string("Live speech helper ended: ") + error.what());
        }
        // The helper is expected to run as long as the capture, so even an exit without error
        // means unavailable unless stopped_ is already set. This goes through the queue because
        // stopped_ belongs to it; the folder is removed even when the capture is gone.
        queue->submit([weak, root] {
            if (auto self = weak.lock(); self && !self->stopped_) {
                self->becomeUnavailable();
            }
            std::error_code ignored;
            fs::remove_all(root, ignored);
        });
    });

    // Runs on the same queue as the samples, so a poll never overlaps write() or flush().
    timer_ = std::make_unique<RepeatingTimer>(
        queue_, std::chrono::milliseconds(500), std::chrono::milliseconds(500), [weak] {
            if (auto self = weak.lock()) {
                self->poll();
            }
        });
}

// Never blocks the caller. The slots bound how many samples wait in the queue; when none is free
// the sample is not taken and the result is false. True means queued, not transcribed, since the
// sample may still be skipped or its chunk dropped.
bool LiveTranscriptionCapture::append(const MediaSample& sample, const std::string& sourceID) {
    if (!slots_.try_acquire()) {
        return false;
    }
    std::weak_ptr<LiveTranscriptionCapture> weak = weak_from_this();
    queue_->submit([weak, sample, sourceID] {
        auto self = weak.lock();
        if (!self) {
            // The slots are a member of the capture and went with it, so there is none to give
            // back.
            return;
        }
        if (!self->stopped_) {
            try {
                self->write(sample, sourceID);
            } catch (const std::exception& error) {
                log().error(std::string("Live transcription chunk failed: ") + error.what());
                self->becomeUnavailable();
            }
        }
        // Reached after a written, skipped or failed sample alike; a slot not returned would
        // shrink the queue's capacity for good.
        self->slots_.release();
    });
    return true;
}

// Adds one sample to its source's open chunk, starting or closing chunks as needed. Times are
// seconds since hostStart_: with hostStart_ at 100, a sample at 102.5 holding 480 frames at 48000
// Hz covers 2.5 to 2.51. Samples that are unusable, lie before the start or last a second or more
// are skipped silently.
void LiveTranscriptionCapture::write(const MediaSample& sample, const std::string& sourceID) {
    const AudioFormat* format = sample.audioFormat();
    // Written as a negated comparison so that a NaN rate is rejected too; the duration check below
    // does the same.
    if (format == nullptr || !sample.dataReady || sample.sampleCount <= 0 || !(format->sampleRate > 0)) {
        return;
    }
    const std::size_t bytes = sample.audioByteCount();
    if (bytes == 0 || sample.data().size() < bytes) {
        return;
    }
    const double start = sample.presentationTime.seconds() - hostStart_;
    const double duration = static_cast<double>(sample.sampleCount) / format->sampleRate;
    if (!std::isfinite(start) || start < 0 || !(duration > 0 && duration < 1.0)) {
        return;
    }

    if (auto open = chunks_.find(sourceID); open != chunks_.end()) {
        // A chunk must be continuous audio of one format, because its request carries just a start
        // and a duration. A gap and an overlap both count, as the distance is absolute.
        if (!(open->second.format == *format) || std::abs(start - open->second.end) > joinTolerance) {
            flush(sourceID);
        }
    }
    // Looked up again because flush() may have erased the entry and invalidated the earlier
    // iterator.
    auto open = chunks_.find(sourceID);
    if (open == chunks_.end()) {
        Chunk chunk;
        chunk.url = root_ / (Uuid::random().text() + ".caf");
        chunk.file = std::make_unique<CafAudioFile>(chunk.url, *format);
        chunk.start = start;
        chunk.end = start;
        chunk.format = *format;
        open = chunks_.emplace(sourceID, std::move(chunk)).first;
    }
    open->second.file->append(sample);
    // Taken from this sample's own time rather than added to the old end, so small timing
    // differences do not pile up: after an end of 2.51, a 0.01 s sample at 2.515 that still joins
    // gives 2.525.
    open->second.end = start + duration;
    if (open->second.end - open->second.start >= chunkSeconds) {
        flush(sourceID);
    }
}

// Closes a source's chunk and either hands it to the helper or deletes it. It is dropped when it
// is too short, when too many requests are waiting or when the machine is hot, so a slow helper
// cannot build up an endless backlog.
void LiveTranscriptionCapture::flush(const std::string& sourceID) {
    auto open = chunks_.find(sourceID);
    if (open == chunks_.end()) {
        return;
    }
    // Taken out of the map first, so a failure while closing or renaming leaves no half-finished
    // chunk open for later samples.
    Chunk chunk = std::move(open->second);
    chunks_.erase(open);
    chunk.file->close();
    const double duration = chunk.end - chunk.start;
    const ThermalState thermal = currentThermalState();

    if (duration >= minimumChunkSeconds && pending_.size() < pendingRequestLimit && !isHot(thermal)) {
        ++sequence_;
        // The zero padding makes text order equal number order: 00000009 sorts before 00000010,
        // whereas plain 10 would sort before 9. poll() relies on this to deliver results in the
        // order they were requested.
        const std::string name = fmt::format("{:08d}-{}", sequence_, Uuid::random().text());
        fs::rename(chunk.url, root_ / (name + ".caf"));
        pending_[name] = Pending{sourceID, chunk.start, duration, hostUptime()};
        nlohmann::json request = nlohmann::json::object();
        request["source"] = sourceID;
        request["start"] = chunk.start;
        request["duration"] = duration;
        // Written last and atomically, so a request is never visible before its audio is closed
        // and under its final name.
        writeFileAtomically(root_ / (name + ".request.json"), json::compact(request), 0600);
        return;
    }

    std::error_code ignored;
    fs::remove(chunk.url, ignored);
    // Before the helper is ready the status still shows loading progress, which this must not
    // replace.
    if (ready_) {
        publish(isHot(thermal) ? coolingStatus : catchingUpStatus);
    }
}

// Until "ready.json" appears, only the helper's loading progress is relayed; after that, each
// pending request is checked for a result.
void LiveTranscriptionCapture::poll() {
    if (stopped_) {
        return;
    }
    std::error_code error;
    if (!ready_ && fs::exists(root_ / "ready.json", error)) {
        ready_ = true;
        publish(listeningStatus);
        const double now = hostUptime();
        // Loading time must not count against resultTimeout. A request made at uptime 40 with the
        // helper ready at 100 is timed from 100.
        for (auto& [name, entry] : pending_) {
            entry.since = now;
        }
    }
    if (!ready_) {
        const auto progress = readSmallFile(root_ / "status.json", 4095);
        if (!progress) {
            return;
        }
        try {
            const nlohmann::json document = json::parse(*progress);
            json::expectObject(document);
            publish(prefixOfCharacters(json::required<std::string>(document, "detail"), 200));
        } catch (const std::exception&) {
            // A progress line that does not decode is not shown.
        }
        return;
    }

    // Names are copied because deliver() erases entries from pending_, which would break a loop
    // running over the map itself.
    std::vector<std::string> names;
    for (const auto& entry : pending_) {
        names.push_back(entry.first); // the map keeps names in ascending order
    }
    for (const auto& name : names) {
        if (pending_.count(name) == 0) {
            continue;
        }
        if (!deliver(name)) {
            return;
        }
    }
}

// Returns true when polling may go on, whether the result was delivered or is still awaited, and
// false once transcription has become unavailable.
bool LiveTranscriptionCapture::deliver(const std::string& name) {
    const Pending entry = pending_.at(name);
    const fs::path result = root_ / (name + ".result.json");
    std::error_code error;
    if (!fs::exists(result, error)) {
        if (hostUptime() - entry.since > resultTimeout) {
            log().error("Live speech helper gave no result for " + name);
            becomeUnavailable();
            return false;
        }
        return true;
    }
    try {
        const auto size = fs::file_size(result);
        // Checked ahead of readSmallFile(), which would refuse the size as well but give no reason
        // for the log.
        if (size > 999'999) {
            throw Error("Live transcription result is too large");
        }
        const auto data = readSmallFile(result, 999'999);
        if (!data) {
            throw Error("Live transcription result cannot be read");
        }
        const auto preview = decodeEnvelope(*data);
        const double start = preview ? preview->start : entry.start;
        const double end = preview ? preview->end : entry.start + entry.duration;
        const std::string id = preview ? preview->id : name;
        // A preview may reach back before its chunk but must end where the chunk ends and span at
        // most 16 seconds. For a chunk from 20 to 25, a preview from 12 to 25 passes; one from 8
        // is too long, and one from 21 misses the chunk's beginning.
        const bool plausible = std::isfinite(start) && std::isfinite(end) && start >= 0 && start <= entry.start &&
                               std::abs(end - entry.start - entry.duration) < joinTolerance && start < end &&
                               end - start <= 16;
        if (!plausible) {
            throw Error("Live transcription result lies outside its audio");
        }
        const WhisperOutput output = WhisperOutput::parse(*data, name, start, end - start);
        std::string text;
        for (const auto& utterance : output.utterances) {
            if (!text.empty()) {
                text += ' ';
            }
            text += utterance.text;
        }
        // A result without text, as from silence, sends no transcript but still completes its
        // request below.
        if (!text.empty()) {
            WorkerMessage message("liveTranscript", std::string(listeningStatus));
            message.liveTranscript = LiveTranscriptUpdate{id, entry.source, start, end, prefixOfCharacters(text, 8000)};
            send_(message);
        }
    } catch (const std::exception& failure) {
        log().error(std::string("Live transcription result refused: ") + failure.what());
        becomeUnavailable();
        return false;
    }
    // Removal errors are ignored here; leftovers go when the whole folder is removed.
    fs::remove(root_ / (name + ".request.json"), error);
    fs::remove(result, error);
    fs::remove(root_ / (name + ".caf"), error);
    pending_.erase(name);
    publish(listeningStatus);
    return true;
}

// Repeats are swallowed, so publishing the listening status after each result sends one message,
// not a stream of them.
void LiveTranscriptionCapture::publish(const std::string& status) {
    if (status == lastStatus_) {
        return;
    }
    lastStatus_ = status;
    send_(WorkerMessage("liveStatus", status));
}

// There is no way back from here: stopped_ makes later samples and polls do nothing. Cancelling
// ends the helper, and the watcher's final task then sees stopped_ and only removes the folder.
void LiveTranscriptionCapture::becomeUnavailable() {
    publish(unavailableStatus);
    stopped_ = true;
    chunks_.clear();
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    control_->cancel();
}

// The helper is cancelled at once on the caller's thread; the rest waits behind samples already
// queued. Open chunks are discarded without a request, and the completion runs on the queue after
// the folder's removal was attempted.
void LiveTranscriptionCapture::stop(std::function<void()> completion) {
    control_->cancel();
    // Held strongly: the caller may let go of the capture right away, and the
    // completion must still come.
    queue_->submit([self = shared_from_this(), completion = std::move(completion)] {
        // Set before the folder goes, so samples queued later do not try to write into it.
        self->stopped_ = true;
        if (self->timer_) {
            self->timer_->cancel();
            self->timer_.reset();
        }
        self->chunks_.clear();
        std::error_code ignored;
        fs::remove_all(self->root_, ignored);
        completion();
    });
}

} // namespace mirvak
