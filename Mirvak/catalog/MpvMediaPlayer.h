#pragma once

#include "Mirvak/catalog/MediaPlayer.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>

namespace mirvak {

// The media player backed by one libmpv handle: a timeline's `edl://` URL
// with its audio graph, the picture left to a renderer of the handle
// (`vo=libmpv`), the sound to the desktop's sound server.
//
// The core is made and initialised on a thread of its own, started by the
// constructor; the first call that needs it waits for it there, except the
// renderer's, which hears of it once it is up (renderHandleOpened). A core
// libmpv refuses to start fails every item with "The media player could
// not be started." and takes no other command.
//
// mpv runs on threads of its own; its wakeup callback queues one drain of
// its events to the GUI thread, where every state change of this object
// happens. It observes `time-pos`, `pause`, `speed` and `eof-reached`.
// The end of an item pauses instead of unloading (`keep-open=always`).
// Seeks are exact (`absolute+exact`), sent once the item is loaded, and
// complete at the next playback restart after mpv accepted them. Rate
// changes are sent without waiting and read back at once.
class MpvMediaPlayer : public MediaPlayer {
    Q_OBJECT

public:
    explicit MpvMediaPlayer(QObject* parent = nullptr);
    // Tells renderers first (`renderHandleClosing`), then ends mpv.
    ~MpvMediaPlayer() override;

    void replaceCurrentItem(Item item) override;
    double currentTime() const override;
    double rate() const override;
    void setRate(double rate) override;
    void seek(double seconds, SeekCompletion completion) override;
    void cancelPendingSeeks() override;
    void setStopTime(std::optional<double> seconds) override;
    // The core once it has started, without waiting for it; none while it
    // starts and when it could not be started.
    mpv_handle* renderHandle() const override;

    // A player whose handle no renderer is ever attached to (a clip heard
    // in place) selects no video track of any item it loads, so mpv
    // decodes sound only. Applies from the next replaceCurrentItem.
    void setAudioOnly(bool audioOnly) { audioOnly_ = audioOnly; }
    bool audioOnly() const { return audioOnly_; }

private:
    struct PendingSeek {
        double seconds = 0;
        SeekCompletion completion;
        std::uint64_t id = 0;
        bool sent = false;
        bool accepted = false;
    };

    // The started core, waited for on the first call; none when libmpv
    // refused it.
    mpv_handle* core() const;
    // Sends `arguments` without waiting, when there is a core.
    void command(const char** arguments, std::uint64_t reply = 0);
    void drainEvents();
    void sendSeek();
    void supersedeSeek();
    void complete(bool finished);
    // Sets the core's end time, or takes it away.
    void sendStop(const std::optional<double>& seconds);
    // The core ended playback at the stop time: the playhead is there.
    void reachedStop();

    mutable std::future<mpv_handle*> starting_;
    mutable mpv_handle* mpv_ = nullptr;
    std::atomic<bool> drainQueued_{false};
    bool audioOnly_ = false;
    bool fileLoaded_ = false;
    bool paused_ = true;
    double speed_ = 1;
    double time_ = 0;
    // The target of the last exact seek: the core reports the start of the
    // frame it shows, a little before the target, or the target on its own
    // grid, a little after it, so those times are read as the target until
    // playback moves past them.
    std::optional<double> heldSeekTime_;
    bool hasTime_ = false;
    std::optional<PendingSeek> seek_;
    std::uint64_t nextSeekID_ = 1;
    std::int64_t loadID_ = 0; // playlist entry of the current item
};

} // namespace mirvak
