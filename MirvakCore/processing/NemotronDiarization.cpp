/*
 * Turns per-frame speaker probabilities into timed turns. Each append walks its rows and
 * remembers, per speaker, the frame at which a stretch opened; the frame counter runs on across
 * calls, so a stretch may span several blocks. Closing a stretch converts its frames to seconds,
 * and finish closes whatever is still open before sorting.
 */
#include "MirvakCore/processing/NemotronDiarization.h"

#include <algorithm>

namespace mirvak {

void NemotronDiarization::sortTurns(std::vector<SpeakerTurn>& turns) {
    std::stable_sort(turns.begin(), turns.end(), [](const SpeakerTurn& a, const SpeakerTurn& b) {
        return a.start < b.start || (a.start == b.start && a.speaker < b.speaker);
    });
}

NemotronDiarization::FrameThreshold::FrameThreshold(std::int64_t speakers, double duration)
    : speakers_(std::max<std::int64_t>(speakers, 0)), duration_(duration),
      open_(static_cast<std::size_t>(speakers_)) {}

void NemotronDiarization::FrameThreshold::close(std::int64_t speaker, std::int64_t at) {
    auto& opened = open_[static_cast<std::size_t>(speaker)];
    if (!opened) {
        return;
    }
    // Opened at frame 100 and closed at 250 with a duration of 2.2, the turn runs from 1.0 to 2.2.
    // One opened at or past the duration has no length left and is dropped.
    const double start = static_cast<double>(*opened) / framesPerSecond;
    const double end = std::min(duration_, static_cast<double>(at) / framesPerSecond);
    if (start < end) {
        turns_.push_back({speaker, start, end});
    }
    opened.reset();
}

void NemotronDiarization::FrameThreshold::append(const std::vector<float>& probabilities, std::int64_t frameCount) {
    append(probabilities.data(), frameCount);
}

void NemotronDiarization::FrameThreshold::append(const float* probabilities, std::int64_t frameCount) {
    for (std::int64_t row = 0; row < frameCount; ++row) {
        for (std::int64_t speaker = 0; speaker < speakers_; ++speaker) {
            const float probability = probabilities[row * speakers_ + speaker];
            auto& opened = open_[static_cast<std::size_t>(speaker)];
            if (probability > 0.5f) {
                if (!opened) {
                    opened = frame_;
                }
            } else {
                close(speaker, frame_);
            }
        }
        ++frame_;
    }
}

std::vector<SpeakerTurn> NemotronDiarization::FrameThreshold::finish() {
    for (std::int64_t speaker = 0; speaker < speakers_; ++speaker) {
        close(speaker, frame_);
    }
    // Sorting a copy leaves turns() in closing order.
    auto turns = turns_;
    sortTurns(turns);
    return turns;
}

} // namespace mirvak
