#pragma once

#include "Mirvak/capture/CafAudioFile.h"
#include "Mirvak/media/MediaSample.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/archive/library/capture/LiveTranscriptionConfiguration.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>

namespace mirvak {

class ProcessingControl;
class RepeatingTimer;

// The capture worker's provisional live transcript. It cuts the recorded
// audio of each source into short CAF chunks, hands them to a speech helper
// child process through a private spool folder, polls the folder for the
// helper's answers and reports them, and a one-line status, as worker
// messages ("liveTranscript", "liveStatus").
//
// Spool folder (mode 700, "mirvak-live-<UUID>" in the temporary folder):
//   <UUID>.caf                 the open chunk of one source
//   <name>.caf                 a submitted chunk; <name> = "%08d-<UUID>"
//   <name>.request.json        {"source", "start", "duration"}, atomic
//   ready.json / status.json   written by the helper (ready; progress)
//   <name>.result.json         written by the helper: whisper-style
//                              transcript plus an optional "preview"
//   runtime.log                the helper's output
//
// Recording never depends on it: any failure ends the live transcript for
// the rest of the worker with the status "Live transcript unavailable.
// Recording continues; check Parakeet settings." and nothing else. Overload
// is met by dropping: at most 16 offered buffers wait, at most 3 requests
// wait for the helper, and no chunk is submitted while the machine is hot.
//
// All state lives on the serial queue "Mirvak.live-preview".
class LiveTranscriptionCapture : public std::enable_shared_from_this<LiveTranscriptionCapture> {
public:
    using Send = std::function<void(const WorkerMessage&)>;

    static constexpr const char* loadingStatus = "Loading Parakeet…";
    // The first status when the on-device engine's helper serves the
    // preview.
    static constexpr const char* loadingSpeechModelStatus = "Loading the speech model…";
    static constexpr const char* listeningStatus = "Listening · provisional transcript";
    static constexpr const char* catchingUpStatus = "Catching up · some preview audio skipped";
    static constexpr const char* coolingStatus = "Live transcript paused while this computer cools down";
    static constexpr const char* unavailableStatus =
        "Live transcript unavailable. Recording continues; check Parakeet settings.";

    static constexpr int offeredBufferLimit = 16;
    static constexpr std::size_t pendingRequestLimit = 3;
    static constexpr double chunkSeconds = 4.0;
    static constexpr double minimumChunkSeconds = 0.25;
    static constexpr double joinTolerance = 0.05;
    static constexpr double resultTimeout = 90;
    static constexpr double pollInterval = 0.5;

    // Chooses the helper from the configuration and starts it, on the
    // queue; returns at once. The on-device engine's helper is the bundle's
    // executable in its speech-helper mode; the Parakeet runtime runs the
    // bundle's worker script.
    static std::shared_ptr<LiveTranscriptionCapture> make(LiveTranscriptionConfiguration configuration,
                                                          double hostStart, Send send,
                                                          ApplicationBundle bundle = ApplicationBundle::running());
    ~LiveTranscriptionCapture();
    LiveTranscriptionCapture(const LiveTranscriptionCapture&) = delete;
    LiveTranscriptionCapture& operator=(const LiveTranscriptionCapture&) = delete;

    // Offers one audio sample of a source; false when 16 offered buffers
    // are still waiting (the buffer is dropped). Never blocks.
    bool append(const MediaSample& sample, const std::string& sourceID);

    // Ends the helper at once (on the caller's thread), then, on the queue,
    // removes the spool folder and calls `completion` there.
    void stop(std::function<void()> completion);

    const std::filesystem::path& root() const { return root_; }

private:
    struct Chunk {
        std::unique_ptr<CafAudioFile> file;
        std::filesystem::path url;
        double start = 0;
        double end = 0;
        AudioFormat format;
    };
    struct Pending {
        std::string source;
        double start = 0;
        double duration = 0;
        double since = 0; // host uptime
    };

    LiveTranscriptionCapture(double hostStart, Send send);

    void start(const LiveTranscriptionConfiguration& configuration, const ApplicationBundle& bundle);
    void write(const MediaSample& sample, const std::string& sourceID);
    void flush(const std::string& sourceID);
    void poll();
    // False when the capture became unavailable and the poll must end.
    bool deliver(const std::string& name);
    void publish(const std::string& status);
    void becomeUnavailable();

    std::shared_ptr<SerialExecutor> queue_;
    std::counting_semaphore<offeredBufferLimit> slots_{offeredBufferLimit};
    std::shared_ptr<ProcessingControl> control_;
    std::filesystem::path root_;
    double hostStart_;
    Send send_;
    bool stopped_ = false;
    std::unique_ptr<RepeatingTimer> timer_;
    std::map<std::string, Chunk> chunks_;
    std::map<std::string, Pending> pending_;
    std::int64_t sequence_ = 0;
    bool ready_ = false;
    std::string lastStatus_;
    bool spoolCreated_ = false;
    // Runs the helper and reports its end; joined on destruction.
    std::thread watcher_;
};

} // namespace mirvak
