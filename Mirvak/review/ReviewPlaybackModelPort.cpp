#include "Mirvak/review/ReviewPlaybackModelPort.h"

#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/review/ReviewListeningControls.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QGuiApplication>

#include <cmath>

namespace mirvak {

ReviewPlaybackModelPort::ReviewPlaybackModelPort(std::unique_ptr<MediaPlayer> media,
                                                 std::filesystem::path fillerFolder,
                                                 std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : ReviewPlaybackPort(parent),
      assembly_(std::make_unique<PlayerItemAssembly>(fillerFolder.empty() ? PlaybackFillers::defaultFolder()
                                                                          : std::move(fillerFolder))),
      defaults_(defaults ? std::move(defaults) : std::make_shared<UserDefaults>()) {
    model_ = new ReviewPlaybackModel(media ? std::move(media) : std::make_unique<MpvMediaPlayer>(), {}, this);
    connect(model_, &ReviewPlaybackModel::changed, this, &ReviewPlaybackPort::changed);
    connect(&model_->player().media(), &MediaPlayer::itemStatusChanged, this,
            &ReviewPlaybackModelPort::itemStatusChanged);
}

ReviewPlaybackModelPort::~ReviewPlaybackModelPort() = default;

void ReviewPlaybackModelPort::itemStatusChanged() {
    const MediaPlayer& media = model_->player().media();
    const void* item = media.currentItem().get();
    if (item != item_) {
        item_ = item;
        ++itemNumber_;
        emit currentItemChanged();
        return;
    }
    if (item_) {
        emit itemReadinessChanged(itemNumber_, media.itemStatus() == MediaPlayer::ItemStatus::readyToPlay);
    }
}

bool ReviewPlaybackModelPort::isLoading() const {
    return model_->isLoading();
}

std::optional<std::string> ReviewPlaybackModelPort::error() const {
    return model_->error();
}

std::optional<std::uint64_t> ReviewPlaybackModelPort::currentItem() const {
    if (!item_) {
        return std::nullopt;
    }
    return itemNumber_;
}

bool ReviewPlaybackModelPort::isItemReady(std::uint64_t item) const {
    return item_ && item == itemNumber_ &&
           model_->player().media().itemStatus() == MediaPlayer::ItemStatus::readyToPlay;
}

std::optional<double> ReviewPlaybackModelPort::currentTime() const {
    if (!item_) {
        return std::nullopt;
    }
    const double time = model_->player().currentTime();
    if (!std::isfinite(time)) {
        return std::nullopt;
    }
    return time;
}

std::string ReviewPlaybackModelPort::microphone() const {
    return model_->microphone();
}

void ReviewPlaybackModelPort::selectMicrophone(const std::string& sourceID) {
    model_->selectMicrophone(sourceID);
}

void ReviewPlaybackModelPort::handle(const PlaybackRequest& request, bool play) {
    model_->handle(request, play);
}

void ReviewPlaybackModelPort::repeatPassage(const PlaybackRequest& request, double end) {
    model_->repeatPassage(request, end);
}

MediaPlayer* ReviewPlaybackModelPort::mediaPlayer() const {
    return &model_->player().media();
}

void ReviewPlaybackModelPort::noteMomentRequest(const std::optional<MomentReviewRequest>& request) {
    model_->noteMomentRequest(request);
}

void ReviewPlaybackModelPort::activate(const ArchiveEntry& entry, PlaybackPositionStore* positions,
                                       const std::optional<PlaybackRequest>& request,
                                       const std::optional<MomentReviewRequest>& momentRequest) {
    PlayerItemAssembly* assembly = assembly_.get();
    model_->activate(entry, positions, request, momentRequest,
                     [assembly](const ArchiveEntry& meeting, const std::optional<std::string>& microphone) {
                         return assembly->make(meeting, microphone);
                     });
}

void ReviewPlaybackModelPort::deactivate() {
    model_->deactivate();
}

QWidget* ReviewPlaybackModelPort::makePlayerView(bool hasVideo, QWidget* parent) {
    // On the headless platforms of tests and tools the card keeps its black
    // strip and the model still plays the sound: a live picture would make
    // their pictures of the screen depend on the decoder's timing.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return nullptr;
    }
    return new RecordingPlayerView(&model_->player(), hasVideo, parent);
}

std::optional<ReviewPlaybackPort::SpeakerPlans> ReviewPlaybackModelPort::speakerPlans() const {
    return model_->speakerPlans();
}

bool ReviewPlaybackModelPort::hasSpeakerPlans() const {
    return model_->speakerPlans().has_value();
}

void ReviewPlaybackModelPort::applySpeakerPlans(std::optional<SpeakerPlans> plans,
                                                std::optional<std::string> microphoneID) {
    model_->applySpeakerPlans(std::move(plans), microphoneID);
}

QWidget* ReviewPlaybackModelPort::makeListeningControls(bool commandsEnabled, QWidget* parent) {
    return new ReviewListeningControls(*model_, commandsEnabled, defaults_, parent);
}

QWidget* ReviewPlaybackModelPort::makeSpeedControls(const Meeting& meeting, bool commandsEnabled, QWidget* parent) {
    return new ReviewPlaybackSpeedControls(*model_, meeting, {}, commandsEnabled, defaults_, parent);
}

} // namespace mirvak
