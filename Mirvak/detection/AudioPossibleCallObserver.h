#pragma once

#include "Mirvak/detection/PossibleCallObserver.h"
#include "Mirvak/platform/AudioProcessObjects.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {

// The possible-call observer of the running application: every three
// seconds (the first time at once after `start`) it lists the sound
// server's audio processes and reports, for each one whose identity names
// a call application (`PossibleCallDetector::app`), its process id,
// identity and whether it runs input, with the host uptime of the sample
// and a line for the journal:
//   "objects=<processes with a stream>; supported=<samples>;
//    activeInputs=<samples with input>; errors=<statuses, ascending, by ",">"
// A server that does not answer gives an empty sample and
// "processListStatus=<its error code>; objects=0".
//
// Threads. Sampling and the callback run on the observer's executor; a
// small timer thread only asks it for a tick. `start` and `stop` submit
// to the executor and may be called from any thread; a second `start`
// keeps the running timer.
class AudioPossibleCallObserver : public PossibleCallObserver {
public:
    static constexpr std::chrono::milliseconds standardInterval{3000};

    // `clock` gives the sample's time (the host uptime when empty).
    AudioPossibleCallObserver(std::shared_ptr<AudioProcessObjects> objects, SampleCallback receive,
                              std::function<double()> clock = {},
                              std::chrono::milliseconds interval = standardInterval);
    ~AudioPossibleCallObserver() override;

    void start() override;
    void stop() override;

    // Completes once everything submitted so far has run on the executor.
    std::future<void> flush();

    // One tick's outcome from a listing: the samples and the line.
    static std::pair<std::vector<AudioProcessSample>, std::string> sample(const AudioProcessObjects::Listing& listing);

private:
    void startSteps();
    void stopSteps();
    void tick();

    std::shared_ptr<AudioProcessObjects> objects_;
    SampleCallback receive_;
    std::function<double()> clock_;
    std::chrono::milliseconds interval_;

    // The executor's state.
    std::jthread timer_;
    std::mutex timerMutex_;
    std::condition_variable_any timerWake_;

    // Declared last: destroyed first, so no tick outlives the state above.
    SerialExecutor executor_;
};

} // namespace mirvak
