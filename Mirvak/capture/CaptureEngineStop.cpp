// Ending a capture epoch: the first stop request names the state to end in;
// every input winds down, every writer closes its last segment, the sources
// are checked, the manifest gets its final state, the parent hears
// "stopped" and `done` runs.

#include "Mirvak/capture/CaptureEngine.h"
#include "Mirvak/capture/CaptureEngineSupport.h"
#include "Mirvak/capture/LiveTranscriptionCapture.h"
#include "MirvakCore/platform/RepeatingTimer.h"
#include "MirvakCore/platform/SystemLog.h"

#include <algorithm>

namespace mirvak {

void CaptureEngine::requestStop(SessionState target) {
    onQueue([target](CaptureEngine& self) { self.performStop(target); });
}

// Names a microphone source that was requested while no microphone is selected. finalize skips it,
// since its silence is expected and no discontinuity.
std::optional<std::string> CaptureEngine::exemptSourceID() const {
    if (request_.microphoneSourceID && !selectedMicrophoneID_) {
        return request_.microphoneSourceID;
    }
    return std::nullopt;
}

void CaptureEngine::performStop(SessionState target) {
    if (stopping_) {
        return;
    }
    // Taken before anything winds down. It is both the microphones' cutoff and the moment finalize
    // measures silence from, so the time spent waiting for late samples makes no source look
    // stale.
    const double stopUptime = backends_.uptime();
    writeDiagnostics("stop_requested");
    stopping_ = true;
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    if (liveTranscription_) {
        // Entered before the stop is requested and left from its completion, so the group's
        // notification waits for the transcript to finish.
        group_->enter();
        std::weak_ptr<DispatchGroup> group = group_;
        liveTranscription_->stop([group] {
            if (auto members = group.lock()) {
                members->leave();
            }
        });
        // Microphone samples that arrive from here on are still written but no longer transcribed.
        liveTranscription_.reset();
    }
    microphoneObservers_.clear();
    // What the microphones captured before the stop is still on its way;
    // their sources' last segments end once it has arrived.
    for (auto& [id, handle] : microphones_) {
        // Outside single-source mode a device "usb" belongs to the source "mic/usb". This must
        // match the key in `writers_`.
        closeMicrophone(handle, singleSourceMode() ? *request_.microphoneSourceID : "mic/" + id, stopUptime, {});
    }
    microphones_.clear();
    // Cleared only after each microphone was closed; later samples then go through the cutoff test
    // in writeMicrophoneSample.
    microphoneEpochs_.clear();
    stopStream();
    for (auto& [id, writer] : writers_) {
        if (!isClosingMicrophone(id)) {
            writer->finishSegment();
        }
    }
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    // The notification only hops back to the queue, so finalize reads the writers and the manifest
    // there.
    group_->notify([weak, target, stopUptime] {
        if (auto self = weak.lock()) {
            self->onQueue([target, stopUptime](CaptureEngine& engine) { engine.finalize(target, stopUptime); });
        }
    });
}

void CaptureEngine::stopStream() {
    // A joinable stopper means the stop is already under way. Assigning a new thread over it would
    // terminate the process.
    if (!stream_ || streamStopper_.joinable()) {
        return;
    }
    // Stopping a stream waits for its threads; the writer queue must not.
    streamStopper_ = std::thread([stream = stream_] {
        // An exception leaving a thread's function would terminate the process, so a failed stop
        // is only logged.
        try {
            stream->stopCapture();
        } catch (const std::exception& error) {
            captureLog().info("Window stream stop failed: " + describe(error));
        }
    });
}

void CaptureEngine::finalize(SessionState target, double stopUptime) {
    const auto exempt = exemptSourceID();
    for (const auto& source : meeting_->sources) {
        if (exempt && source.id == *exempt) {
            continue;
        }
        const bool committed = std::any_of(meeting_->segments.begin(), meeting_->segments.end(),
                                           [&](const Segment& segment) { return segment.sourceID == source.id; });
        if (!committed) {
            recordDiscontinuity("No committed samples for " + source.name);
        }
    }
    for (const auto& [id, writer] : writers_) {
        if (exempt && id == *exempt) {
            continue;
        }
        const auto last = writer->health().lastCallback;
        // A source that never called back counts as missing too. A callback after `stopUptime`
        // gives a negative difference and passes.
        if (!last || stopUptime - *last > staleAfter) {
            recordDiscontinuity(writer->source().name + ": missing callbacks at stop");
        }
    }
    writeDiagnostics("stopped");
    // A failed event does not end the stop: it becomes a warning, added once, and is sent to the
    // parent.
    try {
        event(std::string(toString(target)), "Worker stopped; discontinuities remain recorded");
    } catch (const std::exception& error) {
        const std::string warning = "Cannot save stop event: " + describe(error);
        auto& warnings = meeting_->warnings;
        if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
            warnings.push_back(warning);
        }
        send_(WorkerMessage("error", warning));
    }
    // Worked out after the steps above, so a warning added by a failed stop event still counts
    // towards the final state.
    meeting_->state = stoppedState(target, !meeting_->warnings.empty());
    try {
        saveManifest();
    } catch (const std::exception& error) {
        // Without a saved manifest the parent gets the error in place of "stopped", but `done_`
        // runs on this path too.
        send_(WorkerMessage("error", describe(error)));
        done_();
        return;
    }
    std::vector<TrackHealth> health;
    for (const auto& [id, writer] : writers_) {
        health.push_back(writer->health());
    }
    WorkerMessage stopped("stopped", std::nullopt, std::move(health));
    stopped.committedBytes = committedBytes_;
    send_(stopped);
    done_();
}

} // namespace mirvak
