#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/catalog/PlaybackPosition.h"
#include "Mirvak/catalog/PlaybackPositionStore.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/recorder/MomentReviewRequest.h"
#include "Mirvak/review/ReviewPlayer.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"
#include "MirvakCore/search/ReviewNavigationHistory.h"
#include "MirvakCore/search/ReviewRepeatRange.h"
#include "MirvakCore/search/ReviewResumeContext.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

// The playback engine of one review screen: owns the review's player and
// plays one meeting at a time. It does not build media itself: activation
// hands it `makePlayerItem`, which assembles the playable timeline of the
// meeting with an optional microphone source.
//
// Every move (restore, jump, skip, back/forward, microphone switch) becomes
// a target offset, a target rate and a microphone; the model then seeks the
// item it has or assembles one for another microphone, and applies the
// target once the item is ready.
//
// A model of the GUI thread. Asynchronous work (the position lookup, the
// assembly, the seek) carries the tokens current when it started — the
// activation's `lifetime`, the assembly's `preparation`, the target's
// `intent` — and its result is dropped unless the model still holds them
// and the task was not cancelled, so a late answer of an abandoned request
// never moves the playhead. Failures never reach callers: they are held in
// `error()` (and `listeningNotice()`), and `changed()` tells the views.
class ReviewPlaybackModel : public QObject {
    Q_OBJECT

public:
    // Assembles the item for an entry and a microphone id (none for no
    // microphone track). Called on the GUI thread; the work runs elsewhere.
    using ItemFunction =
        std::function<std::future<MediaPlayer::Item>(const ArchiveEntry&, const std::optional<std::string>&)>;
    // Seconds of a monotonic clock: the pause tracking of the context replay.
    using Uptime = std::function<double()>;
    // The sleep timer's wait: waits `seconds`, then calls `done` on the GUI
    // thread with no exception when the time has passed, or with the
    // failure. Once `stop` is requested it may end early with a
    // CancellationError or never call `done`; either way the model ignores
    // it.
    using SleepFunction = std::function<void(double seconds, std::stop_token stop,
                                             std::function<void(std::exception_ptr failure)> done)>;
    // Seconds since 1970: the sleep timer's deadline.
    using WallClock = std::function<double()>;
    using SpeakerPlans = std::map<std::string, SpeakerPlaybackPlan>;

    static constexpr double checkpointInterval = 2.0;
    static constexpr const char* noDurationText =
        "This recording has no playable media duration. Its original files have been preserved.";
    static constexpr const char* assemblyFailedPrefix = "Playback could not be assembled: ";
    static constexpr const char* timestampNotice = "Enter a time within this recording: seconds, mm:ss, or hh:mm:ss.";
    static constexpr const char* repeatRefusedNotice =
        "The repeat end must be at least a quarter-second after its start and within this recording.";
    static constexpr const char* sleepFinishedNotice = "Sleep timer finished. Review playback is paused.";
    static constexpr const char* sleepFailedNotice =
        "Sleep timer stopped unexpectedly. Playback was not paused; set the timer again.";
    // The longest sleep timer: one day.
    static constexpr double longestSleep = 86400;
    // The range loops this long before its end, so the end itself is never heard twice.
    static constexpr double repeatEndLead = 0.005;

    explicit ReviewPlaybackModel(std::unique_ptr<MediaPlayer> media, Uptime uptime = {}, QObject* parent = nullptr,
                                 WallClock wallClock = {});
    ~ReviewPlaybackModel() override;

    ReviewPlayer& player() const { return *player_; }

    // Observed state.
    const std::string& microphone() const { return microphone_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& error() const { return error_; }
    float speed() const { return speed_; }
    const std::optional<ReviewRepeatRange>& repeatRange() const { return repeatRange_; }
    const std::optional<double>& repeatStart() const { return repeatStart_; }
    const std::optional<std::string>& listeningNotice() const { return listeningNotice_; }
    const ReviewNavigationHistory& navigationHistory() const { return navigationHistory_; }
    double contextMirvakSeconds() const { return contextMirvakSeconds_; }
    void setContextMirvakSeconds(double seconds);
    bool isPlaying() const { return isPlaying_; }
    const std::optional<double>& sleepDeadline() const { return sleepDeadline_; }
    const std::optional<SpeakerPlans>& speakerPlans() const { return speakerPlans_; }

    // Not observed.
    bool isActive() const { return active_; }
    const std::optional<ArchiveEntry>& entry() const { return entry_; }
    double duration() const { return duration_; }
    const std::optional<PlaybackPosition>& lastCheckpoint() const { return lastCheckpoint_; }

    // Binds the model to one meeting and starts loading: a playback request
    // of the meeting wins, else a moment request of the meeting starts at 0
    // untouched, else the remembered position is restored. Ignored while
    // active. The store is held weakly.
    void activate(const ArchiveEntry& entry, PlaybackPositionStore* positionStore,
                  const std::optional<PlaybackRequest>& request,
                  const std::optional<MomentReviewRequest>& momentRequest, ItemFunction makePlayerItem);
    // Saves the last position, stops every task and observer, pauses.
    void deactivate();
    // A moment request of this meeting arriving while the position is
    // still being restored abandons the restore.
    void noteMomentRequest(const std::optional<MomentReviewRequest>& request);

    // The playhead: the target while loading, else the player's time.
    ReviewNavigationPoint currentPoint() const;
    // `id` when it names a microphone source of the meeting, else "".
    std::string playableMicrophone(const std::string& id) const;

    // --- Operations -----------------------------------------------------
    // Moves to the request's start on its microphone, recorded in the
    // history; `play` starts playback at the default rate.
    void handle(const PlaybackRequest& request, bool play);
    // Switches the mixed-in microphone ("" for none) at the playhead.
    void selectMicrophone(const std::string& id);
    // The speed step nearest `rate`; works while inactive too.
    void setSpeed(float rate);
    void togglePlayback();
    void skip(double seconds);
    void goBack();
    void goForward();
    // True when `text` (seconds, mm:ss or hh:mm:ss) names a time inside the
    // recording and the move was requested; otherwise false with a notice.
    bool jumpToTimestamp(const std::string& text);

    // --- Observers --------------------------------------------------------
    void checkpointPosition();
    void installRateObservation();
    // `now` in seconds of the uptime clock.
    void replayContextIfResuming(double now);

    // --- Repeat range ------------------------------------------------------
    // Marks the playhead as the start (A) of a range still to be ended.
    void markRepeatStart();
    // Loops start..end from its start at the chosen speed; false with a
    // notice, and nothing else changed, when the range is not valid here.
    bool setRepeatRange(double start, double end);
    // Loops a transcript passage on its track; speaker-only playback ends.
    void repeatPassage(const PlaybackRequest& request, double end);
    // Drops the range, the marked start and the notice.
    void clearRepeat();
    void installRepeatObservers();
    // Where the player stops by itself when playback runs on from `offset`.
    std::optional<double> stopTimeFrom(double offset) const;
    // The stop of where the playhead is now.
    void updateStopTime();
    // Back to the range start when playback left the range.
    void enforceRepeat(double time);

    // --- Sleep timer -------------------------------------------------------
    // Pauses review playback after `seconds` (0 < seconds ≤ one day, else
    // ignored); a new timer replaces the running one.
    void startSleepTimer(double seconds, SleepFunction sleep);
    void cancelSleepTimer();

    // --- Speaker-only playback ---------------------------------------------
    // Plans switch speaker-only playback on (or replace them), none off; the
    // playhead moves into the plan of `microphoneID` (else the current
    // microphone) and pauses.
    void applySpeakerPlans(std::optional<SpeakerPlans> plans, const std::optional<std::string>& microphoneID);
    // The plan of the current microphone while speaker-only playback is on
    // (empty when none was given for it).
    std::optional<SpeakerPlaybackPlan> activeSpeakerPlan() const;
    void installSpeakerObservers();
    // Keeps the playhead inside the plan's passages.
    void followSpeakerPlan(double time);

signals:
    void changed();

private:
    // A cancellable piece of asynchronous work: the flag its continuation
    // checks.
    struct Task {
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    };
    static void cancel(std::optional<Task>& task);

    void prepare();
    void seek(double offset, float rate, const std::string& microphone);
    void seekPreparedItem();
    void failAssembly(const std::string& description);
    void itemStatusChanged();
    std::uint64_t nextToken() { return ++tokens_; }
    bool holds(std::uint64_t lifetime) const { return active_ && lifetime_ == lifetime; }
    double playerTime() const;
    // The rate a move keeps: the target while loading, else the player's.
    float keptRate() const;

    void setMicrophone(std::string microphone);
    void setLoading(bool loading);
    void setError(std::optional<std::string> error);
    void setListeningNotice(std::optional<std::string> notice);
    void setPlaying(bool playing);
    void setNavigationHistory(ReviewNavigationHistory history);
    void setSleepDeadline(std::optional<double> deadline);
    void removeObserver(std::optional<int>& token);
    // Where a plan lets playback go from `offset`, and whether it may play
    // there: the end of its last passage (0 for none) past it, paused.
    const SpeakerPlaybackPlan* activePlan() const;
    static std::pair<double, bool> planTarget(const SpeakerPlaybackPlan& plan, double offset);
    void sleepEnded(std::exception_ptr failure);

    ReviewPlayer* player_ = nullptr;
    Uptime uptime_;
    WallClock wallClock_;

    std::string microphone_;
    bool isLoading_ = false;
    std::optional<std::string> error_;
    float speed_ = 1;
    std::optional<ReviewRepeatRange> repeatRange_;
    std::optional<double> repeatStart_;
    std::optional<std::string> listeningNotice_;
    ReviewNavigationHistory navigationHistory_;
    double contextMirvakSeconds_ = 0;
    ReviewResumeContext resumeContext_;
    QMetaObject::Connection rateObservation_;
    QMetaObject::Connection timeJumpObservation_;
    QMetaObject::Connection speedObservation_;
    QMetaObject::Connection statusObservation_;
    bool isPlaying_ = false;
    std::optional<int> repeatObserver_;
    std::optional<int> repeatBoundary_;
    std::optional<double> sleepDeadline_;
    std::optional<std::stop_source> sleepTask_;
    std::uint64_t sleepGeneration_ = 0;
    std::optional<SpeakerPlans> speakerPlans_;
    std::optional<int> speakerObserver_;
    std::optional<int> speakerBoundary_;
    std::optional<ArchiveEntry> entry_;
    QPointer<PlaybackPositionStore> positionStore_;
    ItemFunction makePlayerItem_;
    std::optional<Task> restoreTask_;
    std::optional<Task> preparationTask_;
    std::optional<Task> seekTask_;
    std::optional<int> observer_;
    bool active_ = false;
    std::uint64_t tokens_ = 0;
    std::uint64_t lifetime_ = 0;
    std::uint64_t preparation_ = 0;
    std::uint64_t intent_ = 0;
    double targetOffset_ = 0;
    float targetRate_ = 0;
    double duration_ = 0;
    std::optional<std::string> preparedMicrophone_;
    bool restoring_ = false;
    bool suppressUntouchedPosition_ = false;
    // From activation until the user's first move: the place the meeting
    // opens on, which shows a picture where the recording has one.
    bool opening_ = false;
    std::optional<PlaybackPosition> lastCheckpoint_;
};

} // namespace mirvak
