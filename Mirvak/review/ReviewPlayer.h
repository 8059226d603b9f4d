#pragma once

#include "Mirvak/catalog/MediaPlayer.h"

#include <QObject>

#include <memory>
#include <mutex>

namespace mirvak {

// The review's player: a media player whose rate reads 0 from the moment
// a pause (or a zero rate) is requested, before the player itself reports
// it, and that holds the default rate every play request uses.
//
// `pauseRequested` is guarded by a mutex, never held while the media player
// is called, so `rate()` may be read from any thread; everything else is
// used on the GUI thread. A new player reads rate 0 until asked to play.
class ReviewPlayer : public QObject {
    Q_OBJECT

public:
    explicit ReviewPlayer(std::unique_ptr<MediaPlayer> media, QObject* parent = nullptr);
    ~ReviewPlayer() override;

    MediaPlayer& media() const { return *media_; }

    // 0 while a pause is requested, else the media player's rate.
    double rate() const;
    // 0 requests a pause; any other rate plays at it.
    void setRate(double rate);
    // Plays at the default rate.
    void play();
    void pause();

    double defaultRate() const { return defaultRate_; }
    void setDefaultRate(double rate);

    double currentTime() const { return media_->currentTime(); }

signals:
    // rate() may read another value.
    void rateChanged();
    void defaultRateChanged();

private:
    std::unique_ptr<MediaPlayer> media_;
    mutable std::mutex lock_;
    bool pauseRequested_ = true;
    double defaultRate_ = 1;
};

} // namespace mirvak
