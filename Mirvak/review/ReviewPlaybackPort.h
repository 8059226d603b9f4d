#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/recorder/MomentReviewRequest.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class QWidget;

namespace mirvak {

class MediaPlayer;
class PlaybackPositionStore;

// What the review screen reads and drives of its playback model: loading
// and failure, the player's current item and its readiness, the playhead,
// the microphone mixed in, requests to play and to review a moment,
// speaker-only plans, and the picture for the player card. The screen owns
// one for its lifetime; the playback model serves it.
//
// Items are named by a number that changes with every item the player
// takes, so that the screen follows the readiness of the latest item only.
//
// Threading: GUI thread only. `changed` follows every change of what the
// readers below report.
class ReviewPlaybackPort : public QObject {
    Q_OBJECT

public:
    using SpeakerPlans = std::map<std::string, SpeakerPlaybackPlan>;

    explicit ReviewPlaybackPort(QObject* parent = nullptr) : QObject(parent) {}
    ~ReviewPlaybackPort() override;

    virtual bool isLoading() const = 0;
    virtual std::optional<std::string> error() const = 0;
    // The player's current item, none before the first one.
    virtual std::optional<std::uint64_t> currentItem() const = 0;
    // Whether that item is ready to play now.
    virtual bool isItemReady(std::uint64_t item) const = 0;
    // The playhead in seconds; none while the player cannot tell (no item,
    // an invalid or indefinite time).
    virtual std::optional<double> currentTime() const = 0;
    // The microphone source mixed into playback; empty for none.
    virtual std::string microphone() const = 0;
    virtual void selectMicrophone(const std::string& sourceID) = 0;
    virtual void handle(const PlaybackRequest& request, bool play) = 0;
    // Plays the passage from `request.start` to `end` over and over.
    virtual void repeatPassage(const PlaybackRequest& /*request*/, double /*end*/) {}
    // The player the transcript follows; none while this model has none.
    virtual MediaPlayer* mediaPlayer() const { return nullptr; }
    virtual void noteMomentRequest(const std::optional<MomentReviewRequest>& request) = 0;
    virtual bool hasSpeakerPlans() const = 0;
    // The installed plans; none while speaker-only playback is off.
    virtual std::optional<SpeakerPlans> speakerPlans() const { return std::nullopt; }
    // Plans present: speaker-only playback with them (an empty map pauses
    // every track); absent: speaker-only playback ends.
    virtual void applySpeakerPlans(std::optional<SpeakerPlans> plans, std::optional<std::string> microphoneID) = 0;
    virtual void activate(const ArchiveEntry& entry, PlaybackPositionStore* positions,
                          const std::optional<PlaybackRequest>& request,
                          const std::optional<MomentReviewRequest>& momentRequest) = 0;
    virtual void deactivate() = 0;
    // The player's picture and inline controls for the player card; none
    // while this model has no view of its own.
    virtual QWidget* makePlayerView(bool hasVideo, QWidget* parent) = 0;
    // The speed and silence row of the player card; none while this model
    // has none.
    // The "Listening tools" group over this playback, or none.
    virtual QWidget* makeListeningControls(bool /*commandsEnabled*/, QWidget* /*parent*/) { return nullptr; }
    virtual QWidget* makeSpeedControls(const Meeting& meeting, bool commandsEnabled, QWidget* parent) {
        (void)meeting;
        (void)commandsEnabled;
        (void)parent;
        return nullptr;
    }

signals:
    void changed();
    // The player took another item (or none).
    void currentItemChanged();
    // An item's readiness changed; it may be an item the player no longer
    // holds.
    void itemReadinessChanged(quint64 item, bool ready);
};

} // namespace mirvak
