#pragma once

#include "MirvakCore/detection/AudioProcessSample.h"

#include <functional>
#include <string>
#include <vector>

namespace mirvak {

// Samples which call applications use the microphone, now and then, and
// reports each sample with its host uptime and a line for the journal.
// `start` and `stop` only hand work to the observer's own thread; the
// callback runs there.
class PossibleCallObserver {
public:
    using SampleCallback =
        std::function<void(std::vector<AudioProcessSample> samples, double time, std::string detail)>;

    virtual ~PossibleCallObserver() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace mirvak
