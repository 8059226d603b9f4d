#pragma once

#include "Mirvak/capture/CallbackObservation.h"
#include "Mirvak/capture/CaptureStream.h"
#include "Mirvak/media/MediaSample.h"
#include "Mirvak/capture/MicrophoneCaptureHandle.h"
#include "Mirvak/media/MicrophoneCaptureSession.h"
#include "Mirvak/media/MicrophoneDevice.h"
#include "Mirvak/capture/SegmentWriter.h"
#include "Mirvak/capture/WindowVideoFramer.h"
#include "Mirvak/platform/MicrophoneDeviceMonitor.h"
#include "Mirvak/platform/WindowFrame.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/platform/DispatchGroup.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Uuid.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace mirvak {

class Error;
class LiveTranscriptionCapture;
class RepeatingTimer;

// Everything the capture engine takes from the machine: the window system's
// streams, the microphones, free space and the host clock. The product
// uses `system()`; tests hand in sources of their own.
struct CaptureBackends {
    using MicrophoneSampleHandler = std::function<void(MediaSample sample)>;
    using MicrophoneFailureHandler = std::function<void(const std::string& message)>;
    // A capture session for one microphone (unique id, localised name),
    // delivering samples on the host clock.
    using MakeMicrophone = std::function<std::shared_ptr<MicrophoneCaptureSession>(
        const std::string& uniqueID, const std::string& name, MicrophoneSampleHandler samples,
        MicrophoneFailureHandler failure)>;
    using MicrophoneChangeHandler = std::function<void(MicrophoneDeviceMonitor::Change change,
                                                       const MicrophoneDevice& device)>;

    std::shared_ptr<CaptureStreamProvider> streams;
    // The microphones connected now.
    std::function<std::vector<MicrophoneDevice>()> availableMicrophones;
    // Starts watching microphones come and go; observing ends when the
    // returned token goes away. May throw (no sound server).
    std::function<std::shared_ptr<void>(MicrophoneChangeHandler handler)> observeMicrophones;
    MakeMicrophone makeMicrophone;
    // Free bytes of the volume holding a folder; throws when unreadable.
    std::function<std::int64_t(const std::filesystem::path& folder)> availableBytes;
    // Host uptime in seconds, the clock of every capture time.
    std::function<double()> uptime;

    // X11 window streams with the window application's audio, sound-server
    // microphones, the file system's free space and the host uptime clock.
    static CaptureBackends system();
};

// Records one capture epoch of one meeting: the chosen window's video and
// its application's audio through a window stream, and the microphones,
// each manifest source into its own chain of segments. It keeps the
// manifest and the meeting's event journal current, reports to the parent
// through worker messages, and finally decides the manifest's state.
//
// Queues: "Mirvak.writer" owns all engine state (the manifest, the writers,
// the microphones, the health figures); every writer, the health tick, the
// stop sequence and the processing of handed-off samples run there.
// "Mirvak.microphone.discovery" lists devices and runs microphone commands.
// Sources deliver on threads of their own and hand samples over through 48
// slots shared by all sources; a sample that finds no slot is dropped and
// counted, never waited for.
class CaptureEngine : public std::enable_shared_from_this<CaptureEngine> {
public:
    using Send = std::function<void(const WorkerMessage& message)>;
    using Done = std::function<void()>;

    static constexpr const char* meetingViewID = "meeting_view";
    static constexpr const char* applicationAudioID = "application_audio";
    static constexpr const char* noMicrophoneMessage =
        "No microphone input is available; application audio continues recording";

    static constexpr int handoffSlots = 48;
    // Samples handed over and not yet written; lets a feeder that is not a
    // real capture (a test) keep pace with the writer instead of the clock.
    int handoffsInFlight() const { return handoffsInFlight_.load(std::memory_order_relaxed); }
    // Seconds of media per segment file in the product.
    static constexpr double defaultSegmentSeconds = 30;
    static constexpr std::int64_t requiredFreeBytes = 1'073'741'824;
    static constexpr std::int64_t reserveBytes = 268'435'456;
    static constexpr double staleAfter = 5.0;
    static constexpr double diagnosticsInterval = 15.0;
    static constexpr double idleRepeatLiveness = 2.0;

    // Reads the manifest of the request's folder and prepares one writer
    // per source. Throws the manifest's read error, or the corrupt-file
    // error when the request's recording options and the manifest disagree.
    // `send` and `done` may be called on any of the engine's threads; `done`
    // is called exactly once, after the manifest was finalised. Every
    // source's segments are `segmentSeconds` long (the last one shorter).
    static std::shared_ptr<CaptureEngine> make(CaptureRequest request, Send send, Done done,
                                               CaptureBackends backends = CaptureBackends::system(),
                                               double segmentSeconds = defaultSegmentSeconds);
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Checks free space and the window, configures and starts the window
    // stream, then begins capturing on the writer queue ("started" follows
    // from there). Blocks the caller until the stream runs, or returns at
    // once when no stream is needed or a stop came first. Throws when the
    // disk is too full ("At least 1 GB free is required to start."), when
    // the window is gone ("Selected window no longer exists. Refresh the
    // window list.") or when the stream cannot start. Call once.
    void start();

    // Asks the recording to end in `target` (paused, finalized or
    // incomplete); only the first request counts. Any thread; returns at
    // once.
    void requestStop(SessionState target);

    const RecordingOptions& options() const { return options_; }
    // The queue of microphone discovery and microphone commands.
    const std::shared_ptr<SerialExecutor>& discovery() const { return discovery_; }
    // Switches the single microphone source to another device, or turns it
    // off without one. Runs on `discovery()`; submit it there.
    void selectMicrophone(std::optional<std::string> deviceID);

private:
    friend struct CaptureEngineProbe;

    // A sample on its way from a source to its writer.
    using Media = std::variant<WindowFrame, MediaSample>;

    CaptureEngine(CaptureRequest request, Send send, Done done, CaptureBackends backends, double segmentSeconds);

    // Creation and start.
    void initialize();
    std::shared_ptr<SegmentWriter> makeWriter(const Source& source);
    bool adoptStream(const std::shared_ptr<CaptureStream>& stream, const CaptureStreamConfiguration& configuration);
    void beginCapture();
    void startMicrophoneDiscovery();
    void commitSegment(const Segment& segment);
    void recordFormatChange(const std::string& detail);
    void recordDiscontinuity(const std::string& warning);
    void streamDidStopWithError(const Error& error);
    void lifecycle(const std::string& kind, std::map<std::string, std::string> fields = {});
    void saveManifest();
    void event(const std::string& kind, const std::string& detail);

    // Diagnostics.
    void writeDiagnostics(const std::string& reason);

    // Stop and finalisation.
    void performStop(SessionState target);
    void finalize(SessionState target, double stopUptime);
    void stopStream();
    std::optional<std::string> exemptSourceID() const;

    // Sample hand-off.
    void streamDidOutputScreen(WindowFrame frame);
    void streamDidOutputAudio(MediaSample sample);
    void handOffSample(Media media, const std::string& sourceID, bool microphone, std::optional<Uuid> epoch);
    void writeHandedOffSample(Media& media, const std::string& sourceID, bool microphone,
                              const std::optional<Uuid>& epoch);
    void observeCallback(const MediaSample& sample, const std::string& sourceID, int status, bool audio);
    void countHandoff(const std::string& sourceID, bool accepted);
    void noteIdleFrame(const WindowFrame& frame);
    CaptureBackends::MicrophoneSampleHandler microphoneSampleHandler(const std::string& sourceID, const Uuid& epoch);
    CaptureBackends::MicrophoneFailureHandler microphoneFailureHandler(const std::string& sourceID,
                                                                        const Uuid& epoch);
    void streamDidFail(const std::string& description);

    // Microphone registration and switching.
    bool singleSourceMode() const { return request_.microphoneSourceID.has_value(); }
    bool capturesAllMicrophones() const { return request_.capturesAllMicrophones.value_or(false); }
    void handleMicrophoneDeviceNotification(MicrophoneDeviceMonitor::Change change, const MicrophoneDevice& device);
    void discoverMicrophones();
    void routeMicrophoneDeviceChange(MicrophoneDeviceMonitor::Change change, const MicrophoneDevice& device);
    void registerMicrophone(const std::string& uniqueID, const std::string& name);
    void microphoneDisconnected(const std::string& uniqueID);
    void applyMicrophoneDevices(const std::vector<MicrophoneDevice>& devices);
    void ensureMicrophoneSource(const std::string& id, const std::string& name);
    void switchMicrophone(std::optional<std::string> deviceID, const std::vector<MicrophoneDevice>& devices);
    // Stops a registration's session and keeps its registration open for
    // what the microphone captured before `cutoff` (host seconds) and still
    // delivers while stopping; then runs `closed` on the writer queue and
    // lets through the samples of the source's next registration that
    // waited meanwhile. The engine's group is held until then.
    void closeMicrophone(std::shared_ptr<MicrophoneCaptureHandle> handle, const std::string& sourceID, double cutoff,
                         std::function<void(CaptureEngine&)> closed);
    void microphoneClosed(const std::optional<Uuid>& epoch, const std::string& sourceID);
    bool isClosingMicrophone(const std::string& sourceID) const;
    void writeMicrophoneSample(MediaSample sample, const std::string& sourceID, const Uuid& epoch);
    void appendMicrophoneSample(MediaSample sample, const std::string& sourceID);

    // Health tick.
    void healthTick();
    bool isReportedSource(const std::string& sourceID) const;

    // Submits work to the writer queue holding the engine weakly.
    void onQueue(std::function<void(CaptureEngine&)> work);

    const CaptureRequest request_;
    const double segmentSeconds_;
    RecordingQuality quality_;
    RecordingOptions options_;
    CaptureBackends backends_;
    std::shared_ptr<SerialExecutor> queue_;
    std::counting_semaphore<handoffSlots> slots_{handoffSlots};
    std::atomic<int> handoffsInFlight_{0};
    std::shared_ptr<DispatchGroup> group_;
    std::optional<Meeting> meeting_;
    std::int64_t committedBytes_ = 0;
    std::map<std::string, std::shared_ptr<SegmentWriter>> writers_;
    std::shared_ptr<CaptureStream> stream_;
    std::map<std::string, std::shared_ptr<MicrophoneCaptureHandle>> microphones_;
    std::vector<std::shared_ptr<MicrophoneCaptureHandle>> retiredMicrophones_;
    std::optional<std::string> selectedMicrophoneID_;
    std::map<std::string, Uuid> microphoneEpochs_;
    // Registrations being stopped: source id and the host time from which
    // their samples no longer count.
    struct ClosingMicrophone {
        std::string sourceID;
        double cutoff = 0;
    };
    std::map<Uuid, ClosingMicrophone> closingMicrophones_;
    // Samples of a source's current registration that arrived while an
    // earlier registration of the source was still delivering, in order.
    std::map<std::string, std::vector<std::pair<Uuid, MediaSample>>> heldMicrophoneSamples_;
    std::vector<std::shared_ptr<void>> microphoneObservers_;
    std::shared_ptr<SerialExecutor> discovery_;
    std::map<std::string, double> sourceStarted_;
    bool microphoneDiscoveryFinished_ = false;
    std::set<std::string> staleSources_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::shared_ptr<LiveTranscriptionCapture> liveTranscription_;
    bool stopping_ = false;
    double epochStart_ = 0;
    std::optional<MediaSample> latestVideo_;
    std::unique_ptr<WindowVideoFramer> videoFramer_;
    bool videoIdle_ = false;
    MediaTime idlePTS_;
    MediaTime lastHeldPTS_;
    std::mutex overloadLock_;
    bool overloaded_ = false;
    std::mutex videoDiagnosticsLock_;
    std::map<int, std::int64_t> videoFrameCounts_;
    std::map<std::string, CallbackObservation> callbackObservations_;
    std::map<int, CallbackObservation> videoStatusObservations_;
    std::map<std::string, std::int64_t> videoFormat_;
    double lastVideoDiagnostic_ = 0;
    Send send_;
    Done done_;
    std::thread streamStopper_;
};

} // namespace mirvak
