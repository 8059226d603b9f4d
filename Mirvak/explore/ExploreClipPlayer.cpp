#include "Mirvak/explore/ExploreClipPlayer.h"

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/explore/ExploreClipWindow.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Error.h"

#include <QMetaObject>
#include <QPointer>

namespace mirvak {

ExploreClipPlayer::Services ExploreClipPlayer::Services::standard() {
    Services services;
    services.makePlayer = []() -> std::unique_ptr<MediaPlayer> {
        auto player = std::make_unique<MpvMediaPlayer>();
        // No renderer is ever attached: the clip is heard, not seen.
        player->setAudioOnly(true);
        return player;
    };
    // The assembly's executor thread and filler folder only once a clip
    // is played.
    auto assembly = std::make_shared<std::unique_ptr<PlayerItemAssembly>>();
    services.makeItem = [assembly](const ArchiveEntry& entry, const std::optional<std::string>& microphoneID) {
        if (!*assembly) {
            *assembly = std::make_unique<PlayerItemAssembly>();
        }
        return (*assembly)->make(entry, microphoneID);
    };
    return services;
}

ExploreClipPlayer::ExploreClipPlayer(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

ExploreClipPlayer::~ExploreClipPlayer() = default;

ExploreClipPlayer::State ExploreClipPlayer::state(const ExploreMoment& moment) const {
    const std::string id = moment.id();
    if (loadingID_ == id) {
        return State::loading;
    }
    if (playingID_ == id) {
        return State::playing;
    }
    return State::idle;
}

void ExploreClipPlayer::toggle(const ExploreMoment& moment, const ArchiveEntry* entry, bool isRecording) {
    const std::string id = moment.id();
    if (playingID_ == id || loadingID_ == id) {
        stop();
        return;
    }
    if (isRecording || entry == nullptr) {
        return;
    }
    stop();
    assign(problem_, std::nullopt);
    assign(loadingID_, id);
    const std::uint64_t generation = ++generation_;
    if (player_ && meetingID_ == entry->id()) {
        seekAndPlay(moment, generation);
    } else {
        build(moment, *entry, generation);
    }
}

void ExploreClipPlayer::stop() {
    stopping_ = true;
    if (player_) {
        player_->setRate(0);
        player_->setStopTime(std::nullopt);
    }
    if (boundary_) {
        if (player_) {
            player_->removeTimeObserver(*boundary_);
        }
        boundary_.reset();
    }
    stopping_ = false;
    assign(playingID_, std::nullopt);
    assign(loadingID_, std::nullopt);
}

void ExploreClipPlayer::build(const ExploreMoment& moment, const ArchiveEntry& entry, std::uint64_t generation) {
    std::future<MediaPlayer::Item> item;
    try {
        item = services_.makeItem(entry, entry.meeting.primaryMic);
    } catch (...) {
        fail(describe(std::current_exception()));
        return;
    }
    continueOnGuiThread(this, std::move(item),
                        [this, moment, meetingID = entry.id(), generation](std::future<MediaPlayer::Item> built) {
                            // A build for a clip no longer wanted is dropped,
                            // its failure too: the clip the user asked for
                            // since then owns the player and the problem.
                            if (!current(generation, moment.id())) {
                                return;
                            }
                            try {
                                MediaPlayer::Item ready = built.get();
                                std::unique_ptr<MediaPlayer> player = services_.makePlayer();
                                player->replaceCurrentItem(std::move(ready));
                                install(std::move(player), meetingID);
                            } catch (...) {
                                fail(describe(std::current_exception()));
                                return;
                            }
                            seekAndPlay(moment, generation);
                        });
}

void ExploreClipPlayer::install(std::unique_ptr<MediaPlayer> player, std::string meetingID) {
    // Nothing plays or waits on the old player: the start that built this
    // one stopped it, and nothing has started since.
    player_ = std::move(player);
    meetingID_ = std::move(meetingID);
    connect(player_.get(), &MediaPlayer::rateChanged, this, &ExploreClipPlayer::playerRateChanged);
}

void ExploreClipPlayer::seekAndPlay(const ExploreMoment& moment, std::uint64_t generation) {
    const ExploreClipWindow window = ExploreClipWindow::of(moment);
    // The player ends the sound at the clip's end by itself; the pause that
    // follows comes from this thread, however late a busy machine lets it.
    player_->setStopTime(window.stop);
    // Whether the seek finished or a newer one superseded it, the check of
    // the generation decides.
    player_->seek(window.start, [this, guard = QPointer<ExploreClipPlayer>(this), moment, generation](bool) {
        if (guard && current(generation, moment.id())) {
            play(moment, generation);
        }
    });
}

void ExploreClipPlayer::play(const ExploreMoment& moment, std::uint64_t generation) {
    const ExploreClipWindow window = ExploreClipWindow::of(moment);
    // The player tells the crossing from inside its own time update; the
    // stop comes after it, and only when no other clip started meanwhile.
    boundary_ = player_->addBoundaryTimeObserver({window.stop}, [this, generation](double) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_ && playingID_) {
                    stop();
                }
            },
            Qt::QueuedConnection);
    });
    player_->setRate(1);
    assign(playingID_, moment.id());
    assign(loadingID_, std::nullopt);
}

void ExploreClipPlayer::fail(const std::string& description) {
    assign(loadingID_, std::nullopt);
    assign(problem_, std::string(problemPrefix) + description);
}

bool ExploreClipPlayer::current(std::uint64_t generation, const std::string& momentID) const {
    return generation == generation_ && loadingID_ == momentID;
}

void ExploreClipPlayer::playerRateChanged() {
    // A recording that ends before the clip's end pauses there; the clip
    // is over then, though its end was never crossed.
    if (!stopping_ && playingID_ && player_ && player_->rate() == 0) {
        stop();
    }
}

void ExploreClipPlayer::assign(std::optional<std::string>& field, std::optional<std::string> value) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit changed();
}

} // namespace mirvak
