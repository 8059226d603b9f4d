#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct mpv_handle;

namespace mirvak {

struct PlaybackTimeline;

// A player of one playback timeline at a time, as the review and the clip
// player drive it: load, play at a rate, pause, exact seeks with a
// completion, and observers of the playback time.
//
// A model of the GUI thread: every member is called there, and signals,
// seek completions and time observers arrive there. A seek completion is
// never called from inside the call that starts or supersedes the seek;
// it runs later from the event loop, once: `true` when the playhead
// reached the time, `false` when a newer seek, `cancelPendingSeeks` or a
// new item superseded it.
//
// Time observers are fed from the playback time the subclass publishes:
// a periodic observer fires at its interval of playback time, at every
// jump and when playback starts or stops; a boundary observer fires when
// continuous playback crosses one of its times (never for a jump).
class MediaPlayer : public QObject {
    Q_OBJECT

public:
    using Item = std::shared_ptr<const PlaybackTimeline>;
    enum class ItemStatus { none,
                            loading,
                            readyToPlay,
                            failed };
    using SeekCompletion = std::function<void(bool finished)>;
    using TimeObserver = std::function<void(double seconds)>;

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Starts loading `item` paused at 0 (none unloads); pending seeks are
    // superseded.
    virtual void replaceCurrentItem(Item item) = 0;
    const Item& currentItem() const { return item_; }
    ItemStatus itemStatus() const { return status_; }
    // Why the item failed; empty otherwise.
    const std::string& itemError() const { return error_; }

    // Seconds of the timeline; NaN while unknown.
    virtual double currentTime() const = 0;
    // 0 while paused (also at the end), else the playback speed.
    virtual double rate() const = 0;
    // 0 pauses; any other rate plays at that speed.
    virtual void setRate(double rate) = 0;
    virtual void seek(double seconds, SeekCompletion completion) = 0;
    virtual void cancelPendingSeeks() = 0;

    // Where continuous playback stops by itself. The player ends the sound
    // there on its own, however late this thread hears of it, and holds
    // that time until a seek moves the playhead; playback then goes on at
    // the rate it had. Reaching it is published as the playback time, so a
    // boundary observer of that time fires. None plays to the end; a new
    // item starts with none.
    virtual void setStopTime(std::optional<double> seconds) { stopTime_ = seconds; }
    const std::optional<double>& stopTime() const { return stopTime_; }

    int addPeriodicTimeObserver(double interval, TimeObserver observer);
    int addBoundaryTimeObserver(std::vector<double> times, TimeObserver observer);
    void removeTimeObserver(int token);

    // The mpv handle that renders the picture; none for players without one
    // and, without waiting, none while it is still being made
    // (renderHandleOpened follows then).
    virtual mpv_handle* renderHandle() const { return nullptr; }

signals:
    // rate() may read another value.
    void rateChanged();
    // itemStatus() or itemError() changed.
    void itemStatusChanged();
    // The playhead of the current item jumped (a seek reached its time).
    void timeJumped();
    // The render handle, none until now, is there: a renderer attaches now.
    void renderHandleOpened();
    // The render handle is about to go: a renderer frees its context now.
    void renderHandleClosing();

protected:
    // The subclass reports each new playback time; `jumped` for the time a
    // seek landed on.
    void publishTime(double seconds, bool jumped);
    // Periodic observers only, at a start or stop of playback.
    void publishRateChange();
    void setItem(Item item);
    void setItemStatus(ItemStatus status, std::string error = {});

private:
    struct Observer {
        double interval = 0;       // periodic when above 0
        std::vector<double> times; // boundaries
        TimeObserver callback;
        double lastFired = -1;
    };

    Item item_;
    std::optional<double> stopTime_;
    ItemStatus status_ = ItemStatus::none;
    std::string error_;
    std::map<int, Observer> observers_;
    int nextToken_ = 1;
    double lastTime_ = -1;
    double lastRate_ = 0;
};

} // namespace mirvak
