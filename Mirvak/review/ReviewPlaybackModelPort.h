#pragma once

#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/review/ReviewPlaybackPort.h"

#include <filesystem>
#include <memory>

namespace mirvak {

class MediaPlayer;
class UserDefaults;
class ReviewPlaybackModel;

// The review screen's playback: the review playback model over a media
// player (libmpv by default), assembling the meeting's items on its own
// executor, and the player view for the card. The player's items are
// numbered as the player takes them, so that the screen follows the
// readiness of the latest one only.
//
// Without OpenGL the card gets no player view (the model still plays).
// Speaker-only playback is not part of the model yet: plans are ignored
// and none is ever held.
//
// Threading: GUI thread only.
class ReviewPlaybackModelPort : public ReviewPlaybackPort {
    Q_OBJECT

public:
    // `media` none: an mpv player; `fillerFolder` empty: the user's cache.
    // `defaults` none: the standard defaults file (the speed row keeps its
    // choices there).
    explicit ReviewPlaybackModelPort(std::unique_ptr<MediaPlayer> media = {},
                                     std::filesystem::path fillerFolder = {},
                                     std::shared_ptr<UserDefaults> defaults = {}, QObject* parent = nullptr);
    ~ReviewPlaybackModelPort() override;

    ReviewPlaybackModel& model() const { return *model_; }

    bool isLoading() const override;
    std::optional<std::string> error() const override;
    std::optional<std::uint64_t> currentItem() const override;
    bool isItemReady(std::uint64_t item) const override;
    std::optional<double> currentTime() const override;
    std::string microphone() const override;
    void selectMicrophone(const std::string& sourceID) override;
    void handle(const PlaybackRequest& request, bool play) override;
    void repeatPassage(const PlaybackRequest& request, double end) override;
    MediaPlayer* mediaPlayer() const override;
    void noteMomentRequest(const std::optional<MomentReviewRequest>& request) override;
    bool hasSpeakerPlans() const override;
    std::optional<SpeakerPlans> speakerPlans() const override;
    void applySpeakerPlans(std::optional<SpeakerPlans> plans, std::optional<std::string> microphoneID) override;
    void activate(const ArchiveEntry& entry, PlaybackPositionStore* positions,
                  const std::optional<PlaybackRequest>& request,
                  const std::optional<MomentReviewRequest>& momentRequest) override;
    void deactivate() override;
    QWidget* makePlayerView(bool hasVideo, QWidget* parent) override;
    QWidget* makeSpeedControls(const Meeting& meeting, bool commandsEnabled, QWidget* parent) override;
    QWidget* makeListeningControls(bool commandsEnabled, QWidget* parent) override;

private:
    void itemStatusChanged();

    std::unique_ptr<PlayerItemAssembly> assembly_;
    std::shared_ptr<UserDefaults> defaults_;
    ReviewPlaybackModel* model_ = nullptr;
    const void* item_ = nullptr;
    std::uint64_t itemNumber_ = 0;
};

} // namespace mirvak
