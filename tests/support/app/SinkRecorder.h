#pragma once

#include "tests/support/app/TestWindow.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak::test {

// Records what a null sink of the test sound server plays, as mono float
// samples at `rate` into `file`, from its creation on.
class SinkRecorder {
public:
    static constexpr int rate = 48000;

    SinkRecorder(const std::string& sinkName, const std::filesystem::path& file);

    // Whether `seconds` of sound have arrived.
    bool has(double seconds) const;
    // The seconds of sound that have arrived so far.
    double seconds() const;
    // The samples of the last `seconds` recorded so far.
    std::vector<float> last(double seconds) const;
    // The amplitude of the tone at `frequency` in mono `samples` at `rate`.
    static double amplitude(const std::vector<float>& samples, double frequency);

private:
    std::filesystem::path file_;
    TestProcess process_;
};

} // namespace mirvak::test
