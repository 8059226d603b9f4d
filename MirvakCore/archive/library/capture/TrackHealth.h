#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The live health of one recorded source during one stretch of capture,
// sent by the capture worker in every "health" and "stopped" message.
// Times are seconds: lastCallback is host uptime, writtenThrough and
// committedThrough are measured from the meeting's hostStart.
struct TrackHealth {
    std::string id; // `Source::id`
    std::optional<double> lastCallback;
    std::optional<double> startedAt;
    std::optional<double> audioLevel;
    double writtenThrough = 0;
    double committedThrough = 0;
    std::int64_t committedBytes = 0;
    std::int64_t dropped = 0;
    std::optional<std::string> error; // present: the source is degraded

    // Fresh health of a source before its first sample.
    explicit TrackHealth(std::string id = {}) : id(std::move(id)) {}

    // Seconds without a sample after which a source counts as missing;
    // exactly this long still counts as capturing.
    static constexpr double missingSamplesAfter = 5.0;

    // The status line the recording views show; `now` is host uptime read
    // from the same clock as lastCallback.
    std::string status(double now) const;

    static TrackHealth fromJSON(const nlohmann::json& json);


    bool operator==(const TrackHealth&) const = default;
};

// JSON form: id, writtenThrough, committedThrough, committedBytes and
// dropped required; the optional fields left out when absent.
void to_json(nlohmann::json& json, const TrackHealth& health);

} // namespace mirvak
