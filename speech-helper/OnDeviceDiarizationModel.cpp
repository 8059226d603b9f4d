/*
 * Streams a raw sample file through the diarizer block by block, gathers the resulting activity
 * rows in a threshold and writes the speaker turns as JSON. The size from stat gives the expected
 * duration, which is compared with the frames received before anything is written. Because the
 * output is written last, an earlier failure leaves it as it was.
 */
#include "speech-helper/OnDeviceDiarizationModel.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "speech-helper/OnDeviceDiarizer.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace mirvak {

namespace fs = std::filesystem;

void OnDeviceDiarizationModel::diarize(const fs::path& input, const fs::path& output,
                                       const std::function<void(const std::string&)>& status) {
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0 || info.st_size < 1 || info.st_size > largestInput ||
        info.st_size % 4 != 0) {
        throw CatalogError::invalid("Invalid PCM input or recording longer than 24 hours");
    }
    const std::int64_t size = info.st_size;
    // Four bytes make a sample: 1,920,000 bytes are 480,000 samples, or 30 seconds.
    const double duration = static_cast<double>(size / 4) / 16000.0;

    OnDeviceDiarizer diarizer;
    DiarizationRules::FrameThreshold threshold(diarizer.speakers(), duration);
    // Used for chunks during reading and for those finish() hands over, so both reach the
    // threshold in the same way.
    const auto take = [&](const OnDeviceDiarizer::Chunk& chunk) {
        threshold.append(chunk.probabilities, chunk.frames);
    };

    const int descriptor = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw PosixError(errno, input.string(), "Open the diarization input");
    }
    FileDescriptor file(descriptor);
    std::vector<char> block(blockBytes);
    std::vector<float> samples;
    for (;;) {
        std::size_t filled = 0;
        // A read may return fewer bytes than asked. Filling the block first keeps a sample from
        // being split between two blocks, which would misalign everything after it.
        while (filled < block.size()) {
            const ssize_t count = ::read(file.get(), block.data() + filled, block.size() - filled);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                throw PosixError(errno, input.string(), "Read the diarization input");
            }
            if (count == 0) {
                break;
            }
            filled += static_cast<std::size_t>(count);
        }
        if (filled == 0) {
            break;
        }
        samples.resize(filled / 4);
        std::memcpy(samples.data(), block.data(), samples.size() * 4);
        diarizer.append(samples.data(), samples.size());
        for (const auto& chunk : diarizer.process()) {
            take(chunk);
        }
        // A partly filled block means the end was reached. A file that is an exact multiple of the
        // block size ends at the empty-block test above instead.
        if (filled < block.size()) {
            break;
        }
    }
    // Has to precede the coverage check and threshold.finish(), as it can still deliver frames.
    diarizer.finish(take);

    // Frames count as hundredths of a second: for 30 seconds, 2998 frames are 0.02 short and pass,
    // 2996 are 0.04 short and fail.
    if (std::fabs(static_cast<double>(threshold.frame()) / 100.0 - duration) > coverageTolerance) {
        throw CatalogError::invalid("Nemotron returned incomplete audio coverage");
    }
    DiarizationEvidence evidence{runtime().model, runtime().revision, threshold.finish()};
    evidence.validate();
    // Mode 0600 lets only the file's owner read or write the result.
    writeFileAtomically(output, json::compact(nlohmann::json(evidence)), 0600);
    if (status) {
        status(fmt::format("Nemotron on-device completed locally: {:.2f}s audio, {} speaker intervals", duration,
                           evidence.turns.size()));
    }
}

} // namespace mirvak
