/*
 * Extends or replaces a source's preview window, depending on how closely the new chunk follows
 * it.
 */
#include "speech-helper/PreviewWindows.h"

#include <cmath>

namespace mirvak {

const PreviewWindows::Window& PreviewWindows::merge(const std::string& source, const std::string& name, double start,
                                                     double duration, std::vector<float> samples) {
    auto found = sources.find(source);
    // A window ending at 5.00 accepts a start of 5.04 but not 5.10. Size is tested before
    // appending, so the last chunk may pass the limit.
    if (found != sources.end() && std::abs(start - found->second.end) <= joinTolerance &&
        found->second.audio.size() < growthLimit) {
        Window& window = found->second;
        window.end = start + duration;
        window.audio.insert(window.audio.end(), samples.begin(), samples.end());
        return window;
    }
    Window& window = sources[source];
    window = Window{name, start, start + duration, std::move(samples)};
    return window;
}

} // namespace mirvak
