#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What the capture engine has seen of one source's callbacks (or of one
// video frame status): how many arrived, the last one's host uptime and
// presentation time, and how many the sample hand-off took or dropped.
// The sample road updates it; the diagnostics snapshots read it.
struct CallbackObservation {
    std::int64_t count = 0;
    std::optional<double> lastUptime;
    std::optional<double> lastPTS;
    std::int64_t handoffAccepted = 0;
    std::int64_t handoffDropped = 0;

    // The callback object of a diagnostics snapshot taken at host uptime
    // `now`: count and hand-off figures always; the last callback's uptime
    // and age (never negative) and the last presentation time only when
    // known.
    nlohmann::json diagnosticsFields(double now) const;

    bool operator==(const CallbackObservation&) const = default;
};

} // namespace mirvak
