/*
 * Builds the two runtime identities as function-local statics, each on its first use, and picks
 * one for a job by exact comparison. The list and the lookup hold copies, so a result does not
 * depend on the static it came from.
 */
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"

#include "MirvakCore/archive/transcripts/OnDeviceDiarizerSettings.h"
#include "MirvakCore/platform/Sha256.h"

namespace mirvak {

const DiarizationRuntime& DiarizationRuntime::python() {
    static const DiarizationRuntime runtime{
        "nvidia/Nemotron-3-Diarization",
        "a435e9867d79e789e90053f9b6d6834053af564a",
        "a435e9867d79e789e90053f9b6d6834053af564a-streaming-v1",
    };
    return runtime;
}

const DiarizationRuntime& DiarizationRuntime::coreML() {
    static const DiarizationRuntime runtime{
        "mirvak/on-device-diarizer",
        OnDeviceDiarizerSettings::algorithmVersion,
        sha256Hex(OnDeviceDiarizerSettings::current().table()),
    };
    return runtime;
}

const std::vector<DiarizationRuntime>& DiarizationRuntime::supported() {
    static const std::vector<DiarizationRuntime> runtimes{python(), coreML()};
    return runtimes;
}

std::optional<DiarizationRuntime> DiarizationRuntime::scheduled(std::string_view model, std::string_view fingerprint) {
    for (const auto& runtime : supported()) {
        // Both strings must match the same entry: python's model with coreML's fingerprint yields
        // nullopt, as does a coreML fingerprint from an earlier tuning.
        if (runtime.model == model && runtime.fingerprint == fingerprint) {
            return runtime;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
