/*
 * Turns successive player readings into at most one seek offset per pause, using the state the
 * previous reading left.
 */
#include "MirvakCore/search/ReviewResumeContext.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

std::optional<double> ReviewResumeContext::observe(bool isPlaying, double now, double offset, double replaySeconds) {
    if (!std::isfinite(now) || !std::isfinite(offset) || offset < 0) {
        reset();
        return std::nullopt;
    }
    if (!isPlaying) {
        if (wasPlaying) {
            // Later stopped readings keep this time, so the pause is measured from its start.
            pausedAt = now;
        }
        wasPlaying = false;
        return std::nullopt;
    }
    std::optional<double> replay;
    if (!wasPlaying && pausedAt && now - *pausedAt >= minimumPause && std::isfinite(replaySeconds) &&
        replaySeconds > 0) {
        // Offset 3 with replaySeconds 5 gives 0.
        replay = std::max(offset - replaySeconds, 0.0);
    }
    pausedAt.reset();
    wasPlaying = true;
    return replay;
}

} // namespace mirvak
