#pragma once

#include "Mirvak/catalog/MediaPlayer.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

struct ArchiveEntry;
struct ExploreMoment;

// Plays a short stretch of a recording around one moment, in place, sound
// only: one per Explore model, serving every page, so at most one moment is
// heard at a time.
//
// A model of the GUI thread: every member is called there, and builds,
// seeks and the end of a clip arrive there. Observers hear `changed()`
// when `playingID`, `loadingID` or `problem` takes another value.
//
// The media player holds the composition of one meeting and outlives clips:
// consecutive clips of a meeting only seek, a clip of another meeting
// builds that meeting's composition and a new player for it. Every start
// begins with `stop()`, and each preparation carries the generation it
// started in: one that a later toggle or stop superseded ends at its next
// step without touching anything. A composition finishing for a superseded
// clip is dropped, never installed, so the player never changes under a
// playing clip and the end-of-clip observer is only ever removed from the
// player that registered it.
class ExploreClipPlayer : public QObject {
    Q_OBJECT

public:
    enum class State { idle,
                       loading,
                       playing };

    struct Services {
        // A player of its own for each meeting's composition.
        std::function<std::unique_ptr<MediaPlayer>()> makePlayer;
        // The meeting's composition with one microphone (none: none), built
        // off the GUI thread; a failure arrives through the future.
        std::function<std::future<MediaPlayer::Item>(const ArchiveEntry&, const std::optional<std::string>&)> makeItem;

        // libmpv without video through the desktop's sound server, and
        // compositions from a `PlayerItemAssembly` made on first use.
        static Services standard();
    };

    static constexpr std::string_view problemPrefix = "This moment could not be played: ";

    explicit ExploreClipPlayer(Services services = Services::standard(), QObject* parent = nullptr);
    ~ExploreClipPlayer() override;

    // `ExploreMoment::id()` of the moment playing / being prepared.
    const std::optional<std::string>& playingID() const { return playingID_; }
    const std::optional<std::string>& loadingID() const { return loadingID_; }
    // "This moment could not be played: " and why, from the last failed
    // start until the next start.
    const std::optional<std::string>& problem() const { return problem_; }

    // Loading when it is the moment being prepared, else playing when it
    // is the one playing, else idle.
    State state(const ExploreMoment& moment) const;

    // Stops the moment when it loads or plays. Otherwise starts it, unless
    // a recording runs or the caller found no archive entry for its meeting
    // (`entry` null): then nothing happens and nothing is told.
    void toggle(const ExploreMoment& moment, const ArchiveEntry* entry, bool isRecording);
    // Pauses the player and forgets the clip's end; the player, its meeting
    // and the problem stay.
    void stop();

    // The player of `meetingID`'s composition; none before the first clip.
    MediaPlayer* player() const { return player_.get(); }
    const std::optional<std::string>& meetingID() const { return meetingID_; }

signals:
    void changed();

private:
    void build(const ExploreMoment& moment, const ArchiveEntry& entry, std::uint64_t generation);
    void install(std::unique_ptr<MediaPlayer> player, std::string meetingID);
    void seekAndPlay(const ExploreMoment& moment, std::uint64_t generation);
    void play(const ExploreMoment& moment, std::uint64_t generation);
    void fail(const std::string& description);
    // Whether the preparation of `generation` for `momentID` still is the
    // one the user asked for last.
    bool current(std::uint64_t generation, const std::string& momentID) const;
    // Plays out to the end of its item before the clip's end: the clip ends
    // there.
    void playerRateChanged();
    void assign(std::optional<std::string>& field, std::optional<std::string> value);

    Services services_;
    std::optional<std::string> playingID_;
    std::optional<std::string> loadingID_;
    std::optional<std::string> problem_;
    std::unique_ptr<MediaPlayer> player_;
    std::optional<std::string> meetingID_;
    std::optional<int> boundary_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

} // namespace mirvak
