#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The identity of one runtime of speaker diarization: `model` and
// `revision` name what produced the turns and are what evidence from that
// runtime carries; `fingerprint` names the runtime build a job was planned
// for, and a runtime refuses a job planned with another.
struct DiarizationRuntime {
    std::string model;
    std::string revision;
    std::string fingerprint;

    bool operator==(const DiarizationRuntime&) const = default;

    // The Python worker run with an interpreter the user installs.
    static const DiarizationRuntime& python();
    // The diarizer built into the speech helper: a fixed id, the version of
    // its algorithm as revision, and as fingerprint the SHA-256 of that
    // version and its parameter table (OnDeviceDiarizerSettings), so that a
    // change of tuning refuses jobs planned before it. The raw value stored
    // for it stays "coreML".
    static const DiarizationRuntime& coreML();
    // Both runtimes, python first.
    static const std::vector<DiarizationRuntime>& supported();

    // The runtime whose model and fingerprint equal a job request's (exact,
    // case-sensitive), python tried first; the revision plays no part.
    static std::optional<DiarizationRuntime> scheduled(std::string_view model, std::string_view fingerprint);
};

} // namespace mirvak
