#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "MirvakCore/artifacts/MeetingChapter.h"
#include "MirvakCore/platform/Uuid.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Which chapter holds the playing position, for the chapters panel's
// highlight. While playback is available and there are chapters it samples
// the player every half second and at once on every update; the chapter is
// the last one starting at or before the time (the first before them all),
// found by binary search.
//
// Each observation has a generation: a sample that was already queued when
// the observation stopped or moved to another player finds a newer
// generation and does nothing.
//
// Threading: GUI thread only; ticks are delivered as queued calls on it.
class ChapterPlaybackTracker : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds interval{500};

    // What the tracker reads of the player: the object's identity tells
    // one player from another.
    class Player {
    public:
        virtual ~Player();
        // The player holds an item that is ready to play.
        virtual bool isReadyToPlay() const = 0;
        // The playhead in seconds; none while the player cannot tell.
        virtual std::optional<double> currentTime() const = 0;
    };

    // The half-second clock; a QTimer unless a test drives it.
    class Ticker {
    public:
        virtual ~Ticker();
        virtual void start(std::chrono::milliseconds every, std::function<void()> tick) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    explicit ChapterPlaybackTracker(std::unique_ptr<Ticker> ticker = {}, QObject* parent = nullptr);
    ~ChapterPlaybackTracker() override;

    const std::optional<std::string>& currentChapterID() const { return currentChapterID_; }
    // Observing a player now.
    bool isObserving() const { return ticker_->isActive(); }
    const Player* player() const { return player_; }

    // Takes the chapters (always first); stops without playback or
    // chapters; keeps the running observation of the same player and
    // refreshes at once; otherwise starts observing `player` anew. The
    // player must outlive the observation (until `stop` or another player).
    void update(const Player& player, std::vector<MeetingChapter> chapters, bool available);
    // Ends the observation and clears the current chapter.
    void stop();
    // Recomputes the current chapter from the player's time; changes
    // nothing while the player is not ready.
    void refreshCurrentChapter();

signals:
    void currentChapterChanged();

private:
    void setCurrentChapterID(std::optional<std::string> id);

    std::unique_ptr<Ticker> ticker_;
    std::optional<std::string> currentChapterID_;
    std::vector<MeetingChapter> chapters_;
    const Player* player_ = nullptr;
    Uuid observationID_ = Uuid::random();
};

} // namespace mirvak
