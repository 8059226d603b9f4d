#pragma once

#include <map>
#include <string>
#include <vector>

namespace mirvak {

// The growing preview windows of the watch loop, one per audio source. A
// chunk that follows the source's window within 0.05 s joins it while the
// window holds less than 12 s of audio, so each answer re-transcribes the
// window from its start; any other chunk opens a new window named after
// its own request. Lives in memory for the life of the loop.
struct PreviewWindows {
    struct Window {
        std::string id;    // base name of the request that opened the window
        double start = 0;  // that request's start, seconds on the writer's timeline
        double end = 0;    // start + duration of the latest request merged
        std::vector<float> audio; // 16 kHz mono, all merged chunks in order
    };

    static constexpr double joinTolerance = 0.05;
    static constexpr std::size_t growthLimit = 192'000; // 12 s at 16 kHz

    std::map<std::string, Window> sources;

    // Merges one request's chunk into its source's window and returns that
    // window.
    const Window& merge(const std::string& source, const std::string& name, double start, double duration,
                        std::vector<float> samples);
};

} // namespace mirvak
