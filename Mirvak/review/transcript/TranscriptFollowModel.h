#pragma once

#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/review/transcript/TranscriptFindSelection.h"
#include "Mirvak/review/transcript/TranscriptFollowScrollRequest.h"
#include "MirvakCore/archive/library/manifest/Source.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptPlaybackIndex.h"
#include "MirvakCore/platform/Uuid.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// Ties a transcript panel to the review player: for the revision on screen
// it builds a playback index, samples the playhead every 0.25 s of playback
// and publishes which passage plays, how many have started, whether the
// player plays or where it paused, and — while the user follows playback —
// requests to scroll the playing passage into view. When highlighting is
// impossible, `problem()` says why.
//
// A model of the GUI thread. The panel writes the playback context (active,
// player, sources, microphone, playbackAvailable, scrollingAllowed) and then
// calls refresh(). Index builds run elsewhere; a result is applied only
// while the generation it started with is current (every load and every
// deactivation raises it) and its load was not cancelled. Each periodic
// observation carries the observation id current when it was installed and
// hands over to a queued call that acts only while that id is still the
// model's: stopObserving() renews the id, so a callback already on its way
// changes nothing. `changed()` is emitted only on a real change of a
// published value.
class TranscriptFollowModel : public QObject {
    Q_OBJECT

public:
    // Builds the index of a document on another thread; the future holds
    // CancellationError once `cancellation` is requested.
    using Build = std::function<std::future<TranscriptPlaybackIndex>(TranscriptDocument, std::stop_token)>;

    static constexpr double sampleInterval = 0.25;
    static constexpr const char* buildProblemPrefix = "Playback highlighting is unavailable: ";
    static constexpr const char* unavailableTrackText =
        "This transcript’s audio track is unavailable for playback highlighting.";

    // "Playback highlighting requires the " + the microphone's name +
    // " microphone track.", without the second "microphone" when the name
    // ends in that word.
    static std::string microphoneTrackText(const std::string& name);

    // A fresh indexer for each build, dropped once the build has returned.
    static Build defaultIndexBuilder();

    explicit TranscriptFollowModel(Build build = defaultIndexBuilder(), QObject* parent = nullptr);
    ~TranscriptFollowModel() override;

    // --- Published ---------------------------------------------------------
    const std::optional<TranscriptFindSelection>& currentSelection() const { return currentSelection_; }
    const std::optional<TranscriptFollowScrollRequest>& scrollRequest() const { return scrollRequest_; }
    bool isFollowing() const { return isFollowing_; }
    bool isAvailable() const { return isAvailable_; }
    bool isPlaying() const { return isPlaying_; }
    const std::optional<double>& pausedTime() const { return pausedTime_; }
    const std::optional<std::int64_t>& startedCount() const { return startedCount_; }
    const std::optional<std::string>& problem() const { return problem_; }

    // --- The playback context, written by the panel before refresh() -------
    void setActive(bool active) { active_ = active; }
    void setPlayer(MediaPlayer* player) { player_ = player; }
    void setSources(std::vector<Source> sources) { sources_ = std::move(sources); }
    void setMicrophoneID(std::optional<std::string> id) { microphoneID_ = std::move(id); }
    void setPlaybackAvailable(bool available) { playbackAvailable_ = available; }
    void setScrollingAllowed(bool allowed) { scrollingAllowed_ = allowed; }
    bool isActive() const { return active_; }
    MediaPlayer* player() const { return player_; }
    bool scrollingAllowed() const { return scrollingAllowed_; }
    const std::optional<std::string>& revisionID() const { return revisionID_; }
    bool hasIndex() const { return index_.has_value(); }
    std::int64_t generation() const { return generation_; }

    // Makes the document (none: no revision) the loaded revision and builds
    // its index, abandoning the build of the revision before.
    void load(const TranscriptDocument* document);
    // Abandons the running build, as the panel does when its task ends.
    void cancelLoad();
    // Recomputes `problem` and availability; starts, moves or stops the
    // periodic observer.
    void refresh();
    // One update from the player's state.
    void syncToPlayhead();
    // Following turns on only while available and scrolling is allowed.
    void setFollowing(bool following);
    // A new scroll request for the playing passage, when following.
    void requestScroll();
    // Ends following without a scroll request, as the user's own scrolling
    // and moves to find matches do.
    void endFollowMode();
    // Drops a pending scroll request, following stays as it is (the review
    // took its commands away).
    void clearScrollRequest();
    // Forgets the revision and the player when the panel goes away.
    void deactivate();
    // Removes the periodic observer; callbacks on their way are ignored.
    void stopObserving();
    // Application audio always; a microphone only while it is the one
    // mixed into playback.
    bool allowsHighlighting(const Source& source) const;

signals:
    void changed();

private:
    void observedTime(const Uuid& observation);
    void setCurrentSelection(std::optional<TranscriptFindSelection> selection);
    void setScrollRequest(std::optional<TranscriptFollowScrollRequest> request);
    void setIsFollowing(bool following);
    void setIsAvailable(bool available);
    void setIsPlaying(bool playing);
    void setPausedTime(std::optional<double> time);
    void setStartedCount(std::optional<std::int64_t> count);
    void setProblem(std::optional<std::string> problem);

    Build build_;
    std::optional<TranscriptPlaybackIndex> index_;
    std::optional<std::string> revisionID_;
    std::optional<std::string> sourceID_;
    std::optional<std::string> buildProblem_;
    std::int64_t generation_ = 0;
    std::stop_source loading_;
    bool active_ = false;
    QPointer<MediaPlayer> player_;
    std::vector<Source> sources_;
    std::optional<std::string> microphoneID_;
    bool playbackAvailable_ = false;
    bool scrollingAllowed_ = true;
    std::optional<int> observer_;
    QPointer<MediaPlayer> observerPlayer_;
    MediaPlayer::Item observedItem_;
    Uuid observationID_ = Uuid::random();

    std::optional<TranscriptFindSelection> currentSelection_;
    std::optional<TranscriptFollowScrollRequest> scrollRequest_;
    bool isFollowing_ = false;
    bool isAvailable_ = false;
    bool isPlaying_ = false;
    std::optional<double> pausedTime_;
    std::optional<std::int64_t> startedCount_;
    std::optional<std::string> problem_;
};

} // namespace mirvak
