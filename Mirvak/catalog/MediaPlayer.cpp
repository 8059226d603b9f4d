/*
 * Turns the playback times and rate changes a subclass reports into observer callbacks.
 * publishTime compares each finite time with the one before it to find due intervals and crossed
 * boundaries, while publishRateChange runs from the rateChanged signal. Both share the observer
 * map and lastFired, and setItem clears that history.
 */
#include "Mirvak/catalog/MediaPlayer.h"

#include <cmath>

namespace mirvak {

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent) {
    connect(this, &MediaPlayer::rateChanged, this, &MediaPlayer::publishRateChange);
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::publishRateChange() {
    const double rate = this->rate();
    // A change from speed 1 to 2 gives false != false and notifies nobody; 0 to 1 counts as a
    // start.
    const bool startedOrStopped = (rate == 0) != (lastRate_ == 0);
    lastRate_ = rate;
    const double seconds = currentTime();
    if (!startedOrStopped || !std::isfinite(seconds)) {
        return;
    }
    std::vector<int> tokens;
    for (const auto& [token, observer] : observers_) {
        tokens.push_back(token);
    }
    for (int token : tokens) {
        auto found = observers_.find(token);
        // Boundary observers carry interval 0 and are passed over here.
        if (found == observers_.end() || found->second.interval <= 0) {
            continue;
        }
        found->second.lastFired = seconds;
        // The copy keeps the function alive if the callback removes its own observer.
        TimeObserver callback = found->second.callback;
        callback(seconds);
    }
}

int MediaPlayer::addPeriodicTimeObserver(double interval, TimeObserver observer) {
    const int token = nextToken_++;
    // Interval 0 marks a boundary observer, so a non-positive interval becomes 0.1.
    observers_[token] = Observer{interval > 0 ? interval : 0.1, {}, std::move(observer), -1};
    return token;
}

int MediaPlayer::addBoundaryTimeObserver(std::vector<double> times, TimeObserver observer) {
    const int token = nextToken_++;
    observers_[token] = Observer{0, std::move(times), std::move(observer), -1};
    return token;
}

void MediaPlayer::removeTimeObserver(int token) {
    observers_.erase(token);
}

void MediaPlayer::publishTime(double seconds, bool jumped) {
    if (!std::isfinite(seconds)) {
        return;
    }
    const double previous = lastTime_;
    lastTime_ = seconds;
    // Callbacks may add or remove observers: walk a copy of the tokens and
    // look each one up again.
    std::vector<int> tokens;
    for (const auto& [token, observer] : observers_) {
        tokens.push_back(token);
    }
    for (int token : tokens) {
        auto found = observers_.find(token);
        if (found == observers_.end()) {
            continue;
        }
        Observer& observer = found->second;
        if (observer.interval > 0) {
            // The tolerance absorbs rounding: 0.3 - 0.2 comes out just below an interval of 0.1
            // and still fires.
            if (jumped || observer.lastFired < 0 || std::abs(seconds - observer.lastFired) >= observer.interval - 1e-9) {
                observer.lastFired = seconds;
                TimeObserver callback = observer.callback;
                callback(seconds);
            }
            continue;
        }
        if (jumped || previous < 0 || seconds <= previous) {
            continue;
        }
        for (double boundary : observer.times) {
            // With a boundary at 5, the step 4.9 to 5.0 fires and 5.0 to 5.1 does not. Several
            // boundaries crossed in one step give one callback.
            if (previous < boundary && boundary <= seconds) {
                TimeObserver callback = observer.callback;
                callback(seconds);
                break;
            }
        }
    }
}

void MediaPlayer::setItem(Item item) {
    item_ = std::move(item);
    stopTime_.reset();
    lastTime_ = -1;
    // Observers outlive the item; -1 makes periodic ones fire at its first published time.
    for (auto& [token, observer] : observers_) {
        observer.lastFired = -1;
    }
}

void MediaPlayer::setItemStatus(ItemStatus status, std::string error) {
    if (status_ == status && error_ == error) {
        return;
    }
    status_ = status;
    error_ = std::move(error);
    emit itemStatusChanged();
}

} // namespace mirvak
