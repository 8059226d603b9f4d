/*
 * Follows a player's playhead through one transcript revision and publishes the passage being
 * played, along with scroll requests for it. load() has an index built in the background, and
 * refresh() weighs the index, source, player and item to decide whether highlighting is available.
 * While it is, a periodic observer leads to syncToPlayhead(), which looks the time up in the
 * index. Late results are told apart by tokens: `generation_` and a stop source for builds,
 * `observationID_` for time samples. The setters at the end emit changed() only when a value
 * differs.
 */
#include "Mirvak/review/transcript/TranscriptFollowModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/review/transcript/TranscriptPlaybackIndexer.h"
#include "MirvakCore/platform/Error.h"

#include <QMetaObject>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <utility>

namespace mirvak {

// The returned future is deferred: nothing waits for the build until someone calls get() or
// wait(), and polling with wait_for() reports only `deferred`. The inner future sits behind a
// shared pointer because get() is not const, while the lambda's captures are.
TranscriptFollowModel::Build TranscriptFollowModel::defaultIndexBuilder() {
    return [](TranscriptDocument document, std::stop_token cancellation) {
        auto indexer = std::make_shared<TranscriptPlaybackIndexer>();
        auto building = std::make_shared<std::future<TranscriptPlaybackIndex>>(
            indexer->index(std::move(document), std::move(cancellation)));
        // The indexer lives until the build has returned: whoever waits for
        // this future runs the wait, and the indexer goes with the future.
        return std::async(std::launch::deferred, [indexer, building] { return building->get(); });
    };
}

TranscriptFollowModel::TranscriptFollowModel(Build build, QObject* parent) : QObject(parent), build_(std::move(build)) {}

// Asks a running build to stop and takes the callback off the player.
TranscriptFollowModel::~TranscriptFollowModel() {
    loading_.request_stop();
    stopObserving();
}

// A microphone passes only if it is the one in `microphoneID_`: with "m1" set, source "m2" is
// refused, and with none set every microphone is. Kinds other than these two are refused.
bool TranscriptFollowModel::allowsHighlighting(const Source& source) const {
    if (source.kind == "audio") {
        return true;
    }
    return source.kind == "microphone" && microphoneID_ && *microphoneID_ == source.id;
}

// The old index and problem go before the refresh, so the previous revision's highlight disappears
// at once rather than when the new build ends. A null document ends there, with everything
// cleared.
void TranscriptFollowModel::load(const TranscriptDocument* document) {
    cancelLoad();
    const std::int64_t generation = ++generation_;
    index_.reset();
    buildProblem_.reset();
    revisionID_ = document ? std::optional<std::string>(document->id) : std::nullopt;
    sourceID_ = document ? std::optional<std::string>(document->sourceID) : std::nullopt;
    refresh();
    if (document == nullptr) {
        return;
    }
    // This copy shares its state with `loading_`. cancelLoad() later puts a new source into
    // `loading_`, but the copy still tells whether this particular build was stopped.
    std::stop_source stop = loading_;
    std::future<TranscriptPlaybackIndex> building = build_(*document, stop.get_token());
    continueOnGuiThread(this, std::move(building),
                        [this, generation, stop](std::future<TranscriptPlaybackIndex> ready) {
                            try {
                                TranscriptPlaybackIndex index = ready.get();
                                // A build may finish just before it is stopped and still deliver
                                // an index. If revision A loads as generation 4 and B as 5, A's
                                // result finds 4 != 5 and is dropped. The stop check also covers
                                // cancelLoad() called alone, which does not raise the generation.
                                if (stop.stop_requested() || generation != generation_) {
                                    return;
                                }
                                index_ = std::move(index);
                                refresh();
                            } catch (const CancellationError&) {
                                // An abandoned build leaves no trace.
                            } catch (const std::exception& error) {
                                if (stop.stop_requested() || generation != generation_) {
                                    return;
                                }
                                // Kept apart from `problem_`, which each refresh() works out anew.
                                buildProblem_ = buildProblemPrefix + describe(error);
                                refresh();
                            }
                        });
}

// A stop request cannot be taken back, so the next build needs a new source; with the old one it
// would start already cancelled.
void TranscriptFollowModel::cancelLoad() {
    loading_.request_stop();
    loading_ = std::stop_source();
}

std::string TranscriptFollowModel::microphoneTrackText(const std::string& name) {
    // A microphone named "Microphone" or "USB Microphone" already says what
    // it is: "the Microphone microphone track" would say it twice.
    static constexpr std::string_view word = "microphone";
    // The size check must come first, since a shorter name has no such suffix to point at. "USB
    // Microphone" matches from index 4 with a space at index 3, giving "USB Microphone track.";
    // "Studio" gives "Studio microphone track.". The cast to unsigned char is needed because
    // tolower() is undefined for negative values, as UTF-8 bytes can be.
    const bool saysMicrophone =
        name.size() >= word.size() &&
        std::equal(word.begin(), word.end(), name.end() - static_cast<std::ptrdiff_t>(word.size()),
                   [](char a, char b) { return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b))); }) &&
        (name.size() == word.size() || name[name.size() - word.size() - 1] == ' ');
    return "Playback highlighting requires the " + name + (saysMicrophone ? " track." : " microphone track.");
}

// Recomputes the whole state from the inputs, so it can be called after any change to them. A
// failed build takes precedence over the track's own reason, and without a loaded document only a
// build problem could show.
void TranscriptFollowModel::refresh() {
    std::optional<std::string> problem = buildProblem_;
    const Source* source = nullptr;
    if (sourceID_) {
        for (const Source& candidate : sources_) {
            if (candidate.id == *sourceID_) {
                source = &candidate;
                break;
            }
        }
    }
    // A source missing from the list counts as not permitted and gets the general text below.
    const bool permitted = source != nullptr && allowsHighlighting(*source);
    if (sourceID_ && !permitted && !buildProblem_) {
        problem = source != nullptr && source->kind == "microphone" ? microphoneTrackText(source->name)
                                                                    : std::string(unavailableTrackText);
    }
    setProblem(std::move(problem));

    const bool itemReady = player_ && player_->currentItem() &&
                           player_->itemStatus() == MediaPlayer::ItemStatus::readyToPlay;
    if (active_ && index_ && permitted && playbackAvailable_ && itemReady) {
        // Has to precede the sync, which returns early while highlighting is unavailable.
        setIsAvailable(true);
        // An observer already on this player and item is kept, so repeated refreshes do not
        // register another.
        if (!observer_ || player_->currentItem() != observedItem_ || observerPlayer_ != player_) {
            // Must run before the lambda below is made: it renews `observationID_`, which the
            // lambda captures as its token.
            stopObserving();
            observedItem_ = player_->currentItem();
            observerPlayer_ = player_;
            observer_ = player_->addPeriodicTimeObserver(
                sampleInterval, [self = QPointer<TranscriptFollowModel>(this), observation = observationID_](double) {
                    if (self.isNull()) {
                        return;
                    }
                    // The sample only queues a call to this object's thread. The observer may be
                    // replaced before that call runs, so it carries its token along. The sampled
                    // time is not passed on; the sync reads the playhead afresh.
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, observation] {
                            if (!self.isNull()) {
                                self->observedTime(observation);
                            }
                        },
                        Qt::QueuedConnection);
                });
        }
        // Shows the current passage now instead of at the first sample.
        syncToPlayhead();
        return;
    }
    // `isFollowing_` is left alone, unlike in deactivate(). As the selection is cleared, the next
    // passage found counts as a change and scrolling resumes by itself.
    setIsAvailable(false);
    stopObserving();
    setCurrentSelection(std::nullopt);
    setScrollRequest(std::nullopt);
    setIsPlaying(false);
    setPausedTime(std::nullopt);
    setStartedCount(std::nullopt);
}

void TranscriptFollowModel::observedTime(const Uuid& observation) {
    if (observation == observationID_) {
        syncToPlayhead();
    }
}

void TranscriptFollowModel::syncToPlayhead() {
    if (!active_ || !isAvailable_ || !player_) {
        return;
    }
    // The player may have moved to another item before refresh() hears of it; its time must not be
    // looked up in this index, so the values stay as they are until then.
    if (!player_->currentItem() || player_->currentItem() != observedItem_ ||
        player_->itemStatus() != MediaPlayer::ItemStatus::readyToPlay || !revisionID_) {
        return;
    }
    const double rate = player_->rate();
    setIsPlaying(rate != 0);
    // The index holds the utterances' own times: the playhead is compared
    // with them as it is.
    const double time = player_->currentTime();
    setPausedTime(rate == 0 ? std::optional<double>(time) : std::nullopt);
    setStartedCount(index_ ? std::optional<std::int64_t>(index_->startedCount(time)) : std::nullopt);
    std::optional<TranscriptFindSelection> selection;
    if (index_) {
        if (std::optional<std::string> id = index_->passageID(time)) {
            selection = TranscriptFindSelection{*revisionID_, std::move(*id)};
        }
    }
    // Still the same passage, so no new scroll. Samples at 3.0 and 3.1 inside one passage give a
    // single request; a time that yields no passage clears it.
    if (selection == currentSelection_) {
        return;
    }
    const bool none = !selection;
    setCurrentSelection(std::move(selection));
    if (none) {
        setScrollRequest(std::nullopt);
    } else {
        requestScroll();
    }
}

// Switching on is refused while unavailable or while scrolling is not allowed; switching off
// always works. Switching on scrolls to the current passage at once.
void TranscriptFollowModel::setFollowing(bool following) {
    if (following && !(isAvailable_ && scrollingAllowed_)) {
        return;
    }
    setIsFollowing(following);
    if (following) {
        requestScroll();
    } else {
        setScrollRequest(std::nullopt);
    }
}

// The random id sets a request apart from an earlier one for the same passage.
void TranscriptFollowModel::requestScroll() {
    if (isFollowing_ && scrollingAllowed_ && isAvailable_ && currentSelection_) {
        setScrollRequest(TranscriptFollowScrollRequest{Uuid::random(), *currentSelection_});
    }
}

void TranscriptFollowModel::endFollowMode() {
    setIsFollowing(false);
    setScrollRequest(std::nullopt);
}

// Following stays on, so the next change of passage raises a new request.
void TranscriptFollowModel::clearScrollRequest() {
    setScrollRequest(std::nullopt);
}

// The plain members are cleared before the setters run, because changed() may call straight back
// into the model; with `active_` already false, such a call finds nothing to follow.
void TranscriptFollowModel::deactivate() {
    active_ = false;
    ++generation_;
    cancelLoad();
    stopObserving();
    player_ = nullptr;
    index_.reset();
    revisionID_.reset();
    sourceID_.reset();
    buildProblem_.reset();
    setCurrentSelection(std::nullopt);
    setScrollRequest(std::nullopt);
    setIsFollowing(false);
    setIsAvailable(false);
    setIsPlaying(false);
    setPausedTime(std::nullopt);
    setStartedCount(std::nullopt);
    setProblem(std::nullopt);
}

// The id is renewed even without an observer, which turns samples still queued into no-ops.
// Removal goes to `observerPlayer_`, the player that issued the token, as `player_` may be another
// by now.
void TranscriptFollowModel::stopObserving() {
    observationID_ = Uuid::random();
    if (observer_ && observerPlayer_) {
        observerPlayer_->removeTimeObserver(*observer_);
    }
    observer_.reset();
    observerPlayer_ = nullptr;
    observedItem_.reset();
}

namespace {

// Stores `value` and tells whether it differed.
template <class T>
bool assign(T& stored, T value) {
    if (stored == value) {
        return false;
    }
    stored = std::move(value);
    return true;
}

} // namespace

void TranscriptFollowModel::setCurrentSelection(std::optional<TranscriptFindSelection> selection) {
    if (assign(currentSelection_, std::move(selection))) {
        emit changed();
    }
}

void TranscriptFollowModel::setScrollRequest(std::optional<TranscriptFollowScrollRequest> request) {
    if (assign(scrollRequest_, std::move(request))) {
        emit changed();
    }
}

void TranscriptFollowModel::setIsFollowing(bool following) {
    if (assign(isFollowing_, following)) {
        emit changed();
    }
}

void TranscriptFollowModel::setIsAvailable(bool available) {
    if (assign(isAvailable_, available)) {
        emit changed();
    }
}

void TranscriptFollowModel::setIsPlaying(bool playing) {
    if (assign(isPlaying_, playing)) {
        emit changed();
    }
}

// Empty during playback, so the moving playhead does not cause a signal with each sample.
void TranscriptFollowModel::setPausedTime(std::optional<double> time) {
    if (assign(pausedTime_, time)) {
        emit changed();
    }
}

void TranscriptFollowModel::setStartedCount(std::optional<std::int64_t> count) {
    if (assign(startedCount_, count)) {
        emit changed();
    }
}

void TranscriptFollowModel::setProblem(std::optional<std::string> problem) {
    if (assign(problem_, std::move(problem))) {
        emit changed();
    }
}

} // namespace mirvak
