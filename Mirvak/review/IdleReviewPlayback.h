#pragma once

#include "Mirvak/review/ReviewPlaybackPort.h"

namespace mirvak {

// The review's playback while it has no player: nothing loads, fails or
// plays, the player holds no item (so the note command stays off and the
// link copies carry no time) and the card shows its black strip. Requests
// are dropped.
class IdleReviewPlayback : public ReviewPlaybackPort {
    Q_OBJECT

public:
    using ReviewPlaybackPort::ReviewPlaybackPort;

    bool isLoading() const override { return false; }
    std::optional<std::string> error() const override { return std::nullopt; }
    std::optional<std::uint64_t> currentItem() const override { return std::nullopt; }
    bool isItemReady(std::uint64_t) const override { return false; }
    std::optional<double> currentTime() const override { return std::nullopt; }
    std::string microphone() const override { return microphone_; }
    void selectMicrophone(const std::string& sourceID) override;
    void handle(const PlaybackRequest&, bool) override {}
    void noteMomentRequest(const std::optional<MomentReviewRequest>&) override {}
    bool hasSpeakerPlans() const override { return false; }
    void applySpeakerPlans(std::optional<SpeakerPlans>, std::optional<std::string>) override {}
    void activate(const ArchiveEntry& entry, PlaybackPositionStore*, const std::optional<PlaybackRequest>&,
                  const std::optional<MomentReviewRequest>&) override;
    void deactivate() override {}
    QWidget* makePlayerView(bool, QWidget*) override { return nullptr; }

private:
    std::string microphone_;
};

} // namespace mirvak
