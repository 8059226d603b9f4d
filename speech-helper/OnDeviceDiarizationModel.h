#pragma once

#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace mirvak {

// Speaker diarization of one raw audio file by the speech helper's own
// diarizer (OnDeviceDiarizer): no model to download, nothing to lock.
struct OnDeviceDiarizationModel {
    // The runtime whose fingerprint the `--diarize` mode compares.
    static const DiarizationRuntime& runtime() { return DiarizationRuntime::coreML(); }

    // 24 hours of 16 kHz float samples.
    static constexpr std::int64_t largestInput = 5'529'600'000;
    // 30 seconds of samples, the read block.
    static constexpr std::size_t blockBytes = 1'920'000;
    // The most the frames handed out may differ from the input's length.
    static constexpr double coverageTolerance = 0.03;

    // Reads `input` (little-endian 32-bit float samples, 16 kHz mono, no
    // header) in blocks of 30 seconds and writes the DiarizationEvidence
    // JSON (compact) to `output` atomically; `status` receives progress
    // lines. Steps and failures:
    // 1. the size must be known, 1 to 5,529,600,000 bytes and a multiple of
    //    4, else CatalogError "Invalid PCM input or recording longer than 24
    //    hours", before any other work;
    // 2. blocks go to the diarizer in order, its activity rows into a
    //    FrameThreshold over the input's duration;
    // 3. frames handed out ÷ 100 must be within 0.03 s of the duration, else
    //    "Nemotron returned incomplete audio coverage";
    // 4. the evidence (the runtime's model and revision, the turns) is
    //    validated; its error passes through;
    // 5. the file is replaced atomically and "Nemotron on-device
    //    completed locally: <seconds, two decimals>s audio, <n> speaker
    //    intervals" goes to `status`.
    // Read and write failures pass through; the output is untouched by any
    // failure.
    static void diarize(const std::filesystem::path& input, const std::filesystem::path& output,
                        const std::function<void(const std::string&)>& status);
};

} // namespace mirvak
