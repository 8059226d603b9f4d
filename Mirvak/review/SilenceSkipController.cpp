/*
 * Turns the player's periodic ticks into seeks past silence. Enabling installs a time observer on
 * the attached player; each tick reaches observe(), which gives the tracker the position, elapsed
 * real time and rate, and passes a returned target to skip(). Plans take a separate path:
 * preparePlan() computes one on the executor and apply() hands it to the tracker. Two counters,
 * one for skips and one for plans, let late callbacks recognise that they are outdated.
 */
#include "Mirvak/review/SilenceSkipController.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/search/SilenceSkipPlanner.h"

#include <chrono>
#include <cmath>

namespace mirvak {

namespace {

// The epoch of this clock is arbitrary, so only differences between two readings mean anything.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

SilenceSkipController::SilenceSkipController(Clock clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

SilenceSkipController::~SilenceSkipController() {
    // The observer calls back into this object: it goes first.
    stopObserving();
}

void SilenceSkipController::setEnabled(bool enabled) {
    if (isEnabled_ == enabled) {
        return;
    }
    isEnabled_ = enabled;
    emit changed();
    startObserving();
}

// Only stores the pointer. An observer already installed stays on its player, and startObserving()
// returns early while there is one, so a change of playback needs stopObserving() first.
void SilenceSkipController::setPlayback(ReviewPlaybackModel* playback) {
    playback_ = playback;
}

void SilenceSkipController::startObserving() {
    if (!isEnabled_ || !playback_) {
        stopObserving();
        return;
    }
    if (observer_) {
        return;
    }
    tracker_.reset();
    lastObservation_.reset();
    MediaPlayer& media = playback_->player().media();
    // Remembered separately from playback_, so that the observer is removed from the player it was
    // added to even if playback_ has changed or gone.
    observedPlayer_ = &media;
    QPointer<SilenceSkipController> self(this);
    observer_ = media.addPeriodicTimeObserver(tickInterval, [self](double seconds) {
        if (self) {
            self->observe(seconds, self->clock_());
        }
    });
}

void SilenceSkipController::stopObserving() {
    if (observer_ && observedPlayer_) {
        observedPlayer_->removeTimeObserver(*observer_);
    }
    observer_.reset();
    observedPlayer_ = nullptr;
    // A skip still queued or seeking compares this number and gives up, which is why skipping_ can
    // be cleared here at once.
    ++skipGeneration_;
    skipping_ = false;
    tracker_.reset();
    lastObservation_.reset();
}

void SilenceSkipController::preparePlan(const Meeting& meeting, SharedList<TranscriptDocument> transcripts,
                                        std::optional<std::string> microphoneID) {
    if (!isPlanning_) {
        isPlanning_ = true;
        emit changed();
    }
    // With two preparations in a row, say generations 1 and 2, the result of 1 is dropped and
    // isPlanning_ stays true until 2 arrives.
    const std::uint64_t generation = ++planGeneration_;
    auto result = planner_.submit([meeting, transcripts = std::move(transcripts), microphoneID] {
        return SilenceSkipPlanner::plan(meeting, transcripts, microphoneID,
                                        SilenceSkipPlanner::Configuration::standard());
    });
    QPointer<SilenceSkipController> self(this);
    continueOnGuiThread(this, std::move(result), [self, generation](std::future<SilenceSkipPlan> ready) {
        if (!self || self->planGeneration_ != generation) {
            return; // a later preparation publishes
        }
        SilenceSkipPlan plan;
        try {
            plan = ready.get();
        } catch (...) {
            // A plan that cannot be made skips nothing; the row then says
            // the meeting has no transcript to skip by.
            plan = SilenceSkipPlan::empty();
        }
        self->isPlanning_ = false;
        // Listeners see planning end while plan() is still the old one; apply() emits again if the
        // new plan differs.
        emit self->changed();
        self->apply(std::move(plan));
    });
}

void SilenceSkipController::apply(SilenceSkipPlan plan) {
    if (!(plan_ == plan)) {
        plan_ = plan;
        emit changed();
    }
    // The tracker keeps a suppressed stretch only while its last position
    // still lies in a silent interval of the new plan.
    tracker_.setPlan(std::move(plan));
}

void SilenceSkipController::observe(double time, double now) {
    // The first tick after a reset has no predecessor and counts as 0 elapsed; ticks at 10.0 and
    // 10.1 give 0.1.
    const double elapsed = lastObservation_ ? now - *lastObservation_ : 0;
    lastObservation_ = now;
    if (skipping_ || !playback_) {
        return;
    }
    const ReviewPlaybackModel& model = *playback_;
    const MediaPlayer& media = model.player().media();
    const double rate = model.player().rate();
    const bool canSkip = isEnabled_ && !model.speakerPlans() && !model.repeatRange() && !model.isLoading() && !model.error() &&
                         media.currentItem() && media.itemStatus() == MediaPlayer::ItemStatus::readyToPlay;
    // The tracker is told the position even when canSkip is false, so it keeps following playback
    // while skipping is ruled out.
    if (std::optional<double> target = tracker_.observe(time, elapsed, rate, canSkip)) {
        skip(*target);
    }
}

void SilenceSkipController::skip(double target) {
    const std::uint64_t generation = ++skipGeneration_;
    skipping_ = true;
    const MediaPlayer::Item item = playback_ ? playback_->player().media().currentItem() : nullptr;
    QPointer<SilenceSkipController> self(this);
    // Queued, so the seek starts from the event loop and not from inside the player's observer
    // callback. Playback may change before it runs, so the conditions and the item are checked
    // again.
    QMetaObject::invokeMethod(
        this,
        [self, generation, item, target] {
            if (!self || self->skipGeneration_ != generation) {
                return;
            }
            ReviewPlaybackModel* model = self->playback_;
            if (!model || model->speakerPlans() || model->repeatRange() || model->isLoading() ||
                model->player().media().currentItem() != item) {
                self->skipping_ = false;
                return;
            }
            QPointer<MediaPlayer> media(&model->player().media());
            media->seek(target, [self, generation, item, media](bool finished) {
                // An outdated completion leaves skipping_ alone: it was already cleared by a stop
                // or now belongs to a newer skip.
                if (!self || self->skipGeneration_ != generation) {
                    return;
                }
                self->skipping_ = false;
                // Restarts the elapsed time here, so the time spent seeking is not counted in the
                // next tick.
                self->lastObservation_ = self->clock_();
                if (finished && media && media->currentItem() == item) {
                    // Reports where the player really landed, which may differ from the target.
                    self->tracker_.didSkip(media->currentTime());
                }
            });
        },
        Qt::QueuedConnection);
}

} // namespace mirvak
