/*
 * Plays one meeting's recording for review: it has the sound assembled for a microphone, moves the
 * playhead and remembers where listening stopped. activate() leads through an optional stored
 * position to prepare(), which installs the item, and on to seekPreparedItem(); skips, jumps,
 * repeats and speaker passages enter through seek(). While isLoading_ is set the player is paused
 * and targetOffset_ and targetRate_ hold what is wanted; otherwise the player's own time and rate
 * count. Answers arrive later, so they carry the lifetime_, intent_ or preparation_ token they
 * started with and are dropped once it has been replaced. deactivate() saves the position and
 * replaces these tokens.
 */
#include "Mirvak/review/ReviewPlaybackModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/search/PlaybackSpeed.h"
#include "MirvakCore/search/ReviewTimestamp.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mirvak {

namespace {

constexpr const char* playbackDomain = "Mirvak.Playback";
// The smallest step of the player's clock: a playhead at or below it has
// not left the start.
constexpr double startTolerance = 1.0 / 60000;
// A paused player this close to the end restarts on play.
constexpr double endTolerance = 0.05;

bool isUsableTime(double seconds) {
    return std::isfinite(seconds) && seconds >= 0;
}

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The range's periodic check runs 20 times, the plan's 30 times per second
// of playback.
constexpr double repeatCheckInterval = 1.0 / 20;
constexpr double speakerCheckInterval = 1.0 / 30;
// A plan target this close to the playhead is where it already is.
constexpr double speakerTargetTolerance = 0.00001;
// A playhead within a millisecond of the last passage's end counts as resting there; otherwise
// followSpeakerPlan() could seek to that end again and again.
constexpr double speakerEndTolerance = 0.001;

} // namespace

// Empty clock functions fall back to the host's clocks. uptime_ is read when the player's rate
// changes, to judge a resume, while wallClock_ gives the sleep deadline that a countdown is
// measured against.
ReviewPlaybackModel::ReviewPlaybackModel(std::unique_ptr<MediaPlayer> media, Uptime uptime, QObject* parent,
                                         WallClock wallClock)
    : QObject(parent), player_(new ReviewPlayer(std::move(media), this)),
      uptime_(uptime ? std::move(uptime) : Uptime(hostUptime)),
      wallClock_(wallClock ? std::move(wallClock) : WallClock(secondsSince1970)) {
    lifetime_ = nextToken();
    preparation_ = nextToken();
    intent_ = nextToken();
    // Queued: a player may fail an item inside the call that installs it.
    statusObservation_ = connect(&player_->media(), &MediaPlayer::itemStatusChanged, this,
                                 &ReviewPlaybackModel::itemStatusChanged, Qt::QueuedConnection);
}

ReviewPlaybackModel::~ReviewPlaybackModel() {
    if (active_) {
        deactivate();
    }
    cancelSleepTimer();
}

// Interrupts nothing by itself: it raises the flag that the pending callback shares, and the
// callback returns when it finds it set. An empty task is left as it is.
void ReviewPlaybackModel::cancel(std::optional<Task>& task) {
    if (task) {
        *task->cancelled = true;
        task.reset();
    }
}

// --- Observed state ---------------------------------------------------------

void ReviewPlaybackModel::setMicrophone(std::string microphone) {
    // The setters in this section compare before they store, so that changed() means a real
    // difference and listeners may call back without a loop.
    if (microphone_ != microphone) {
        microphone_ = std::move(microphone);
        emit changed();
    }
}

void ReviewPlaybackModel::setLoading(bool loading) {
    if (isLoading_ != loading) {
        isLoading_ = loading;
        emit changed();
    }
}

void ReviewPlaybackModel::setError(std::optional<std::string> error) {
    if (error_ != error) {
        error_ = std::move(error);
        emit changed();
    }
}

void ReviewPlaybackModel::setListeningNotice(std::optional<std::string> notice) {
    if (listeningNotice_ != notice) {
        listeningNotice_ = std::move(notice);
        emit changed();
    }
}

void ReviewPlaybackModel::setPlaying(bool playing) {
    if (isPlaying_ != playing) {
        isPlaying_ = playing;
        emit changed();
    }
}

void ReviewPlaybackModel::setNavigationHistory(ReviewNavigationHistory history) {
    if (!(navigationHistory_ == history)) {
        navigationHistory_ = std::move(history);
        emit changed();
    }
}

void ReviewPlaybackModel::setSleepDeadline(std::optional<double> deadline) {
    if (sleepDeadline_ != deadline) {
        sleepDeadline_ = deadline;
        emit changed();
    }
}

void ReviewPlaybackModel::setContextMirvakSeconds(double seconds) {
    if (contextMirvakSeconds_ != seconds) {
        contextMirvakSeconds_ = seconds;
        emit changed();
    }
}

// --- Helpers ----------------------------------------------------------------

double ReviewPlaybackModel::playerTime() const {
    return player_->currentTime();
}

// During loading the player's rate is 0 whatever the user wants, so the wish is taken from
// targetRate_. Two quick skips at speed 1.5 thus keep 1.5; reading the player for the second one
// would leave playback paused.
float ReviewPlaybackModel::keptRate() const {
    return isLoading_ ? targetRate_ : static_cast<float>(player_->rate());
}

// Follows the same rule for the place: the pending target while loading, or when the player has no
// usable time, else the playhead.
ReviewNavigationPoint ReviewPlaybackModel::currentPoint() const {
    double offset = targetOffset_;
    if (!isLoading_ && isUsableTime(playerTime())) {
        offset = playerTime();
    }
    return {offset, microphone_};
}

// Returns the id only if the entry lists it as a microphone source. The empty string stands for no
// particular microphone, which prepare() passes on as none, so an unknown id falls back to that.
std::string ReviewPlaybackModel::playableMicrophone(const std::string& id) const {
    if (id.empty() || !entry_) {
        return {};
    }
    const auto& sources = entry_->meeting.sources;
    const bool found = std::any_of(sources.begin(), sources.end(), [&](const Source& source) {
        return source.id == id && source.kind == "microphone";
    });
    return found ? id : std::string();
}

// --- Activation -------------------------------------------------------------

void ReviewPlaybackModel::activate(const ArchiveEntry& entry, PlaybackPositionStore* positionStore,
                                   const std::optional<PlaybackRequest>& request,
                                   const std::optional<MomentReviewRequest>& momentRequest,
                                   ItemFunction makePlayerItem) {
    // A second call changes nothing until deactivate() has run.
    if (active_) {
        return;
    }
    entry_ = entry;
    positionStore_ = positionStore;
    makePlayerItem_ = std::move(makePlayerItem);
    active_ = true;
    // Callbacks left over from an earlier activation hold the previous token and stop at their
    // check.
    lifetime_ = nextToken();

    setError(std::nullopt);
    setListeningNotice(std::nullopt);
    setNavigationHistory({});
    resumeContext_.reset();
    // The player may still hold the last review's item. With nothing marked as prepared,
    // seekPreparedItem() refuses to use it and a new item has to be assembled.
    preparedMicrophone_.reset();
    lastCheckpoint_.reset();

    setMicrophone(playableMicrophone(entry.meeting.primaryMic.value_or("")));
    targetOffset_ = 0;
    targetRate_ = 0;
    // Stays set until the first seek(); meanwhile a paused opening may be moved on to the first
    // picture.
    opening_ = true;
    // A review opened for a moment of this meeting starts at 0 without restoring. The flag keeps
    // that untouched start from overwriting the stored position.
    suppressUntouchedPosition_ = momentRequest && momentRequest->meetingID == entry.id();

    // Connected once and kept across activations, which is why the handler checks no lifetime.
    if (!speedObservation_) {
        player_->setDefaultRate(speed_);
        QPointer<ReviewPlaybackModel> self(this);
        speedObservation_ = connect(
            player_, &ReviewPlayer::defaultRateChanged, this,
            [self] {
                if (!self) {
                    return;
                }
                const double rate = self->player_->defaultRate();
                // Ends the round trip: setSpeed() writes the snapped rate back to the player,
                // which signals again, and that second signal finds the rates equal. A rate of 0
                // or less isn't taken as a speed.
                if (rate > 0 && static_cast<float>(rate) != self->speed_) {
                    self->setSpeed(static_cast<float>(rate));
                }
            },
            Qt::QueuedConnection);
    }

    installRateObservation();
    const std::uint64_t lifetime = lifetime_;
    QPointer<ReviewPlaybackModel> self(this);
    // The observer merely queues the checkpoint. The review may have closed before the queued call
    // runs, so the lifetime is checked there.
    observer_ = player_->media().addPeriodicTimeObserver(checkpointInterval, [self, lifetime](double) {
        QMetaObject::invokeMethod(
            self,
            [self, lifetime] {
                if (self && self->holds(lifetime)) {
                    self->checkpointPosition();
                }
            },
            Qt::QueuedConnection);
    });

    // A passage asked for in this meeting takes the place of the stored position, which is then
    // not read.
    if (request && request->meetingID == entry.id()) {
        handle(*request, false);
        return;
    }
    if (!suppressUntouchedPosition_ && positionStore_) {
        restoring_ = true;
        // Loading starts before the store answers, so pressing play in the meantime is noted in
        // targetRate_ instead of being ignored for want of an item.
        setLoading(true);
        Task task;
        restoreTask_ = task;
        const std::uint64_t intent = intent_;
        positionStore_->position(entry, [self, lifetime, intent, cancelled = task.cancelled](
                                            std::optional<PlaybackPosition> position) {
            // A seek() made while the store was reading has replaced intent_, and the stored
            // position must not override it.
            if (!self || *cancelled || !self->holds(lifetime) || self->intent_ != intent) {
                return;
            }
            self->restoreTask_.reset();
            if (position) {
                self->setMicrophone(self->playableMicrophone(position->microphoneID.value_or("")));
                self->targetOffset_ = position->offset;
            }
            // Without a stored position the targets set above stand, and the review opens at 0.
            self->prepare();
        });
        return;
    }
    prepare();
}

void ReviewPlaybackModel::deactivate() {
    if (!active_) {
        return;
    }
    // Has to run while active_ is still true and the player still stands at its place, since
    // checkpointPosition() refuses otherwise.
    checkpointPosition();
    // Saves the last accepted checkpoint even if the call above was refused, for instance because
    // the review closes during a seek.
    if (lastCheckpoint_ && entry_ && positionStore_) {
        positionStore_->save(lastCheckpoint_->offset, lastCheckpoint_->microphoneID, *entry_);
    }
    active_ = false;
    lifetime_ = nextToken();
    intent_ = nextToken();
    preparation_ = nextToken();

    cancelSleepTimer();
    // With active_ already false, this and installSpeakerObservers() below remove observers and
    // the stop time without installing new ones.
    clearRepeat();
    resumeContext_.reset();

    disconnect(rateObservation_);
    disconnect(timeJumpObservation_);

    if (speakerPlans_) {
        speakerPlans_.reset();
        emit changed();
    }
    installSpeakerObservers();

    cancel(restoreTask_);
    cancel(preparationTask_);
    cancel(seekTask_);
    if (observer_) {
        player_->media().removeTimeObserver(*observer_);
        observer_.reset();
    }

    player_->media().cancelPendingSeeks();
    player_->pause();
    setLoading(false);
    restoring_ = false;
    setPlaying(false);
}

void ReviewPlaybackModel::noteMomentRequest(const std::optional<MomentReviewRequest>& request) {
    if (!active_) {
        return;
    }
    const std::string requested = request ? request->meetingID : std::string();
    const std::string current = entry_ ? entry_->id() : std::string();
    // Matters only while the stored position is still being restored; after that the playhead is
    // the user's and stays where it is.
    if (requested != current || !restoring_) {
        return;
    }
    cancel(restoreTask_);
    restoring_ = false;
    intent_ = nextToken();
    suppressUntouchedPosition_ = true;
    targetOffset_ = 0;
    targetRate_ = 0;
    // Restoring may have reached three stages. An assembly under way picks up the new target when
    // it finishes, a prepared item is sought again, and if the store hadn't answered yet the
    // assembly starts now.
    if (preparationTask_) {
        return;
    }
    if (preparedMicrophone_ == microphone_) {
        seekPreparedItem();
    } else {
        prepare();
    }
}

// --- Assembly and moves -----------------------------------------------------

void ReviewPlaybackModel::prepare() {
    if (!active_ || !entry_ || !makePlayerItem_) {
        return;
    }
    cancel(preparationTask_);
    cancel(seekTask_);
    player_->media().cancelPendingSeeks();
    // While this is set the rate observer reports the wish in targetRate_, so the pause below
    // doesn't make the review look stopped.
    setLoading(true);
    player_->pause();
    setError(std::nullopt);
    preparation_ = nextToken();

    Task task;
    preparationTask_ = task;
    // Copied because microphone_ may change before the item is ready; the answer is compared with
    // it.
    const std::string microphone = microphone_;
    std::future<MediaPlayer::Item> future;
    try {
        future = makePlayerItem_(*entry_, microphone.empty() ? std::nullopt : std::optional(microphone));
    } catch (...) {
        // An error thrown by the call itself becomes a failed future, so both kinds of failure
        // reach failAssembly() by one path.
        std::promise<MediaPlayer::Item> failed;
        failed.set_exception(std::current_exception());
        future = failed.get_future();
    }
    QPointer<ReviewPlaybackModel> self(this);
    const std::uint64_t lifetime = lifetime_;
    const std::uint64_t preparation = preparation_;
    continueOnGuiThread(this, std::move(future),
                        [self, lifetime, preparation, microphone,
                         cancelled = task.cancelled](std::future<MediaPlayer::Item> result) {
                            if (*cancelled) {
                                return;
                            }
                            MediaPlayer::Item item;
                            std::optional<std::string> failure;
                            try {
                                item = result.get();
                                // An item without a finite, positive duration can't be clamped to
                                // or searched, so it is treated as a failed assembly.
                                if (!item || !std::isfinite(item->duration) || item->duration <= 0) {
                                    throw DomainError(playbackDomain, 1, noDurationText);
                                }
                            } catch (...) {
                                failure = describe(std::current_exception());
                            }
                            if (!self || !self->holds(lifetime) || self->preparation_ != preparation) {
                                return;
                            }
                            if (failure) {
                                self->failAssembly(*failure);
                                return;
                            }
                            if (self->microphone_ != microphone) {
                                return;
                            }
                            self->duration_ = item->duration;
                            // The new item may be shorter than the one the range was made for: a
                            // range ending at 95 seconds doesn't fit 90 and is dropped.
                            if (self->repeatRange_ && self->repeatRange_->end > item->duration) {
                                self->clearRepeat();
                            }
                            // Both this and the installed item must be in place before
                            // seekPreparedItem(), which returns if either is missing.
                            self->preparedMicrophone_ = microphone;
                            self->player_->media().replaceCurrentItem(item);
                            // Cleared before a queued status signal of this item can arrive;
                            // itemStatusChanged() ignores failures while an assembly is pending.
                            self->preparationTask_.reset();
                            self->seekPreparedItem();
                        });
}

// Leaves the review stopped with an error, which togglePlayback(), skip() and checkpointPosition()
// take as a reason to do nothing. The wished rate is dropped too, so nothing starts by itself
// later.
void ReviewPlaybackModel::failAssembly(const std::string& description) {
    preparationTask_.reset();
    setLoading(false);
    targetRate_ = 0;
    player_->pause();
    setPlaying(false);
    resumeContext_.reset();
    setError(assemblyFailedPrefix + description);
}

void ReviewPlaybackModel::itemStatusChanged() {
    // An item that loaded as a timeline but that the player cannot open
    // fails like an assembly, so the review says why instead of waiting.
    MediaPlayer& media = player_->media();
    // While another assembly is pending, a failed status speaks of the item about to be replaced.
    if (!active_ || media.itemStatus() != MediaPlayer::ItemStatus::failed || preparationTask_) {
        return;
    }
    // Otherwise the seek's completion could still start the failed item.
    cancel(seekTask_);
    failAssembly(media.itemError());
}

// Takes over from whatever move was pending. A new microphone needs a new item, a prepared one
// just a seek, and an assembly already running for this microphone reads the targets when it ends.
// The given microphone should have passed playableMicrophone(), as it isn't checked here.
void ReviewPlaybackModel::seek(double offset, float rate, const std::string& microphone) {
    resumeContext_.reset();
    // Saves the place being left, so it comes before the targets and the microphone change.
    checkpointPosition();
    cancel(restoreTask_);
    restoring_ = false;
    // Makes the completion of an earlier seek and a late stored position drop out at their checks.
    intent_ = nextToken();
    suppressUntouchedPosition_ = false;
    opening_ = false;
    targetOffset_ = offset;
    targetRate_ = rate;

    if (microphone != microphone_) {
        setMicrophone(microphone);
        // Plans are kept by microphone, so the observers and the stop time are renewed once
        // microphone_ has its new value.
        installSpeakerObservers();
        prepare();
        return;
    }
    if (preparedMicrophone_ == microphone) {
        seekPreparedItem();
        return;
    }
    if (preparationTask_) {
        return;
    }
    prepare();
}

void ReviewPlaybackModel::seekPreparedItem() {
    MediaPlayer& media = player_->media();
    if (!active_ || !media.currentItem() || preparedMicrophone_ != microphone_) {
        return;
    }
    cancel(seekTask_);
    media.cancelPendingSeeks();
    setLoading(true);
    player_->pause();

    double offset = targetOffset_;
    // Only a restored position at or beyond the end goes back to the start: with a duration of
    // 600, a stored 650 opens at 0, while a requested 650 is clamped to 600.
    if (!(duration_ > 0) || (restoring_ && targetOffset_ >= duration_) || !std::isfinite(offset)) {
        offset = 0;
    } else {
        offset = std::clamp(offset, 0.0, duration_);
    }
    // Opened paused before the first picture (at the start, or remembered
    // there), the player would show the black that stands in before the
    // capture's first frame: it opens on that frame instead.
    const double firstPicture = media.currentItem()->firstPicture;
    if (opening_ && targetRate_ == 0 && offset < firstPicture && firstPicture < duration_) {
        offset = firstPicture;
    }
    // Speaker-only playback lands on the plan's passages and may not play
    // past the last one; without it every target may play.
    bool playingAllowed = true;
    if (const SpeakerPlaybackPlan* plan = activePlan()) {
        std::tie(offset, playingAllowed) = planTarget(*plan, offset);
    }
    // Set for the corrected offset and before the seek, so that playback resumes with the end of
    // the passage it lands in, not that of the one it left.
    media.setStopTime(stopTimeFrom(offset));

    Task task;
    seekTask_ = task;
    QPointer<ReviewPlaybackModel> self(this);
    const std::uint64_t lifetime = lifetime_;
    const std::uint64_t intent = intent_;
    // Kept so that the completion can tell whether the player still holds the item that was
    // sought.
    const MediaPlayer::Item item = media.currentItem();
    media.seek(offset, [self, lifetime, intent, item, playingAllowed, cancelled = task.cancelled](bool finished) {
        if (!self || *cancelled || !self->holds(lifetime) || self->intent_ != intent ||
            self->player_->media().currentItem() != item) {
            return;
        }
        self->seekTask_.reset();
        // Comes before the checkpoint below, which is refused while loading.
        self->setLoading(false);
        self->restoring_ = false;
        if (finished) {
            // Reads targetRate_ at completion rather than when the seek began, so play or pause
            // pressed in between takes effect here.
            if (playingAllowed && self->targetRate_ != 0) {
                self->player_->setRate(self->targetRate_);
            } else {
                self->player_->pause();
            }
            self->checkpointPosition();
        }
        self->setPlaying(self->player_->rate() != 0);
    });
}

// --- Operations ---------------------------------------------------------------

void ReviewPlaybackModel::handle(const PlaybackRequest& request, bool play) {
    if (!active_ || !entry_ || request.meetingID != entry_->id() || !isUsableTime(request.start)) {
        return;
    }
    const std::string mic = playableMicrophone(request.sourceID);
    ReviewNavigationHistory history = navigationHistory_;
    // Recorded before seek(), while currentPoint() still describes the place being left.
    history.recordDeparture(currentPoint(), {request.start, mic});
    setNavigationHistory(std::move(history));
    clearRepeat();
    // To play means the chosen speed. Otherwise the present rate is kept on the same microphone,
    // and a change of microphone leaves the playhead paused.
    float rate = 0;
    if (play) {
        rate = static_cast<float>(player_->defaultRate());
    } else if (mic == microphone_) {
        rate = keptRate();
    }
    seek(request.start, rate, mic);
}

void ReviewPlaybackModel::selectMicrophone(const std::string& id) {
    // An unknown id comes back empty, differs from what was asked and is refused; the empty id
    // equals itself and passes.
    if (!active_ || playableMicrophone(id) != id || id == microphone_) {
        return;
    }
    clearRepeat();
    seek(currentPoint().offset, keptRate(), id);
}

// Snaps the rate to an offered step and carries it to the places that hold one: the player's
// default, a pending wish to play and a running player. A paused player or a pending pause stays
// at 0.
void ReviewPlaybackModel::setSpeed(float rate) {
    const float step = PlaybackSpeed::nearest(rate);
    if (speed_ != step) {
        speed_ = step;
        emit changed();
    }
    if (static_cast<float>(player_->defaultRate()) != step) {
        player_->setDefaultRate(step);
    }
    if (targetRate_ != 0) {
        targetRate_ = step;
    }
    const double playing = player_->rate();
    if (!isLoading_ && playing != 0 && static_cast<float>(playing) != step) {
        player_->setRate(step);
    }
}

void ReviewPlaybackModel::togglePlayback() {
    if (!active_ || error_) {
        return;
    }
    if (!player_->media().currentItem() && !isLoading_) {
        return;
    }
    // Just flips the wish; the pending seek applies it on completion. setPlaying() is called
    // directly because the paused player sends no rate change.
    if (isLoading_) {
        if (targetRate_ == 0) {
            targetRate_ = static_cast<float>(player_->defaultRate());
            setPlaying(targetRate_ != 0);
        } else {
            targetRate_ = 0;
            setPlaying(false);
        }
        return;
    }
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    const double time = playerTime();
    // With a duration of 60, a player paused at 59.96 starts over and one at 59.9 plays on.
    if (duration_ > 0 && isUsableTime(time) && time >= duration_ - endTolerance) {
        // Starting over means the start of the repeat range, else of the first speaker passage,
        // else 0.
        double offset = 0;
        if (repeatRange_) {
            offset = repeatRange_->start;
        } else if (const SpeakerPlaybackPlan* plan = activePlan(); plan && !plan->intervals().empty()) {
            offset = plan->intervals().front().start;
        }
        seek(offset, static_cast<float>(player_->defaultRate()), microphone_);
        return;
    }
    player_->setRate(player_->defaultRate());
}

void ReviewPlaybackModel::skip(double seconds) {
    if (!active_ || error_ || !std::isfinite(seconds)) {
        return;
    }
    // Counts from the pending target while loading, so two quick skips of 10 from 100 end at 120
    // even if the first hasn't landed.
    double base = targetOffset_;
    if (!isLoading_) {
        base = playerTime();
        if (!isUsableTime(base)) {
            return;
        }
    }
    double target = base + seconds;
    if (!std::isfinite(target)) {
        return;
    }
    target = std::max(target, 0.0);
    // Before the first assembly no duration is known, and just the lower bound applies.
    if (duration_ > 0) {
        target = std::min(target, duration_);
    }
    ReviewNavigationHistory history = navigationHistory_;
    history.recordDeparture(currentPoint(), {target, microphone_});
    setNavigationHistory(std::move(history));
    clearRepeat();
    seek(target, keptRate(), microphone_);
}

void ReviewPlaybackModel::goBack() {
    if (!active_) {
        return;
    }
    ReviewNavigationHistory history = navigationHistory_;
    std::optional<ReviewNavigationPoint> point = history.goBack(currentPoint());
    setNavigationHistory(std::move(history));
    if (point) {
        // Runs only when there is a place to go: Back without one leaves the repeat range playing.
        clearRepeat();
        seek(point->offset, keptRate(), playableMicrophone(point->sourceID));
    }
}

void ReviewPlaybackModel::goForward() {
    if (!active_) {
        return;
    }
    ReviewNavigationHistory history = navigationHistory_;
    std::optional<ReviewNavigationPoint> point = history.goForward(currentPoint());
    setNavigationHistory(std::move(history));
    if (point) {
        clearRepeat();
        seek(point->offset, keptRate(), playableMicrophone(point->sourceID));
    }
}

bool ReviewPlaybackModel::jumpToTimestamp(const std::string& text) {
    std::optional<double> time;
    if (active_ && entry_) {
        time = ReviewTimestamp::parse(text);
    }
    // A time beyond the end is refused, not clamped: 2:00 in a recording of 90 seconds shows the
    // notice. The same happens before the duration is known.
    if (!time || !(duration_ > 0) || *time > duration_) {
        setListeningNotice(timestampNotice);
        return false;
    }
    setListeningNotice(std::nullopt);
    handle(PlaybackRequest::make(entry_->id(), microphone_, *time), false);
    return true;
}

// --- Observers ----------------------------------------------------------------

void ReviewPlaybackModel::checkpointPosition() {
    const MediaPlayer& media = player_->media();
    // Saves nothing unless the meeting has stopped and a loaded item is ready; during a seek the
    // player's time may be neither the old place nor the new one.
    if (!active_ || isLoading_ || error_ || !entry_ || !isStopped(entry_->meeting.state) || !media.currentItem() ||
        media.itemStatus() != MediaPlayer::ItemStatus::readyToPlay || !preparedMicrophone_ || !(duration_ > 0)) {
        return;
    }
    const double time = playerTime();
    if (!isUsableTime(time)) {
        return;
    }
    if (suppressUntouchedPosition_) {
        // Still paused at the start, so the stored position is kept. The first checkpoint away
        // from there, or while playing, ends the suppression for good.
        if (time <= startTolerance && player_->rate() == 0) {
            return;
        }
        suppressUntouchedPosition_ = false;
    }
    PlaybackPosition position;
    // A recording heard to its end is stored as 0, so the next review begins at the start.
    position.offset = time < duration_ ? time : 0;
    if (!preparedMicrophone_->empty()) {
        position.microphoneID = *preparedMicrophone_;
    }
    lastCheckpoint_ = position;
    if (positionStore_) {
        positionStore_->save(position.offset, position.microphoneID, *entry_);
    }
}

void ReviewPlaybackModel::installRateObservation() {
    // Dropping the old connections first keeps a second activation from handling each signal
    // twice.
    disconnect(rateObservation_);
    disconnect(timeJumpObservation_);
    QPointer<ReviewPlaybackModel> self(this);
    const std::uint64_t lifetime = lifetime_;
    rateObservation_ = connect(
        player_, &ReviewPlayer::rateChanged, this,
        [self, lifetime] {
            if (!self || !self->holds(lifetime)) {
                return;
            }
            if (self->player_->rate() == 0) {
                // A pause made by loading isn't the user's: while loading, the wish decides what
                // is shown.
                self->setPlaying(self->isLoading_ ? self->targetRate_ != 0 : false);
            } else {
                self->setPlaying(true);
            }
            self->replayContextIfResuming(self->uptime_());
        },
        Qt::QueuedConnection);
    timeJumpObservation_ = connect(
        &player_->media(), &MediaPlayer::timeJumped, this,
        [self, lifetime] {
            if (self && self->lifetime_ == lifetime) {
                // After a jump the pause seen so far no longer belongs to this place, so it
                // mustn't trigger a replay.
                self->resumeContext_.reset();
            }
        },
        Qt::QueuedConnection);
}

void ReviewPlaybackModel::replayContextIfResuming(double now) {
    const double time = playerTime();
    // Within a repeat range, stepping back for context could leave the range, so the observation
    // starts afresh, as it does while loading or after an error.
    if (!active_ || isLoading_ || error_ || repeatRange_ || !isUsableTime(time)) {
        resumeContext_.reset();
        return;
    }
    const double rate = player_->rate();
    std::optional<double> replay = resumeContext_.observe(rate > 0, now, time, contextMirvakSeconds_);
    if (replay) {
        // Goes back at the rate just resumed, on the same microphone.
        seek(*replay, static_cast<float>(rate), microphone_);
    }
}

void ReviewPlaybackModel::removeObserver(std::optional<int>& token) {
    // Clearing the token makes a second removal do nothing, so callers needn't know whether an
    // observer was installed.
    if (token) {
        player_->media().removeTimeObserver(*token);
        token.reset();
    }
}

// --- Repeat range -------------------------------------------------------------

void ReviewPlaybackModel::markRepeatStart() {
    const double time = playerTime();
    if (!active_ || isLoading_ || speakerPlans_ || error_ || !isUsableTime(time) || !(time < duration_)) {
        return;
    }
    // Comes first because it wipes both the marked start and the notice, which are set again
    // below.
    clearRepeat();
    repeatStart_ = time;
    emit changed();
    setListeningNotice("Start marked at " + playbackTimestamp(time, false) + ". Mark the end to repeat this range.");
}

bool ReviewPlaybackModel::setRepeatRange(double start, double end) {
    std::optional<ReviewRepeatRange> range;
    if (active_ && !isLoading_ && !speakerPlans_ && !error_) {
        range = ReviewRepeatRange::make(start, end, duration_);
    }
    if (!range) {
        setListeningNotice(repeatRefusedNotice);
        return false;
    }
    repeatRange_ = range;
    repeatStart_ = range->start;
    emit changed();
    setListeningNotice(std::nullopt);
    // The observers and the stop time are built from repeatRange_, so the range is stored before
    // this call.
    installRepeatObservers();
    seek(range->start, static_cast<float>(player_->defaultRate()), microphone_);
    return true;
}

void ReviewPlaybackModel::repeatPassage(const PlaybackRequest& request, double end) {
    if (!active_ || !entry_ || request.meetingID != entry_->id()) {
        return;
    }
    // Checked before speaker-only playback is given up, so a passage that makes no valid range
    // changes nothing.
    const std::optional<ReviewRepeatRange> range = ReviewRepeatRange::make(request.start, end, duration_);
    if (!range) {
        return;
    }
    if (speakerPlans_) {
        // Must precede storing the range: turning the plans off calls clearRepeat(), which would
        // wipe it.
        applySpeakerPlans(std::nullopt, std::nullopt);
    }
    const std::string mic = playableMicrophone(request.sourceID);
    ReviewNavigationHistory history = navigationHistory_;
    history.recordDeparture(currentPoint(), {range->start, mic});
    setNavigationHistory(std::move(history));
    repeatRange_ = range;
    repeatStart_ = range->start;
    emit changed();
    setListeningNotice(std::nullopt);
    installRepeatObservers();
    seek(range->start, static_cast<float>(player_->defaultRate()), mic);
}

void ReviewPlaybackModel::clearRepeat() {
    if (repeatRange_ || repeatStart_) {
        repeatRange_.reset();
        repeatStart_.reset();
        emit changed();
    }
    // The notice goes even when no range was set, so a caller with something to say sets its
    // notice after this call.
    setListeningNotice(std::nullopt);
    installRepeatObservers();
}

void ReviewPlaybackModel::installRepeatObservers() {
    // Removing first makes the method fit for both starting and ending a repeat. The periodic
    // observer catches a playhead that has left the range, and the boundary observer reacts just
    // before its end.
    removeObserver(repeatObserver_);
    removeObserver(repeatBoundary_);
    updateStopTime();
    if (!active_ || !repeatRange_) {
        return;
    }
    QPointer<ReviewPlaybackModel> self(this);
    MediaPlayer& media = player_->media();
    repeatObserver_ = media.addPeriodicTimeObserver(repeatCheckInterval, [self](double) {
        if (self) {
            self->enforceRepeat(self->playerTime());
        }
    });
    const ReviewRepeatRange range = *repeatRange_;
    repeatBoundary_ = media.addBoundaryTimeObserver({range.end - repeatEndLead}, [self, range](double) {
        if (self && self->repeatRange_ == range) {
            // Passes the end itself rather than the player's time, which might still read a little
            // too early for the check to jump back.
            self->enforceRepeat(range.end);
        }
    });
}

// The player ends the sound at a passage's or a range's end by itself:
// the jump that follows comes from this thread, which a busy machine may
// hold up, and until then nothing of what lies beyond is heard.
std::optional<double> ReviewPlaybackModel::stopTimeFrom(double offset) const {
    if (!active_) {
        return std::nullopt;
    }
    if (const SpeakerPlaybackPlan* plan = activePlan()) {
        const auto& intervals = plan->intervals();
        // Finds the first passage that ends after the offset. With passages 10–20 and 30–40, 15
        // gives 20, 20 gives 40 and 45 gives no stop time. This relies on the passages being in
        // order.
        const auto passage = std::upper_bound(intervals.begin(), intervals.end(), offset,
                                              [](double time, const SilenceSkipInterval& interval) {
                                                  return time < interval.end;
                                              });
        return passage == intervals.end() ? std::nullopt : std::optional(passage->end);
    }
    if (repeatRange_) {
        return repeatRange_->end;
    }
    return std::nullopt;
}

void ReviewPlaybackModel::updateStopTime() {
    const double time = playerTime();
    player_->media().setStopTime(stopTimeFrom(isUsableTime(time) ? time : targetOffset_));
}

void ReviewPlaybackModel::enforceRepeat(double time) {
    // Acts on a playing player alone, so a paused playhead isn't dragged back.
    if (!active_ || isLoading_ || error_ || !(player_->rate() > 0) || !repeatRange_ || !std::isfinite(time)) {
        return;
    }
    // For a range of 65 to 72 seconds, both 64.9 and 72 lead back to 65; the lead makes the jump
    // begin slightly before 72.
    if (time < repeatRange_->start || time >= repeatRange_->end - repeatEndLead) {
        seek(repeatRange_->start, static_cast<float>(player_->rate()), microphone_);
    }
}

// --- Sleep timer --------------------------------------------------------------

void ReviewPlaybackModel::startSleepTimer(double seconds, SleepFunction sleep) {
    if (!active_ || !std::isfinite(seconds) || !(seconds > 0) || seconds > longestSleep || !sleep) {
        return;
    }
    // Also draws a new sleepGeneration_, so the number is read after this call and an earlier
    // timer's wake-up no longer matches.
    cancelSleepTimer();
    const std::uint64_t generation = sleepGeneration_;
    setSleepDeadline(wallClock_() + seconds);
    setListeningNotice(std::nullopt);

    std::stop_source task;
    sleepTask_ = task;
    QPointer<ReviewPlaybackModel> self(this);
    const std::uint64_t lifetime = lifetime_;
    const std::stop_token stop = task.get_token();
    auto done = [self, lifetime, generation, stop](std::exception_ptr failure) {
        // A pending wake-up of a timer that was replaced, cancelled or
        // outlived its review changes nothing.
        if (!self || stop.stop_requested() || !self->holds(lifetime) || self->sleepGeneration_ != generation) {
            return;
        }
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const CancellationError&) {
                return;
            } catch (...) {
            }
        }
        self->sleepEnded(failure);
    };
    try {
        sleep(seconds, stop, std::move(done));
    } catch (...) {
        // A sleep that can't even start ends like one that failed, which removes the deadline set
        // above.
        sleepEnded(std::current_exception());
    }
}

void ReviewPlaybackModel::sleepEnded(std::exception_ptr failure) {
    sleepTask_.reset();
    setSleepDeadline(std::nullopt);
    // A failed timer says so and leaves playback running.
    if (failure) {
        setListeningNotice(sleepFailedNotice);
        return;
    }
    if (!error_) {
        // Pauses through a seek to the present place: with a target rate of 0, this also overrules
        // an item or seek still loading that was about to play.
        seek(currentPoint().offset, 0, microphone_);
    } else {
        // An item in error isn't sought; the player and its state are stopped by hand.
        targetRate_ = 0;
        player_->pause();
        setPlaying(false);
        resumeContext_.reset();
    }
    setListeningNotice(sleepFinishedNotice);
}

void ReviewPlaybackModel::cancelSleepTimer() {
    // Renewed even when no timer runs, so a wake-up already on its way is recognised as out of
    // date.
    sleepGeneration_ = nextToken();
    if (sleepTask_) {
        sleepTask_->request_stop();
        sleepTask_.reset();
    }
    setSleepDeadline(std::nullopt);
}

// --- Speaker-only playback ------------------------------------------------------

std::optional<SpeakerPlaybackPlan> ReviewPlaybackModel::activeSpeakerPlan() const {
    const SpeakerPlaybackPlan* plan = activePlan();
    return plan ? std::optional(*plan) : std::nullopt;
}

// Null means that speaker-only playback is off, while an empty plan means it is on with nothing to
// play on this microphone. The pointer holds only until speakerPlans_ changes; activeSpeakerPlan()
// hands out a copy instead.
const SpeakerPlaybackPlan* ReviewPlaybackModel::activePlan() const {
    // The observers ask 30 times a second: no copy of a long plan.
    static const SpeakerPlaybackPlan empty;
    if (!speakerPlans_) {
        return nullptr;
    }
    auto found = speakerPlans_->find(microphone_);
    return found == speakerPlans_->end() ? &empty : &found->second;
}

std::pair<double, bool> ReviewPlaybackModel::planTarget(const SpeakerPlaybackPlan& plan, double offset) {
    if (std::optional<double> target = plan.target(offset)) {
        return {*target, true};
    }
    // Nothing is left to play from here: with a last passage of 30–40 the playhead rests at 40 and
    // may not play. An empty plan rests at 0.
    return {plan.intervals().empty() ? 0.0 : plan.intervals().back().end, false};
}

void ReviewPlaybackModel::applySpeakerPlans(std::optional<SpeakerPlans> plans,
                                            const std::optional<std::string>& microphoneID) {
    if (!active_ || (!plans && !speakerPlans_)) {
        return;
    }
    // A repeat range and speaker-only playback exclude each other, so the range goes before the
    // plans come in.
    clearRepeat();
    speakerPlans_ = std::move(plans);
    emit changed();
    installSpeakerObservers();

    const std::string mic = microphoneID ? playableMicrophone(*microphoneID) : microphone_;
    double offset = isUsableTime(playerTime()) ? playerTime() : targetOffset_;
    if (speakerPlans_) {
        auto found = speakerPlans_->find(mic);
        const SpeakerPlaybackPlan plan = found == speakerPlans_->end() ? SpeakerPlaybackPlan() : found->second;
        if (std::optional<double> target = plan.target(offset)) {
            offset = *target;
        } else if (!plan.intervals().empty()) {
            // Past the last passage: wrap to the first.
            offset = plan.intervals().front().start;
        }
    }
    // Changing the plans leaves the playhead paused at the corrected place, even if it was
    // playing.
    seek(offset, 0, mic);
}

void ReviewPlaybackModel::installSpeakerObservers() {
    removeObserver(speakerObserver_);
    removeObserver(speakerBoundary_);
    updateStopTime();
    const SpeakerPlaybackPlan* plan = activePlan();
    if (!active_ || !plan) {
        return;
    }
    QPointer<ReviewPlaybackModel> self(this);
    MediaPlayer& media = player_->media();
    speakerObserver_ = media.addPeriodicTimeObserver(speakerCheckInterval, [self](double seconds) {
        if (self) {
            self->followSpeakerPlan(seconds);
        }
    });
    if (!plan->intervals().empty()) {
        // One boundary observer covers the ends of the passages; the periodic one alone could
        // overrun a passage by up to one check.
        std::vector<double> ends;
        ends.reserve(plan->intervals().size());
        for (const auto& interval : plan->intervals()) {
            ends.push_back(interval.end);
        }
        speakerBoundary_ = media.addBoundaryTimeObserver(std::move(ends), [self](double) {
            if (self) {
                self->followSpeakerPlan(self->playerTime());
            }
        });
    }
}

void ReviewPlaybackModel::followSpeakerPlan(double time) {
    // Returning while loading keeps the frequent checks from piling new seeks on one that hasn't
    // landed.
    if (!active_ || isLoading_ || error_ || !std::isfinite(time)) {
        return;
    }
    const SpeakerPlaybackPlan* plan = activePlan();
    if (!plan) {
        return;
    }
    if (std::optional<double> target = plan->target(time)) {
        // Inside a passage the target is the playhead itself. Without the tolerance, rounding
        // would cause needless seeks that interrupt the sound.
        if (std::abs(*target - time) > speakerTargetTolerance) {
            seek(*target, static_cast<float>(player_->rate()), microphone_);
        }
        return;
    }
    player_->pause();
    const double end = plan->intervals().empty() ? 0.0 : plan->intervals().back().end;
    // With the last end at 40, a playhead at 40.0005 stays and one at 40.2 is brought back,
    // paused.
    if (std::abs(time - end) > speakerEndTolerance) {
        seek(end, 0, microphone_);
    }
}

} // namespace mirvak
