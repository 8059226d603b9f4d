// The capture engine's one-second step on the writer queue: overload and
// disk reserve, periodic diagnostics, repeating the last picture of an idle
// window, silent and returning sources, and the "health" message.

#include "Mirvak/capture/CaptureEngine.h"
#include "Mirvak/capture/CaptureEngineSupport.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

// Runs the periodic checks in a fixed order and ends with one message to the parent. A disk
// problem cuts the tick short with a stop request, so that tick sends no health message. Otherwise
// an idle picture may be repeated, silent sources are marked or cleared, and the writers' figures
// are collected. isReportedSource() leaves out the single microphone source while no device is
// selected, so a microphone turned off counts as neither silent nor present.
bool CaptureEngine::isReportedSource(const std::string& sourceID) const {
    return !(request_.microphoneSourceID && sourceID == *request_.microphoneSourceID && !selectedMicrophoneID_);
}

void CaptureEngine::healthTick() {
    bool wasOverloaded = false;
    {
        // Reading and clearing under one lock keeps an overload raised afterwards for the next
        // tick, and turns many drops between two ticks into one warning.
        std::lock_guard lock(overloadLock_);
        wasOverloaded = overloaded_;
        overloaded_ = false;
    }
    if (wasOverloaded) {
        recordDiscontinuity("Capture handoff queue full; samples dropped");
    }

    try {
        const std::int64_t free = backends_.availableBytes(request_.directory);
        if (free < reserveBytes) {
            recordDiscontinuity("Disk reserve reached; stopping incomplete to preserve finalized media");
            requestStop(SessionState::incomplete);
            return;
        }
    } catch (const std::exception& error) {
        recordDiscontinuity("Cannot check available storage: " + describe(error));
        requestStop(SessionState::incomplete);
        return;
    }

    const double now = backends_.uptime();
    if (now - lastVideoDiagnostic_ >= diagnosticsInterval) {
        lastVideoDiagnostic_ = now;
        writeDiagnostics("periodic");
    }

    // Idle window: repeat the last framed picture at the newest idle time,
    // so the video keeps moving in step with the other sources.
    if (const auto view = writers_.find(meetingViewID); videoIdle_ && latestVideo_ && view != writers_.end()) {
        auto& writer = *view->second;
        // Kept so that it can be put back after append(); otherwise the repeats could make a
        // silent stream look alive.
        const auto lastCallback = writer.health().lastCallback;
        const double elapsed = lastCallback ? now - *lastCallback : now;
        // Repeated pictures need strictly rising times, past both the real picture and the last
        // repeat. With the picture at 10.0 and the last repeat at 10.5, an idle time of 10.5 adds
        // nothing and 11.0 adds a picture.
        const bool later = idlePTS_.isNumeric() && idlePTS_ > latestVideo_->presentationTime &&
                           (!lastHeldPTS_.isNumeric() || idlePTS_ > lastHeldPTS_);
        if (elapsed < idleRepeatLiveness && later) {
            lastHeldPTS_ = idlePTS_;
            const MediaTime frameDuration = MediaTime::make(1, static_cast<std::int32_t>(quality_.frameRate));
            writer.append(latestVideo_->retimed(idlePTS_, frameDuration));
            writer.health().lastCallback = lastCallback; // a repeated picture is not a callback
        }
    }

    bool changed = false;
    for (const auto& [id, writer] : writers_) {
        if (!isReportedSource(id)) {
            continue;
        }
        // Silence counts from the last callback, else from the source's registration, else from
        // the epoch start, so a late source gets its full grace time. Registered at 100 without a
        // callback, it is still fine at 105.0 and stale at 105.1.
        double last = epochStart_;
        if (const auto callback = writer->health().lastCallback) {
            last = *callback;
        } else if (const auto started = sourceStarted_.find(id); started != sourceStarted_.end()) {
            last = started->second;
        }
        if (now - last > staleAfter) {
            // The set remembers what was already reported: insert() and erase() succeed only on a
            // change, so one silence gives one warning and one return gives one event.
            if (staleSources_.insert(id).second) {
                recordDiscontinuity(writer->source().name + ": callbacks missing after " +
                                    shortestDecimal(writer->health().writtenThrough) + "s");
                changed = true;
            }
        } else if (staleSources_.erase(id) != 0) {
            try {
                event("source_returned", id);
            } catch (const std::exception& error) {
                recordDiscontinuity(describe(error));
            }
            changed = true;
        }
    }
    if (changed) {
        writeDiagnostics("source_health_changed");
    }

    std::vector<TrackHealth> health;
    for (const auto& [id, writer] : writers_) {
        if (!isReportedSource(id)) {
            continue;
        }
        TrackHealth record = writer->health();
        const auto started = sourceStarted_.find(id);
        record.startedAt = started != sourceStarted_.end() ? started->second : epochStart_;
        health.push_back(std::move(record));
    }
    if (capturesAllMicrophones() && microphones_.empty()) {
        TrackHealth placeholder("microphones");
        // Before discovery has finished, an empty map only means that the devices are not known
        // yet, so the placeholder carries no error.
        if (microphoneDiscoveryFinished_) {
            placeholder.error = noMicrophoneMessage;
        }
        health.push_back(std::move(placeholder));
    }
    // The writers are already in id order; sorting moves the placeholder, which was added last, to
    // its place among them.
    std::stable_sort(health.begin(), health.end(),
                     [](const TrackHealth& a, const TrackHealth& b) { return a.id < b.id; });
    WorkerMessage message("health", std::nullopt, std::move(health));
    message.committedBytes = committedBytes_;
    send_(message);
}

} // namespace mirvak
