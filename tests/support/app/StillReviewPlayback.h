#pragma once

// Header only: the review's playback port belongs to the application's
// review area, which only the tests and benchmarks above it link.
#include "Mirvak/review/ReviewPlaybackPort.h"

#include <optional>
#include <string>

namespace mirvak::test {

// A review player holding one ready item whose playhead the caller sets;
// nothing plays and every request is ignored. For checks of what the
// review hands the window, not of playback.
class StillReviewPlayback : public ReviewPlaybackPort {
public:
    std::optional<double> time = 0;

    bool isLoading() const override { return false; }
    std::optional<std::string> error() const override { return std::nullopt; }
    std::optional<std::uint64_t> currentItem() const override { return 1; }
    bool isItemReady(std::uint64_t) const override { return true; }
    std::optional<double> currentTime() const override { return time; }
    std::string microphone() const override { return {}; }
    void selectMicrophone(const std::string&) override {}
    void handle(const PlaybackRequest&, bool) override {}
    void noteMomentRequest(const std::optional<MomentReviewRequest>&) override {}
    bool hasSpeakerPlans() const override { return false; }
    void applySpeakerPlans(std::optional<SpeakerPlans>, std::optional<std::string>) override {}
    void activate(const ArchiveEntry&, PlaybackPositionStore*, const std::optional<PlaybackRequest>&,
                  const std::optional<MomentReviewRequest>&) override {}
    void deactivate() override {}
    QWidget* makePlayerView(bool, QWidget*) override { return nullptr; }
};

} // namespace mirvak::test
