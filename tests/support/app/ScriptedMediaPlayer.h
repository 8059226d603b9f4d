#pragma once

#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/catalog/PlaybackTimeline.h"

#include <QMetaObject>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace mirvak::test {

// A media player the test drives: items are ready at once, seeks wait
// until the test completes them, and the playhead moves only when told.
class ScriptedMediaPlayer : public MediaPlayer {
public:
    void replaceCurrentItem(Item item) override {
        supersede();
        setItem(item);
        time_ = item ? 0 : std::numeric_limits<double>::quiet_NaN();
        ++replacements;
        setItemStatus(item ? ItemStatus::readyToPlay : ItemStatus::none);
    }
    double currentTime() const override { return time_; }
    double rate() const override { return rate_; }
    void setRate(double rate) override {
        const double old = rate_;
        rate_ = rate > 0 ? rate : 0;
        if (old != rate_) {
            emit rateChanged();
        }
    }
    void seek(double seconds, SeekCompletion completion) override {
        supersede();
        seeks.push_back(seconds);
        pending_ = Pending{seconds, std::move(completion)};
    }
    void cancelPendingSeeks() override { supersede(); }

    bool seekPending() const { return pending_.has_value(); }
    // The pending seek reaches its time.
    void completeSeek() {
        Pending pending = std::move(*pending_);
        pending_.reset();
        time_ = pending.seconds;
        emit timeJumped();
        publishTime(time_, true);
        if (pending.completion) {
            pending.completion(true);
        }
    }
    // Playback moves on to `seconds`.
    void play(double seconds) {
        time_ = seconds;
        publishTime(seconds, false);
    }
    // Playback runs into the stop time and holds there, as a core does.
    void reachStop() {
        time_ = *stopTime();
        publishTime(time_, false);
    }
    // Playback reaches the end and pauses there.
    void reachEnd(double duration) {
        play(duration);
        setRate(0);
    }

    std::vector<double> seeks;
    int replacements = 0;

private:
    struct Pending {
        double seconds;
        SeekCompletion completion;
    };
    void supersede() {
        if (!pending_) {
            return;
        }
        SeekCompletion completion = std::move(pending_->completion);
        pending_.reset();
        if (completion) {
            QMetaObject::invokeMethod(
                this, [completion] { completion(false); }, Qt::QueuedConnection);
        }
    }

    double time_ = std::numeric_limits<double>::quiet_NaN();
    double rate_ = 0;
    std::optional<Pending> pending_;
};

} // namespace mirvak::test
