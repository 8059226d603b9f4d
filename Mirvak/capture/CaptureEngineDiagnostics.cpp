// The capture engine's diagnostics snapshots: what the sources delivered and
// how far each writer got, written into the meeting's event journal as a
// `video_frames` line and a `capture_health` JSON object.

#include "Mirvak/capture/CaptureEngine.h"
#include "Mirvak/capture/CaptureEngineSupport.h"
#include "MirvakCore/platform/Json.h"

#include <fmt/format.h>

namespace mirvak {

// Copies the callback counters under their lock, then builds two journal entries from the copies:
// a line of frame counts per status and a JSON object joining callback observations, writer
// progress and video format. The writers are read outside that lock because they belong to the
// writer queue, so this must run there. A failed journal write becomes a recorded discontinuity
// instead of an exception in the caller.
void CaptureEngine::writeDiagnostics(const std::string& reason) {
    const double now = backends_.uptime();
    std::map<int, std::int64_t> frameCounts;
    std::map<std::string, CallbackObservation> sources;
    std::map<int, CallbackObservation> statuses;
    std::map<std::string, std::int64_t> format;
    {
        std::lock_guard lock(videoDiagnosticsLock_);
        frameCounts = videoFrameCounts_;
        sources = callbackObservations_;
        statuses = videoStatusObservations_;
        format = videoFormat_;
    }

    const auto count = [&](int status) {
        // A status that was never counted has no map entry and reads as zero, so the line keeps
        // all its fields: with only {0: 120} stored it begins "complete=120; idle=0".
        const auto found = frameCounts.find(status);
        return found == frameCounts.end() ? std::int64_t{0} : found->second;
    };
    const std::string frames =
        fmt::format("complete={}; idle={}; blank={}; suspended={}; started={}; stopped={}; unknown={}; reason={}",
                    count(0), count(1), count(2), count(3), count(4), count(5), count(-1), reason);

    nlohmann::json health = nlohmann::json::object();
    health["reason"] = reason;
    health["schemaVersion"] = 1;
    nlohmann::json callbacks = nlohmann::json::object();
    for (const auto& [id, observation] : sources) {
        // One `now` serves these observations and the statuses below, so their fields refer to the
        // same moment.
        callbacks[id] = observation.diagnosticsFields(now);
    }
    health["sourceCallbacks"] = std::move(callbacks);
    nlohmann::json tracks = nlohmann::json::array();
    for (const auto& [id, writer] : writers_) { // ordered by source id
        tracks.push_back(writer->diagnostics());
    }
    health["tracks"] = std::move(tracks);
    nlohmann::json videoFormat = nlohmann::json::object();
    for (const auto& [key, value] : format) {
        videoFormat[key] = value;
    }
    health["videoFormat"] = std::move(videoFormat);
    nlohmann::json videoStatuses = nlohmann::json::object();
    for (const auto& [status, observation] : statuses) {
        videoStatuses[std::to_string(status)] = observation.diagnosticsFields(now);
    }
    health["videoStatuses"] = std::move(videoStatuses);

    try {
        // If this event throws, the health object is not written either, and one discontinuity
        // covers both.
        event("video_frames", frames);
        event("capture_health", json::compact(health));
    } catch (const std::exception& error) {
        recordDiscontinuity("Cannot save capture diagnostics: " + describe(error));
    }
}

} // namespace mirvak
