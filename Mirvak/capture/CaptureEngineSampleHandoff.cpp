// The road of a captured sample: accepted at once on the delivering thread
// (or dropped when all 48 hand-off slots are taken), then framed, appended
// to its source's writer and offered to the live transcript on the writer
// queue. A slot is held from acceptance until the writer queue is done
// with the sample, whatever the outcome.

#include "Mirvak/capture/CaptureEngine.h"
#include "Mirvak/capture/CaptureEngineSupport.h"
#include "Mirvak/capture/LiveTranscriptionCapture.h"

#include <cmath>

namespace mirvak {

namespace {

// The result points into the variant, so it is valid only while that variant lives and has not
// been moved from.
const MediaSample& sampleOf(const std::variant<WindowFrame, MediaSample>& media) {
    if (const auto* frame = std::get_if<WindowFrame>(&media)) {
        return frame->sample;
    }
    return std::get<MediaSample>(media);
}

// Gives a hand-off slot back when the writer queue is done with a sample.
class SlotRelease {
public:
    SlotRelease(std::counting_semaphore<CaptureEngine::handoffSlots>& slots, std::atomic<int>& inFlight)
        : slots_(slots), inFlight_(inFlight) {}
    ~SlotRelease() {
        // Counting down before giving the slot back means whoever takes the slot next counts up
        // afterwards, so this order keeps the counter from climbing past the number of slots.
        inFlight_.fetch_sub(1, std::memory_order_relaxed);
        slots_.release();
    }
    // A copy would give the same slot back twice.
    SlotRelease(const SlotRelease&) = delete;
    SlotRelease& operator=(const SlotRelease&) = delete;

private:
    std::counting_semaphore<CaptureEngine::handoffSlots>& slots_;
    std::atomic<int>& inFlight_;
};

} // namespace

// Without an epoch the sample skips the microphone registration check on the writer queue and is
// dropped there once the engine is stopping.
void CaptureEngine::streamDidOutputAudio(MediaSample sample) {
    if (!options_.applicationAudio) {
        return;
    }
    handOffSample(std::move(sample), applicationAudioID, false, std::nullopt);
}

void CaptureEngine::streamDidOutputScreen(WindowFrame frame) {
    if (!options_.video) {
        return;
    }
    const int status = static_cast<int>(frame.status);
    // Observed before the status is looked at, so frames that go no further are counted too.
    // handOffSample leaves window frames out of its own observation, which keeps each one counted
    // once.
    observeCallback(frame.sample, meetingViewID, status, false);
    switch (frame.status) {
    case WindowFrameStatus::complete:
        handOffSample(std::move(frame), meetingViewID, false, std::nullopt);
        break;
    case WindowFrameStatus::idle: {
        // An idle frame writes no picture but still takes a slot, because it queues a job like any
        // other and the slots bound that queue.
        if (!slots_.try_acquire()) {
            countHandoff(meetingViewID, false); // an idle frame never raises the overload flag
            return;
        }
        handoffsInFlight_.fetch_add(1, std::memory_order_relaxed);
        countHandoff(meetingViewID, true);
        std::weak_ptr<CaptureEngine> weak = weak_from_this();
        queue_->submit([weak, frame = std::move(frame)] {
            if (auto self = weak.lock()) {
                // Declared after `self`, so it is destroyed first, while the engine that owns the
                // semaphore and counter is still held. If the engine is already gone, there is no
                // slot left to return.
                SlotRelease release(self->slots_, self->handoffsInFlight_);
                self->noteIdleFrame(frame);
            }
        });
        break;
    }
    default:
        break;
    }
}

// Runs on the delivering thread and must not wait: it filters by the recording options, observes,
// takes a slot and queues the rest. The engine has to be owned by a shared_ptr, or the weak
// pointer is empty and the queued job does nothing.
void CaptureEngine::handOffSample(Media media, const std::string& sourceID, bool microphone,
                                  std::optional<Uuid> epoch) {
    if (request_.recordingOptions) {
        // Any ID other than the window and application audio ones is judged by the microphone
        // option.
        const bool wanted = sourceID == meetingViewID         ? options_.video
                            : sourceID == applicationAudioID ? options_.applicationAudio
                                                              : options_.microphone;
        if (!wanted) {
            return;
        }
    }
    if (sourceID != meetingViewID) {
        observeCallback(sampleOf(media), sourceID, 0, true);
    }
    // With 48 samples in flight the next one fails here at once; it is counted as dropped and
    // raises the overload flag, and the samples already queued are unaffected.
    if (!slots_.try_acquire()) {
        countHandoff(sourceID, false);
        std::lock_guard lock(overloadLock_);
        overloaded_ = true;
        return;
    }
    handoffsInFlight_.fetch_add(1, std::memory_order_relaxed);
    countHandoff(sourceID, true);
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    // The job owns the media and a copy of the ID, since the caller's are gone by the time it
    // runs. It is mutable so that writeHandedOffSample can move the sample on to a writer.
    queue_->submit([weak, media = std::move(media), sourceID, microphone, epoch]() mutable {
        if (auto self = weak.lock()) {
            SlotRelease release(self->slots_, self->handoffsInFlight_);
            self->writeHandedOffSample(media, sourceID, microphone, epoch);
        }
    });
}

void CaptureEngine::writeHandedOffSample(Media& media, const std::string& sourceID, bool microphone,
                                         const std::optional<Uuid>& epoch) {
    // Tested before `stopping_` on purpose: what a microphone captured before the stop may arrive
    // after it and must still be written. The epoch and cutoff decide about such samples instead.
    if (epoch) {
        if (auto* sample = std::get_if<MediaSample>(&media)) {
            writeMicrophoneSample(std::move(*sample), sourceID, *epoch);
        }
        return;
    }
    // Window and application audio samples accepted before the stop but reached after it end here,
    // because performStop has already finished their segments.
    if (stopping_) {
        return;
    }
    const auto writer = writers_.find(sourceID);
    // A source may have no writer. Framing, the latest picture and the live transcript go on
    // without one.
    const auto writerFor = [&]() -> SegmentWriter* { return writer == writers_.end() ? nullptr : writer->second.get(); };

    if (sourceID == meetingViewID) {
        auto* frame = std::get_if<WindowFrame>(&media);
        if (frame == nullptr) {
            return;
        }
        // The framer takes its size from the first frame that has a video format and is not
        // replaced here: if that frame is 1280x720, a later 1920x1080 frame goes through the same
        // 1280x720 framer.
        if (const VideoFormat* picture = frame->sample.videoFormat(); !videoFramer_ && picture != nullptr) {
            videoFramer_ = std::make_unique<WindowVideoFramer>(picture->width, picture->height);
        }
        try {
            // Thrown only to share the handler below, so a frame that arrives before any format is
            // known counts as dropped and is reported like one that cannot be framed.
            if (!videoFramer_) {
                throw WindowVideoFramer::Failure(WindowVideoFramer::Failure::Kind::invalidFrame);
            }
            MediaSample sample = videoFramer_->frame(*frame);
            // Kept before the append below, which moves the sample away.
            latestVideo_ = sample;
            videoIdle_ = false;
            if (auto* target = writerFor()) {
                target->append(std::move(sample));
            }
        } catch (const WindowVideoFramer::Failure& failure) {
            // A framing failure costs this one frame: the previous `latestVideo_` stays and the
            // next frame is tried as usual.
            if (auto* target = writerFor()) {
                target->health().dropped += 1;
                target->reportFault(std::string("Cannot frame captured window: ") + failure.what());
            }
        }
        return;
    }

    auto* sample = std::get_if<MediaSample>(&media);
    if (sample == nullptr) {
        return;
    }
    if (microphone) {
        appendMicrophoneSample(std::move(*sample), sourceID);
        return;
    }
    // The transcript reads the sample first, because the writer then takes it by move.
    if (liveTranscription_) {
        liveTranscription_->append(*sample, sourceID);
    }
    if (auto* target = writerFor()) {
        target->append(std::move(*sample));
    }
}

// Sorts a microphone sample by the registration that delivered it. The source's current epoch is
// appended, or held while an earlier device is closing; an epoch being closed is appended up to
// its cutoff; any other epoch is discarded.
void CaptureEngine::writeMicrophoneSample(MediaSample sample, const std::string& sourceID, const Uuid& epoch) {
    const auto current = microphoneEpochs_.find(sourceID);
    // performStop clears `microphoneEpochs_`, so samples arriving after a stop fail this test and
    // are judged by the cutoff.
    if (current != microphoneEpochs_.end() && current->second == epoch) {
        if (isClosingMicrophone(sourceID)) {
            // The previous device is still delivering what it captured
            // before the switch; this device's samples follow once it is done.
            heldMicrophoneSamples_[sourceID].emplace_back(epoch, std::move(sample));
            return;
        }
    } else {
        // A registration being closed: only what was captured before.
        const auto closing = closingMicrophones_.find(epoch);
        // The cutoff itself is excluded: with a cutoff of 100.0 a sample stamped 99.98 is kept and
        // one stamped 100.0 is refused. A time that is not numeric cannot be compared and is
        // refused as well.
        if (closing == closingMicrophones_.end() || !sample.presentationTime.isNumeric() ||
            !(sample.presentationTime.seconds() < closing->second.cutoff)) {
            return;
        }
    }
    appendMicrophoneSample(std::move(sample), sourceID);
}

void CaptureEngine::appendMicrophoneSample(MediaSample sample, const std::string& sourceID) {
    const auto writer = writers_.find(sourceID);
    SegmentWriter* target = writer == writers_.end() ? nullptr : writer->second.get();
    // An empty buffer is refused along with an untimed one. The check precedes both consumers, so
    // such a sample reaches neither the transcript nor the writer.
    if (sample.sampleCount <= 0 || !sample.presentationTime.isNumeric()) {
        // Microphone buffers arrive stamped on the host clock already;
        // one without usable timing cannot be placed on the timeline.
        if (target != nullptr) {
            target->reportFault("Microphone sample timing unavailable");
        }
        return;
    }
    if (liveTranscription_) {
        liveTranscription_->append(sample, sourceID);
    }
    if (target != nullptr) {
        target->append(std::move(sample));
    }
}

// Takes `videoDiagnosticsLock_` because it runs on delivering threads, while countHandoff updates
// the same observations. For audio the status is ignored.
void CaptureEngine::observeCallback(const MediaSample& sample, const std::string& sourceID, int status, bool audio) {
    const double now = backends_.uptime();
    const double presentationTime = sample.presentationTime.seconds();
    std::lock_guard lock(videoDiagnosticsLock_);
    const auto note = [&](CallbackObservation& observation) {
        observation.count += 1;
        observation.lastUptime = now;
        // A time that is not finite clears the last value, so an old timestamp is not mistaken for
        // that of the newest callback.
        observation.lastPTS = std::isfinite(presentationTime) ? std::optional<double>(presentationTime) : std::nullopt;
    };
    note(callbackObservations_[sourceID]);
    if (audio) {
        return;
    }
    videoFrameCounts_[status] += 1;
    note(videoStatusObservations_[status]);
    if (const VideoFormat* picture = sample.videoFormat()) {
        // Replaced as a whole by each frame that has a format, so it describes the most recent
        // one.
        videoFormat_ = {
            {"width", picture->width},
            {"height", picture->height},
            {"pixelFormat", picture->pixelFormat == PixelFormat::bgra ? CaptureStreamConfiguration::bgraPixelFormat
                                                                     : std::uint32_t{0x79343230}}, // 'y420'

        };
    }
}

// Adds to the entry observeCallback keeps for the source. The two need not add up to its callback
// count: of 10 window callbacks with 2 neither complete nor idle, accepted and dropped make 8.
void CaptureEngine::countHandoff(const std::string& sourceID, bool accepted) {
    std::lock_guard lock(videoDiagnosticsLock_);
    auto& observation = callbackObservations_[sourceID];
    if (accepted) {
        observation.handoffAccepted += 1;
    } else {
        observation.handoffDropped += 1;
    }
}

void CaptureEngine::noteIdleFrame(const WindowFrame& frame) {
    if (stopping_) {
        return;
    }
    // Stays set until the next complete frame has been framed.
    videoIdle_ = true;
    idlePTS_ = frame.sample.presentationTime;
    if (auto writer = writers_.find(meetingViewID); writer != writers_.end()) {
        // An unchanging window delivers idle frames and no pictures. Refreshing the time here
        // keeps finalize from recording missing callbacks for it.
        writer->second->health().lastCallback = backends_.uptime();
    }
}

// The epoch is fixed when the handler is made, so samples from a device that has since been
// replaced still carry their old epoch and writeMicrophoneSample can tell them apart. The weak
// pointer keeps a handler from prolonging the engine's life.
CaptureBackends::MicrophoneSampleHandler CaptureEngine::microphoneSampleHandler(const std::string& sourceID,
                                                                                 const Uuid& epoch) {
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    return [weak, sourceID, epoch](MediaSample sample) {
        if (auto self = weak.lock()) {
            self->handOffSample(std::move(sample), sourceID, true, epoch);
        }
    };
}

CaptureBackends::MicrophoneFailureHandler CaptureEngine::microphoneFailureHandler(const std::string& sourceID,
                                                                                   const Uuid& epoch) {
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    return [weak, sourceID, epoch](const std::string& message) {
        if (auto self = weak.lock()) {
            self->onQueue([sourceID, epoch, message](CaptureEngine& engine) {
                if (engine.stopping_) {
                    return;
                }
                // Checked on the queue, when the report is handled: a failure of a registration
                // that has been replaced meanwhile says nothing about the current device and is
                // ignored.
                const auto current = engine.microphoneEpochs_.find(sourceID);
                if (current == engine.microphoneEpochs_.end() || !(current->second == epoch)) {
                    return;
                }
                if (auto writer = engine.writers_.find(sourceID); writer != engine.writers_.end()) {
                    writer->second->reportFault(message);
                }
            });
        }
    };
}

void CaptureEngine::streamDidFail(const std::string& description) {
    // performStop sets `stopping_` before it stops the stream, so an error caused by the shutdown
    // is not reported as a fault.
    if (stopping_) {
        return;
    }
    // One stream feeds both sources, so its failure is a fault of each that has a writer.
    for (const char* id : {meetingViewID, applicationAudioID}) {
        if (auto writer = writers_.find(id); writer != writers_.end()) {
            writer->second->reportFault(description);
        }
    }
    writeDiagnostics("stream_error");
}

} // namespace mirvak
