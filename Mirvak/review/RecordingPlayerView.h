#pragma once

#include "Mirvak/review/ReviewPlayer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace mirvak {

// A recording's player on screen: the picture, rendered by mpv in software
// off the GUI thread (see VideoFrameRenderer) and painted into the player's
// own area only, with inline controls over its lower edge — play/pause, a
// position slider, the time, a menu of the review's playback speeds and,
// only with video, full screen. Without video it is a black strip as tall
// as the controls.
//
// The view shares the player with its owner, which keeps playing it: the
// controls act on the player directly (play at its default rate, pause,
// exact seeks, the default rate), as the owner's observers expect of any
// outside change. Setting the same player again leaves it attached;
// another player replaces it. The player is detached (the render context
// freed) before the view goes, and when the player's handle closes first.
class RecordingPlayerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int controlsHeight = 64;

    RecordingPlayerView(ReviewPlayer* player, bool hasVideo, QWidget* parent = nullptr);
    ~RecordingPlayerView() override;

    ReviewPlayer* player() const { return player_; }
    void setPlayer(ReviewPlayer* player);
    bool hasVideo() const { return hasVideo_; }
    void setHasVideo(bool hasVideo);

    // "0:12 / 1:05:00": the position and the duration as the controls show them.
    static std::string timeText(double position, double duration);

    QSize sizeHint() const override;
    // The picture as drawn (black before the first frame).
    QImage grabPicture();
    // The size in pixels of the newest frame the renderer made (empty
    // before the first): until it has caught up with a resize, the picture
    // is an older frame stretched over the new size.
    QSize frameSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void attach();
    void detach();
    void attachSurface();
    void refreshControls();
    void refreshSpeed();
    void togglePlayback();
    void toggleFullScreen();
    void seekToSlider();
    double duration() const;

    QPointer<ReviewPlayer> player_;
    bool hasVideo_ = false;
    QList<QMetaObject::Connection> connections_;

    QWidget* surface_ = nullptr; // the picture
    QWidget* ringLayer_ = nullptr; // over everything, for the focus ring

    QWidget* controls_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* time_ = nullptr;
    QToolButton* speedButton_ = nullptr;
    QToolButton* fullScreenButton_ = nullptr;
    QTimer* ticker_ = nullptr; // runs while the player plays
    std::optional<bool> shownPlaying_; // what the play button shows, once set
    bool scrubbing_ = false;
};

} // namespace mirvak
