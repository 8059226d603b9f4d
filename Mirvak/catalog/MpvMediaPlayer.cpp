#include "Mirvak/catalog/MpvMediaPlayer.h"

#include "Mirvak/catalog/PlaybackTimeline.h"
#include "MirvakCore/platform/Error.h"

#include <mpv/client.h>

#include <QMetaObject>

#include <fmt/format.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <limits>

namespace mirvak {

namespace {

enum Observed : std::uint64_t { timePos = 1,
                                pause,
                                speed,
                                eofReached };

// Reply ids of asynchronous commands: seeks carry their own id above
// `seekReplyBase`.
constexpr std::uint64_t loadReply = 1;
constexpr std::uint64_t seekReplyBase = 1'000'000;
// How far before an exact seek's target the frame it lands on may start
// (a frame of a slow capture, or a keyframe-aligned audio packet).
constexpr double seekFrameSlack = 0.25;
// How far after the target the core may report the position it landed on:
// on its own grid (an audio sample, a microsecond of the seek command's
// text), which may lie just after the target.
constexpr double seekLandingRounding = 0.001;
constexpr const char* startFailure = "The media player could not be started.";

void setOption(mpv_handle* mpv, const char* name, const char* value) {
    mpv_set_option_string(mpv, name, value);
}

// Makes and starts a core with the player's options, its properties
// observed and its wakeup going to `self`; none when libmpv refuses.
mpv_handle* startCore(MpvMediaPlayer* self, void (*wakeup)(void*)) {
    mpv_handle* mpv = mpv_create();
    if (mpv == nullptr) {
        return nullptr;
    }
    setOption(mpv, "config", "no");
    setOption(mpv, "terminal", "no");
    setOption(mpv, "msg-level", "all=error");
    setOption(mpv, "load-scripts", "no");
    setOption(mpv, "ytdl", "no");
    setOption(mpv, "osc", "no");
    setOption(mpv, "input-default-bindings", "no");
    setOption(mpv, "input-vo-keyboard", "no");
    setOption(mpv, "vo", "libmpv");
    // The picture's scaling is the software renderer's main cost; its fast
    // scaler is good enough for a player of the window's size.
    setOption(mpv, "sw-fast", "yes");
    setOption(mpv, "hwdec", "no");
    setOption(mpv, "idle", "yes");
    setOption(mpv, "keep-open", "always");
    setOption(mpv, "pause", "yes");
    setOption(mpv, "hr-seek", "yes");
    setOption(mpv, "ao", "pulse,pipewire,alsa");
    setOption(mpv, "audio-client-name", "Mirvak");
    setOption(mpv, "audio-pitch-correction", "yes");
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return nullptr;
    }
    mpv_observe_property(mpv, timePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, speed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, eofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(mpv, wakeup, self);
    return mpv;
}

} // namespace

MpvMediaPlayer::MpvMediaPlayer(QObject* parent) : MediaPlayer(parent) {
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    // Making and initialising a core takes milliseconds the screen that
    // makes this player needs for its first frame; libmpv allows both on
    // any thread. The core's own threads start from there. A thread of
    // its own, not a shared pool's: a pool may hold it behind other work.
    auto wakeup = [](void* context) {
        auto* self = static_cast<MpvMediaPlayer*>(context);
        // One drain queued at a time: it takes every event there is.
        if (!self->drainQueued_.exchange(true)) {
            QMetaObject::invokeMethod(
                self, [self] { self->drainEvents(); }, Qt::QueuedConnection);
        }
    };
    starting_ = std::async(std::launch::async, [this, wakeup] {
        mpv_handle* mpv = startCore(this, wakeup);
        if (mpv != nullptr) {
            // The renderer of a screen made while the core starts attaches
            // once it is up instead of holding up that screen's first frame.
            // The future is ready a moment after this returns: core() waits
            // out that moment.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    core();
                    emit renderHandleOpened();
                },
                Qt::QueuedConnection);
        }
        return mpv;
    });
}

MpvMediaPlayer::~MpvMediaPlayer() {
    emit renderHandleClosing();
    if (mpv_handle* mpv = core()) {
        mpv_set_wakeup_callback(mpv, nullptr, nullptr);
        mpv_terminate_destroy(mpv);
    }
}

mpv_handle* MpvMediaPlayer::renderHandle() const {
    if (starting_.valid() && starting_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return nullptr;
    }
    return core();
}

mpv_handle* MpvMediaPlayer::core() const {
    if (starting_.valid()) {
        mpv_ = starting_.get();
    }
    return mpv_;
}

void MpvMediaPlayer::command(const char** arguments, std::uint64_t reply) {
    if (mpv_handle* mpv = core()) {
        mpv_command_async(mpv, reply, arguments);
    }
}

void MpvMediaPlayer::replaceCurrentItem(Item item) {
    supersedeSeek();
    if (stopTime()) {
        sendStop(std::nullopt);
    }
    setItem(item);
    fileLoaded_ = false;
    hasTime_ = false;
    heldSeekTime_.reset();
    if (!item || item->url.empty()) {
        const char* stop[] = {"stop", nullptr};
        command(stop);
        setItemStatus(ItemStatus::none);
        return;
    }
    // The options apply to this file only; the graph goes in the list's
    // length-prefixed form, which takes its spaces and brackets as they are.
    std::string options = fmt::format("vid={},aid={}", item->hasVideo && !audioOnly_ ? "1" : "no",
                                      item->audioStreams > 0 ? "auto" : "no");
    if (!item->audioGraph.empty()) {
        options += fmt::format(",lavfi-complex=%{}%{}", item->audioGraph.size(), item->audioGraph);
    }
    const char* load[] = {"loadfile", item->url.c_str(), "replace", options.c_str(), nullptr};
    if (core() == nullptr) {
        setItemStatus(ItemStatus::failed, startFailure);
        return;
    }
    setItemStatus(ItemStatus::loading);
    // Sent without waiting: the core may be busy closing the previous
    // item. A refusal arrives as the command's reply.
    command(load, loadReply);
    loadID_ = 0; // the entry's id arrives with its start event
}

double MpvMediaPlayer::currentTime() const {
    if (!currentItem() || !hasTime_) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return time_;
}

double MpvMediaPlayer::rate() const {
    return paused_ ? 0 : speed_;
}

void MpvMediaPlayer::setRate(double rate) {
    const bool wasPaused = paused_;
    const double wasSpeed = speed_;
    if (!(rate > 0) || !std::isfinite(rate)) {
        paused_ = true;
        const char* pause[] = {"set", "pause", "yes", nullptr};
        command(pause);
    } else {
        speed_ = rate;
        paused_ = false;
        const std::string value = fmt::format("{:.6f}", rate);
        const char* setSpeed[] = {"set", "speed", value.c_str(), nullptr};
        command(setSpeed);
        const char* play[] = {"set", "pause", "no", nullptr};
        command(play);
    }
    if (wasPaused != paused_ || (!paused_ && wasSpeed != speed_)) {
        emit rateChanged();
    }
}

void MpvMediaPlayer::seek(double seconds, SeekCompletion completion) {
    supersedeSeek();
    heldSeekTime_.reset();
    seek_ = PendingSeek{seconds, std::move(completion), nextSeekID_++, false, false};
    if (fileLoaded_) {
        sendSeek();
    }
}

void MpvMediaPlayer::cancelPendingSeeks() {
    supersedeSeek();
}

void MpvMediaPlayer::setStopTime(std::optional<double> seconds) {
    // A stop at or after the item's end is that end, where the core pauses
    // as it always does.
    const Item& item = currentItem();
    if (seconds && (!item || !std::isfinite(*seconds) || !(*seconds < item->duration))) {
        seconds.reset();
    }
    if (seconds == stopTime()) {
        return;
    }
    MediaPlayer::setStopTime(seconds);
    sendStop(seconds);
}

void MpvMediaPlayer::sendStop(const std::optional<double>& seconds) {
    // The core cuts the sound at its end time itself, to the sample. It
    // pauses at an end unless told not to; at a stop it keeps its rate, so
    // that the seek to what comes next plays on. The option is set before
    // the end and put back after it, so that no stop ever pauses.
    if (seconds) {
        const std::string end = fmt::format("{:.6f}", *seconds);
        const char* keepRate[] = {"set", "keep-open-pause", "no", nullptr};
        const char* stop[] = {"set", "end", end.c_str(), nullptr};
        command(keepRate);
        command(stop);
    } else {
        const char* noStop[] = {"set", "end", "none", nullptr};
        const char* pauseAtEnd[] = {"set", "keep-open-pause", "yes", nullptr};
        command(noStop);
        command(pauseAtEnd);
    }
}

void MpvMediaPlayer::reachedStop() {
    // Only continuous playback stops there: a seek in flight lands
    // elsewhere, and without a stop time the end is the item's own.
    if (!stopTime() || seek_ || !fileLoaded_ || itemStatus() != ItemStatus::readyToPlay) {
        return;
    }
    // The core reports the start of its last sample, a hair before the
    // stop; the playhead is at the stop, and later reports of that sample
    // are read as it.
    time_ = *stopTime();
    heldSeekTime_ = time_;
    hasTime_ = true;
    publishTime(time_, false);
}

void MpvMediaPlayer::sendSeek() {
    const std::string target = fmt::format("{:.6f}", seek_->seconds);
    const char* seekTo[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    seek_->sent = true;
    command(seekTo, seekReplyBase + seek_->id);
}

void MpvMediaPlayer::supersedeSeek() {
    if (!seek_) {
        return;
    }
    SeekCompletion completion = std::move(seek_->completion);
    seek_.reset();
    if (completion) {
        QMetaObject::invokeMethod(
            this, [completion] { completion(false); }, Qt::QueuedConnection);
    }
}

void MpvMediaPlayer::complete(bool finished) {
    SeekCompletion completion = std::move(seek_->completion);
    seek_.reset();
    if (completion) {
        completion(finished);
    }
}

void MpvMediaPlayer::drainEvents() {
    drainQueued_ = false;
    mpv_handle* mpv = core();
    if (mpv == nullptr) {
        return;
    }
    for (;;) {
        mpv_event* event = mpv_wait_event(mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            return;
        }
        switch (event->event_id) {
        case MPV_EVENT_START_FILE:
            loadID_ = static_cast<mpv_event_start_file*>(event->data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            fileLoaded_ = true;
            if (seek_ && !seek_->sent) {
                sendSeek();
            }
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->playlist_entry_id == loadID_ && end->reason == MPV_END_FILE_REASON_ERROR) {
                fileLoaded_ = false;
                if (seek_) {
                    complete(false);
                }
                setItemStatus(ItemStatus::failed, mpv_error_string(end->error));
            }
            break;
        }
        case MPV_EVENT_COMMAND_REPLY:
            if (event->reply_userdata == loadReply && event->error < 0 && itemStatus() == ItemStatus::loading) {
                if (seek_) {
                    complete(false);
                }
                setItemStatus(ItemStatus::failed, mpv_error_string(event->error));
            }
            if (seek_ && event->reply_userdata == seekReplyBase + seek_->id) {
                if (event->error < 0) {
                    complete(false);
                } else {
                    seek_->accepted = true;
                }
            }
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (itemStatus() == ItemStatus::loading && fileLoaded_ && (!seek_ || seek_->accepted)) {
                setItemStatus(ItemStatus::readyToPlay);
            }
            if (seek_ && seek_->accepted) {
                // An exact seek lands on its time; asking the core would
                // wait for it on this thread.
                time_ = seek_->seconds;
                heldSeekTime_ = time_;
                hasTime_ = true;
                // The jump is told before the completion, so observers
                // see the jump before the rate the completion may set.
                emit timeJumped();
                publishTime(time_, true);
                complete(true);
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto* property = static_cast<mpv_event_property*>(event->data);
            switch (event->reply_userdata) {
            case timePos:
                if (property->format == MPV_FORMAT_DOUBLE) {
                    const double reported = *static_cast<double*>(property->data);
                    if (heldSeekTime_ && reported <= *heldSeekTime_ + seekLandingRounding &&
                        reported > *heldSeekTime_ - seekFrameSlack) {
                        break; // still the frame or sample the seek landed on
                    }
                    heldSeekTime_.reset();
                    time_ = reported;
                    hasTime_ = true;
                    publishTime(time_, false);
                } else {
                    hasTime_ = false;
                }
                break;
            case pause:
                if (property->format == MPV_FORMAT_FLAG) {
                    const bool paused = *static_cast<int*>(property->data) != 0;
                    if (paused != paused_) {
                        paused_ = paused;
                        emit rateChanged();
                    }
                }
                break;
            case eofReached:
                if (property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0) {
                    reachedStop();
                }
                break;
            case speed:
                if (property->format == MPV_FORMAT_DOUBLE) {
                    const double value = *static_cast<double*>(property->data);
                    if (value != speed_) {
                        speed_ = value;
                        if (!paused_) {
                            emit rateChanged();
                        }
                    }
                }
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace mirvak
