#include "Mirvak/capture/CaptureEngine.h"

#include "Mirvak/capture/CaptureEngineSupport.h"
#include "Mirvak/capture/CaptureLifecycleJournal.h"
#include "Mirvak/capture/LiveTranscriptionCapture.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/ExecutorRelease.h"
#include "MirvakCore/platform/RepeatingTimer.h"
#include "MirvakCore/platform/SystemLog.h"

#include <fmt/format.h>

#include <algorithm>

namespace mirvak {

namespace fs = std::filesystem;

void CaptureEngine::onQueue(std::function<void(CaptureEngine&)> work) {
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    queue_->submit([weak, work = std::move(work)] {
        if (auto self = weak.lock()) {
            work(*self);
        }
    });
}

CaptureEngine::CaptureEngine(CaptureRequest request, Send send, Done done, CaptureBackends backends,
                             double segmentSeconds)
    : request_(std::move(request)),
      segmentSeconds_(segmentSeconds),
      backends_(std::move(backends)),
      queue_(std::make_shared<SerialExecutor>()),
      group_(std::make_shared<DispatchGroup>()),
      discovery_(std::make_shared<SerialExecutor>()),
      send_(std::move(send)),
      done_(std::move(done)) {
    nameQueue(*queue_, "Mirvak.writer");
    nameQueue(*discovery_, "Mirvak.microphone.discovery");
}

std::shared_ptr<CaptureEngine> CaptureEngine::make(CaptureRequest request, Send send, Done done,
                                                   CaptureBackends backends, double segmentSeconds) {
    std::shared_ptr<CaptureEngine> engine(new CaptureEngine(std::move(request), std::move(send), std::move(done),
                                                            std::move(backends), segmentSeconds));
    engine->initialize();
    return engine;
}

void CaptureEngine::initialize() {
    epochStart_ = backends_.uptime();
    quality_ = request_.quality.value_or(RecordingQuality::standard()).normalized();
    if (!request_.microphoneIDs.empty()) {
        selectedMicrophoneID_ = request_.microphoneIDs.front();
    }
    meeting_ = Archive::read(request_.directory);

    if (request_.recordingOptions) {
        options_ = *request_.recordingOptions;
    } else {
        options_.video = quality_.recordsVideo;
        options_.microphone =
            request_.microphoneSourceID.has_value() || capturesAllMicrophones() || !request_.microphoneIDs.empty();
        options_.applicationAudio = true;
        options_.transcription = true;
    }
    const auto& stored = meeting_->recordingOptions;
    if (request_.recordingOptions || stored) {
        const auto has = [&](const char* kind) {
            return std::any_of(meeting_->sources.begin(), meeting_->sources.end(),
                               [&](const Source& source) { return source.kind == kind; });
        };
        const bool unknownSource = std::any_of(meeting_->sources.begin(), meeting_->sources.end(), [&](const Source& s) {
            return (s.kind == "microphone" && !options_.microphone) ||
                   (s.kind != "microphone" && s.kind != "video" && s.kind != "audio");
        });
        const bool inconsistent =
            request_.recordingOptions.has_value() != stored.has_value() ||
            !(options_.video || options_.microphone || options_.applicationAudio) ||
            (options_.transcription && !options_.microphone && !options_.applicationAudio) ||
            (stored && !(*stored == options_)) ||
            ((options_.video || options_.applicationAudio) && !request_.windowID) ||
            (!options_.microphone && !request_.microphoneIDs.empty()) || has("video") != options_.video ||
            has("audio") != options_.applicationAudio || unknownSource;
        if (inconsistent) {
            throw DomainError::corruptFile();
        }
    }

    for (const auto& segment : meeting_->segments) {
        committedBytes_ += segment.bytes;
    }
    if (options_.transcription && request_.liveTranscription) {
        // Best effort: a live transcript that cannot even be set up ends
        // itself with its own status line, and the recording goes on.
        try {
            liveTranscription_ =
                LiveTranscriptionCapture::make(*request_.liveTranscription, meeting_->hostStart, send_);
        } catch (const std::exception& error) {
            captureLog().error("Live transcription cannot start: " + describe(error));
            send_(WorkerMessage("liveStatus", std::string(LiveTranscriptionCapture::unavailableStatus)));
        }
    }
    for (const auto& source : meeting_->sources) {
        writers_[source.id] = makeWriter(source);
    }
}

CaptureEngine::~CaptureEngine() {
    timer_.reset();
    microphoneObservers_.clear();
    for (auto& [id, handle] : microphones_) {
        handle->stop();
    }
    microphones_.clear();
    retiredMicrophones_.clear();
    liveTranscription_.reset();
    writers_.clear();
    if (streamStopper_.joinable()) {
        if (streamStopper_.get_id() == std::this_thread::get_id()) {
            streamStopper_.detach();
        } else {
            streamStopper_.join();
        }
    }
    stream_.reset();
    releaseExecutor(queue_);
    releaseExecutor(discovery_);
}

std::shared_ptr<SegmentWriter> CaptureEngine::makeWriter(const Source& source) {
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    SegmentWriter::Configuration configuration;
    configuration.source = source;
    configuration.directory = request_.directory;
    configuration.hostStart = meeting_->hostStart;
    configuration.queue = queue_;
    configuration.group = group_;
    configuration.quality = quality_;
    configuration.commit = [weak](const Segment& segment) {
        if (auto self = weak.lock()) {
            self->commitSegment(segment);
        }
    };
    configuration.formatChanged = [weak](const std::string& detail) {
        if (auto self = weak.lock()) {
            self->recordFormatChange(detail);
        }
    };
    configuration.fault = [weak](const std::string& warning) {
        if (auto self = weak.lock()) {
            self->recordDiscontinuity(warning);
        }
    };
    TrackHealth health(source.id);
    for (const auto& segment : meeting_->segments) {
        if (segment.sourceID == source.id) {
            health.committedBytes += segment.bytes;
            health.committedThrough = std::max(health.committedThrough, segment.start + segment.duration);
        }
    }
    configuration.health = health;
    configuration.uptime = backends_.uptime;
    auto writer = SegmentWriter::make(std::move(configuration));
    writer->setSegmentSeconds(segmentSeconds_);
    return writer;
}

void CaptureEngine::saveManifest() {
    Archive::save(*meeting_, request_.directory);
}

void CaptureEngine::event(const std::string& kind, const std::string& detail) {
    Archive::event(kind, detail, request_.directory);
}

void CaptureEngine::lifecycle(const std::string& kind, std::map<std::string, std::string> fields) {
    recordCaptureLifecycle(kind, CaptureLifecycleProducer::workerRuntime, fields, request_.directory);
}

void CaptureEngine::commitSegment(const Segment& segment) {
    meeting_->segments.push_back(segment);
    saveManifest(); // a failure reaches the writer; the segment stays in memory for the next save
    committedBytes_ += segment.bytes;
    event("segment_committed", segment.sourceID + " " + segment.file + " " + segment.sha256);
}

void CaptureEngine::recordFormatChange(const std::string& detail) {
    try {
        event("source_format_changed", detail);
    } catch (const std::exception& error) {
        recordDiscontinuity("Cannot save source format change: " + describe(error));
    }
}

void CaptureEngine::recordDiscontinuity(const std::string& warning) {
    auto& warnings = meeting_->warnings;
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
        warnings.push_back(warning);
    }
    try {
        event("discontinuity", warning);
        saveManifest();
    } catch (const std::exception& error) {
        send_(WorkerMessage("error", "Archive write failed: " + describe(error)));
    }
}

void CaptureEngine::start() {
    const std::int64_t free = backends_.availableBytes(request_.directory);
    if (free <= requiredFreeBytes) {
        throw DomainError(DomainError::mirvak, 1, std::string(WorkerMessage::freeSpaceRefusalDetail));
    }
    if (!options_.video && !options_.applicationAudio) {
        onQueue([](CaptureEngine& self) { self.beginCapture(); });
        return;
    }

    std::optional<ShareableWindow> window;
    if (request_.windowID) {
        window = backends_.streams->window(*request_.windowID);
    }
    if (queue_->submit([this] { return stopping_; }).get()) {
        return;
    }
    if (!window) {
        throw DomainError(DomainError::mirvak, 2, "Selected window no longer exists. Refresh the window list.");
    }

    CaptureStreamConfiguration configuration;
    if (options_.video) {
        const auto size = quality_.videoDimensions(window->width, window->height);
        configuration.width = static_cast<int>(size.width);
        configuration.height = static_cast<int>(size.height);
        configuration.minimumFrameIntervalValue = 1;
        configuration.minimumFrameIntervalTimescale = static_cast<std::int32_t>(quality_.frameRate);
    } else {
        configuration.width = 2;
        configuration.height = 2;
        configuration.minimumFrameIntervalValue = 1;
        configuration.minimumFrameIntervalTimescale = 1;
    }
    configuration.capturesAudio = options_.applicationAudio;

    lifecycle("stream_configured", {
                                       {"windowID", std::to_string(window->windowID)},
                                       {"windowPID", std::to_string(window->processID)},
                                       {"width", std::to_string(configuration.width)},
                                       {"height", std::to_string(configuration.height)},
                                       {"pixelFormat", std::to_string(configuration.pixelFormat)},
                                       {"queueDepth", std::to_string(configuration.queueDepth)},
                                       {"minimumFrameInterval", shortestDecimal(configuration.minimumFrameInterval())},
                                       {"capturesAudio", configuration.capturesAudio ? "true" : "false"},
                                   });

    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    CaptureStreamHandlers handlers;
    handlers.screen = [weak](WindowFrame frame) {
        if (auto self = weak.lock()) {
            self->streamDidOutputScreen(std::move(frame));
        }
    };
    handlers.audio = [weak](MediaSample sample) {
        if (auto self = weak.lock()) {
            self->streamDidOutputAudio(std::move(sample));
        }
    };
    handlers.stoppedWithError = [weak](const Error& error) {
        if (auto self = weak.lock()) {
            self->streamDidStopWithError(error);
        }
    };
    std::shared_ptr<CaptureStream> stream = backends_.streams->makeStream(*window, configuration, std::move(handlers));

    if (!queue_->submit([this, stream, configuration] { return adoptStream(stream, configuration); }).get()) {
        return;
    }
    if (options_.video) {
        stream->addOutput(CaptureStreamOutput::screen);
    }
    if (options_.applicationAudio) {
        stream->addOutput(CaptureStreamOutput::audio);
    }
    try {
        stream->startCapture();
    } catch (const std::exception& error) {
        lifecycle("stream_start_failed", lifecycleErrorFields(error));
        throw;
    }
    lifecycle("stream_started");
    onQueue([](CaptureEngine& self) { self.beginCapture(); });
}

bool CaptureEngine::adoptStream(const std::shared_ptr<CaptureStream>& stream,
                                const CaptureStreamConfiguration& configuration) {
    if (stopping_) {
        return false;
    }
    stream_ = stream;
    if (options_.video) {
        videoFramer_ = std::make_unique<WindowVideoFramer>(configuration.width, configuration.height);
    }
    return true;
}

void CaptureEngine::beginCapture() {
    if (stopping_) {
        stopStream();
        return;
    }
    startMicrophoneDiscovery();
    send_(WorkerMessage("started"));
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    timer_ = std::make_unique<RepeatingTimer>(queue_, std::chrono::nanoseconds(0), std::chrono::seconds(1), [weak] {
        if (auto self = weak.lock()) {
            self->healthTick();
        }
    });
}

void CaptureEngine::startMicrophoneDiscovery() {
    const bool wanted = options_.microphone && (request_.microphoneSourceID.has_value() || capturesAllMicrophones() ||
                                                !request_.microphoneIDs.empty());
    if (!wanted) {
        return;
    }
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    discovery_->submit([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::shared_ptr<void> observer;
        try {
            observer = self->backends_.observeMicrophones(
                [weak](MicrophoneDeviceMonitor::Change change, const MicrophoneDevice& device) {
                    if (auto engine = weak.lock()) {
                        engine->handleMicrophoneDeviceNotification(change, device);
                    }
                });
        } catch (const std::exception& error) {
            captureLog().error("Microphone changes cannot be observed: " + describe(error));
            return;
        }
        self->onQueue([observer](CaptureEngine& engine) mutable {
            if (!engine.stopping_) {
                engine.microphoneObservers_.push_back(std::move(observer));
            }
        });
    });
    discovery_->submit([weak] {
        if (auto self = weak.lock()) {
            self->discoverMicrophones();
        }
    });
}

void CaptureEngine::streamDidStopWithError(const Error& error) {
    lifecycle("stream_stopped_with_error", lifecycleErrorFields(error));
    onQueue([description = error.description()](CaptureEngine& self) { self.streamDidFail(description); });
}

} // namespace mirvak
