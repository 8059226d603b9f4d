/*
 * Keeps the two runtime identities in function-local statics, so each is built once, on first
 * call, even when threads race for it.
 */
#include "MirvakCore/archive/transcripts/NemotronRuntime.h"

#include "MirvakCore/archive/transcripts/OnDeviceDiarizerSettings.h"
#include "MirvakCore/platform/Sha256.h"

namespace mirvak {

const NemotronRuntime& NemotronRuntime::python() {
    static const NemotronRuntime runtime{
        "nvidia/Nemotron-3-Diarization",
        "a435e9867d79e789e90053f9b6d6834053af564a",
        "a435e9867d79e789e90053f9b6d6834053af564a-streaming-v1",
    };
    return runtime;
}

const NemotronRuntime& NemotronRuntime::coreML() {
    // The id is fixed; a new algorithm version changes both revision and fingerprint, a changed
    // table value the fingerprint alone.
    static const NemotronRuntime runtime{
        "mirvak/on-device-diarizer",
        OnDeviceDiarizerSettings::algorithmVersion,
        sha256Hex(OnDeviceDiarizerSettings::current().table()),
    };
    return runtime;
}

const std::vector<NemotronRuntime>& NemotronRuntime::supported() {
    // Calling the functions builds both entries before they are copied here, whatever the order of
    // static initialisation across source files.
    static const std::vector<NemotronRuntime> runtimes{python(), coreML()};
    return runtimes;
}

std::optional<NemotronRuntime> NemotronRuntime::scheduled(std::string_view model, std::string_view fingerprint) {
    for (const auto& runtime : supported()) {
        if (runtime.model == model && runtime.fingerprint == fingerprint) {
            return runtime;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
