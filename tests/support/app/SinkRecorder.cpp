/*
 * Hands the recording to a separate parec process that writes raw float samples to a file, and
 * answers each question about the sound from that file's size or bytes. The two sides share
 * nothing but the file, so a caller polls has() and then takes samples with last() while the
 * recorder goes on writing.
 */
#include "tests/support/app/SinkRecorder.h"

#include "tests/support/FileContents.h"
#include "tests/support/app/ToneAnalysis.h"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

namespace mirvak::test {

SinkRecorder::SinkRecorder(const std::string& sinkName, const std::filesystem::path& file)
    : file_(file), process_({"sh", "-c",
                             fmt::format("exec parec --device={}.monitor --raw --format=float32le --rate={} "
                                         "--channels=1 --latency-msec=20 > '{}'",
                                         sinkName, rate, file.string())}) {}

bool SinkRecorder::has(double seconds) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(file_, error);
    // Half a second needs 0.5 * 48000 * 4 = 96000 bytes. A file that does not exist yet counts as
    // no sound.
    return !error && size >= static_cast<std::uintmax_t>(seconds * rate * sizeof(float));
}

double SinkRecorder::seconds() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(file_, error);
    return error ? 0.0 : static_cast<double>(size) / (rate * sizeof(float));
}

std::vector<float> SinkRecorder::last(double seconds) const {
    const std::string bytes = readFile(file_);
    // The division drops a sample that is only partly written: 4098 bytes give 1024 samples.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    const auto keep = static_cast<std::size_t>(seconds * rate);
    if (samples.size() > keep) {
        samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(keep));
    }
    return samples;
}

double SinkRecorder::amplitude(const std::vector<float>& samples, double frequency) {
    return toneAmplitude(samples, 1, 0, rate, frequency);
}

} // namespace mirvak::test
