#include "Mirvak/review/ReviewPlayer.h"

namespace mirvak {

ReviewPlayer::ReviewPlayer(std::unique_ptr<MediaPlayer> media, QObject* parent)
    : QObject(parent), media_(std::move(media)) {
    connect(media_.get(), &MediaPlayer::rateChanged, this, &ReviewPlayer::rateChanged);
}

ReviewPlayer::~ReviewPlayer() = default;

double ReviewPlayer::rate() const {
    {
        std::lock_guard guard(lock_);
        if (pauseRequested_) {
            return 0;
        }
    }
    return media_->rate();
}

void ReviewPlayer::setRate(double rate) {
    const bool pausing = !(rate > 0);
    bool changed = false;
    {
        std::lock_guard guard(lock_);
        changed = pauseRequested_ != pausing;
        pauseRequested_ = pausing;
    }
    media_->setRate(pausing ? 0 : rate);
    if (changed) {
        emit rateChanged();
    }
}

void ReviewPlayer::play() {
    setRate(defaultRate_);
}

void ReviewPlayer::pause() {
    setRate(0);
}

void ReviewPlayer::setDefaultRate(double rate) {
    if (rate == defaultRate_) {
        return;
    }
    defaultRate_ = rate;
    emit defaultRateChanged();
}

} // namespace mirvak
