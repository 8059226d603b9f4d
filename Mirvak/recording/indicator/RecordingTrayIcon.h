#pragma once

#include "Mirvak/recording/indicator/RecordingTrayStatus.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace mirvak {

class PossibleCallSource;
class RecorderStore;

// The tray icon's status and picture. The status follows the recorder
// (RecordingTrayFacts::derivedStatus); the picture is the drawn glyph
// (two rounded triangles, with a dot while recording), or the status's
// symbol. While recording, and unless motion is reduced, 24 frames pulse
// the two shapes a quarter cycle apart, one frame every 83 ms (a 2 s
// cycle). The tray has no template tint, so every picture is drawn in the
// text colour of the desktop's scheme (`tint`).
//
// Threading: GUI thread only. The frames are drawn once, at 18 and 36
// pixels, when the icon is made and when the tint changes; a tick only
// swaps the icon shown. Every refresh stops the animation first, so a
// tick that arrives after a status change finds no timer and does nothing.
class RecordingTrayIcon : public QObject {
    Q_OBJECT

public:
    static constexpr int frameCount = 24;
    static constexpr std::chrono::milliseconds frameInterval{83};
    // The glyph's canvas, in points.
    static constexpr double canvasSide = 18;

    explicit RecordingTrayIcon(bool reduceMotion = false, QColor tint = Qt::black, QObject* parent = nullptr);

    // Follows `store` from now on (each change of the recorder, its
    // indicator or its detection leads to one re-evaluation on the event
    // loop) and evaluates at once. `calls` tells of suggested calls; none
    // means never.
    void attach(RecorderStore& store, PossibleCallSource* calls = nullptr);
    // Takes the status from `read` from now on (attach reads the
    // recorder; a test scripts it). `read` answers none once there is
    // nothing to follow: the status then stays.
    void follow(std::function<std::optional<RecordingTrayFacts>()> read);
    // One evaluation now (what a change schedules).
    void observe();

    RecordingTrayStatus status() const { return status_; }
    const QIcon& image() const { return image_; }
    // What the picture shows, for screen readers: the status title, or
    // "Mirvak" for the glyph without recording.
    const std::string& imageDescription() const { return description_; }
    int frameIndex() const { return frameIndex_; }
    bool isAnimating() const { return timer_.isActive(); }
    const std::vector<QIcon>& recordingFrames() const { return frames_; }

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    const QColor& tint() const { return tint_; }
    // Draws the frames and the still pictures again in the new colour.
    void setTint(const QColor& tint);

    // The timer's tick: the next frame while the animation runs.
    void advanceFrame();

    static RecordingTrayFacts facts(const RecorderStore& store, const PossibleCallSource* calls);
    // The still picture of a status; the glyph where the desktop's icon
    // theme lacks the symbol.
    QIcon image(RecordingTrayStatus status) const;
    // Draws the glyph on the 18-point canvas (origin top-left, y down)
    // scaled to the painter's `side` pixels: each shape's opacity pulses
    // between 0.44 and 1 when recording and not still, else 1.
    static void drawGlyph(QPainter& painter, double side, const QColor& color, bool recording, double phase,
                          bool still);
    // The glyph alone on a transparent picture of `side` pixels.
    static QImage glyph(int side, const QColor& color, bool recording, double phase, bool still);

signals:
    // The status (and so the title) changed.
    void statusChanged();
    // The picture changed: a frame, a status or the tint.
    void imageChanged();

private:
    void drawFrames();
    void refreshImage();
    void scheduleObservation();
    QIcon glyphIcon(bool recording, double phase, bool still) const;

    RecordingTrayStatus status_ = RecordingTrayStatus::idle;
    QIcon image_;
    std::string description_;
    std::function<std::optional<RecordingTrayFacts>()> read_;
    QTimer timer_;
    int frameIndex_ = 0;
    bool reduceMotion_ = false;
    QColor tint_;
    std::vector<QIcon> frames_;
    bool observationScheduled_ = false;
};

} // namespace mirvak
