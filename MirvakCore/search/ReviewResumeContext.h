#pragma once

#include <optional>

namespace mirvak {

// Replays a few seconds of context when playback resumes after a pause of
// at least two seconds, so the listener hears the sentence they paused in
// again. The caller passes every reading of its own monotonic clock; a
// replay is handed out at most once per pause.
//
// States: idle (not playing, no pause seen), playing, paused (pausedAt set).
// A pause that began before the first observation never replays, because
// an idle context that sees a stopped player stays idle.
struct ReviewResumeContext {
    static constexpr double minimumPause = 2.0;

    bool wasPlaying = false;
    std::optional<double> pausedAt; // clock seconds of the first stopped observation

    void reset() {
        wasPlaying = false;
        pausedAt.reset();
    }

    // The offset to seek to, when this observation resumes playback after a
    // long enough pause: `offset` − `replaySeconds`, not below 0. A
    // non-positive or non-finite `replaySeconds` never replays but still
    // moves the context to playing. A non-finite `now` or an invalid
    // `offset` returns the context to idle.
    std::optional<double> observe(bool isPlaying, double now, double offset, double replaySeconds);
};

} // namespace mirvak
