#pragma once

#include <string>
#include <vector>

namespace mirvak {

// The identity of one runtime of the speaker-diarization model: `model` and
// `revision` name the weights and are what evidence from that runtime
// carries; `fingerprint` names the runtime build a job was planned for.
struct NemotronRuntime {
    std::string model;
    std::string revision;
    std::string fingerprint;

    bool operator==(const NemotronRuntime&) const = default;

    // The Python worker run with an interpreter the user installs.
    static const NemotronRuntime& python();
    // The runtime built into the speech helper.
    static const NemotronRuntime& coreML();
    // Both runtimes, python first.
    static const std::vector<NemotronRuntime>& supported();
};

} // namespace mirvak
