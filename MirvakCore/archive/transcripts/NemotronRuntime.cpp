#include "MirvakCore/archive/transcripts/NemotronRuntime.h"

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
    // The speech helper's own conversion of the same weights; its id is the
    // one fixed name used for evidence, download and fingerprint lookup.
    static const NemotronRuntime runtime{
        "mirvak/Nemotron-3-Diarization-speech-helper",
        "25a90f97f254428d4b30374b76af9c74fdee8327",
        "25a90f97f254428d4b30374b76af9c74fdee8327-c128-split-w8a8-ondevicespeech-0.17.7-v1",
    };
    return runtime;
}

const std::vector<NemotronRuntime>& NemotronRuntime::supported() {
    static const std::vector<NemotronRuntime> runtimes{python(), coreML()};
    return runtimes;
}

} // namespace mirvak
