/*
 * Turns recorder facts into a tray picture and a description. A change signal queues one
 * observation, which reads the facts, derives the status and, if that differs, rebuilds the
 * picture and emits statusChanged. While recording, a timer steps through frames drawn in advance;
 * with reduced motion a still picture is used instead. The status, tint and motion setting
 * together decide the picture, and refreshImage is where they meet.
 */
#include "Mirvak/recording/indicator/RecordingTrayIcon.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/detection/PossibleCallSource.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace mirvak {

namespace {

// The pixel sizes the tray is offered: its usual size and twice that for
// scaled screens.
constexpr int pictureSides[] = {18, 36};

// The y values of the left shape's path with room for no dot.
constexpr double shapeYs[12] = {3.6, 2.7, 2.5, 2.15, 7.65, 10.35, 8.35, 9.65, 15.3, 14.4, 15.85, 15.5};

// A triangle with rounded corners pointing left, moved right by dx. The y values are indexed by
// role, not in path order. While recording, its lowest control point goes from 15.85 to 0.82 ×
// 15.85 + 0.2 = 13.197, clear of the dot that starts at 14.5.
QPainterPath shape(double dx, bool recording) {
    double y[12];
    for (int index = 0; index < 12; ++index) {
        // While recording the shapes shrink upwards to leave the dot room.
        y[index] = recording ? 0.82 * shapeYs[index] + 0.2 : shapeYs[index];
    }
    QPainterPath path;
    path.moveTo(8.0 + dx, y[0]);
    path.cubicTo(8.0 + dx, y[2], 7.35 + dx, y[3], 6.4 + dx, y[1]);
    path.lineTo(1.35 + dx, y[4]);
    path.cubicTo(0.25 + dx, y[6], 0.25 + dx, y[7], 1.35 + dx, y[5]);
    path.lineTo(6.4 + dx, y[8]);
    path.cubicTo(7.35 + dx, y[10], 8.0 + dx, y[11], 8.0 + dx, y[9]);
    path.closeSubpath();
    return path;
}

} // namespace

RecordingTrayIcon::RecordingTrayIcon(bool reduceMotion, QColor tint, QObject* parent)
    : QObject(parent), reduceMotion_(reduceMotion), tint_(std::move(tint)) {
    // Coarse: the system may move a tick by a few milliseconds to wake less.
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.setInterval(frameInterval);
    connect(&timer_, &QTimer::timeout, this, &RecordingTrayIcon::advanceFrame);
    // Frames come before the refresh, which takes the first of them when the status is recording.
    drawFrames();
    refreshImage();
}

void RecordingTrayIcon::attach(RecorderStore& store, PossibleCallSource* calls) {
    // The store is watched through a QPointer, so reading after its destruction yields no facts.
    // The calls pointer is not watched and must stay valid as long as the reader may run.
    QPointer<RecorderStore> recorder(&store);
    read_ = [recorder, calls]() -> std::optional<RecordingTrayFacts> {
        if (!recorder) {
            return std::nullopt;
        }
        return facts(*recorder, calls);
    };
    connect(&store, &RecorderStore::changed, this, &RecordingTrayIcon::scheduleObservation);
    connect(&store.recordingIndicator(), &RecordingIndicator::changed, this,
            &RecordingTrayIcon::scheduleObservation);
    // Detection is connected only if the store has it at this moment.
    if (DetectionCoordinator* detection = store.detection()) {
        connect(detection, &DetectionCoordinator::changed, this, &RecordingTrayIcon::scheduleObservation);
    }
    // Takes in the present state without waiting for a first signal.
    observe();
}

void RecordingTrayIcon::follow(std::function<std::optional<RecordingTrayFacts>()> read) {
    // No signal is connected here, so after this first reading a change shows only when another
    // observation is run.
    read_ = std::move(read);
    observe();
}

void RecordingTrayIcon::scheduleObservation() {
    // Several signals in a row lead to one reading: the first queues it, the others return here.
    // Queuing also lets the sender finish its update before the facts are read.
    if (observationScheduled_) {
        return;
    }
    observationScheduled_ = true;
    QMetaObject::invokeMethod(this, &RecordingTrayIcon::observe, Qt::QueuedConnection);
}

void RecordingTrayIcon::observe() {
    // Cleared before reading, so a change signalled during the reading queues another pass.
    observationScheduled_ = false;
    const std::optional<RecordingTrayFacts> now = read_ ? read_() : std::nullopt;
    if (!now) {
        // Without facts the last status and picture stay.
        return;
    }
    const RecordingTrayStatus derived = now->derivedStatus();
    // An unchanged status must not reach refreshImage, which would set the running animation back
    // to its first frame.
    if (derived == status_) {
        return;
    }
    // Stored first because refreshImage reads it; imageChanged therefore goes out before
    // statusChanged.
    status_ = derived;
    refreshImage();
    emit statusChanged();
}

RecordingTrayFacts RecordingTrayIcon::facts(const RecorderStore& store, const PossibleCallSource* calls) {
    RecordingTrayFacts facts;
    facts.paused = store.isPaused();
    facts.recording = store.isRecording();
    facts.workerRunning = store.process() != nullptr;
    facts.phase = store.phase();
    facts.stopRequested = store.requestedStop();
    facts.workerError = store.workerError().has_value();
    // Without a current notice, announced stays unset.
    if (const auto& notice = store.recordingIndicator().currentNotice()) {
        facts.announced = notice->status;
    }
    facts.possibleCalls = store.detection() && calls && !calls->possibleCalls().empty();
    return facts;
}

void RecordingTrayIcon::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) {
        return;
    }
    reduceMotion_ = reduce;
    refreshImage();
}

void RecordingTrayIcon::setTint(const QColor& tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = tint;
    // The tint is drawn into the frames, so they are redrawn before one is picked.
    drawFrames();
    refreshImage();
}

void RecordingTrayIcon::drawFrames() {
    frames_.clear();
    frames_.reserve(frameCount);
    for (int index = 0; index < frameCount; ++index) {
        // Phases run from 0 up to, but not including, 1: phase 1 looks like phase 0 and would show
        // the same picture twice at the wrap. The cast keeps the division from being an integer
        // one.
        frames_.push_back(glyphIcon(true, static_cast<double>(index) / frameCount, false));
    }
}

void RecordingTrayIcon::refreshImage() {
    // Stopping and rewinding come first on every path, so leaving the recording status ends the
    // ticks and coming back starts at the first frame.
    timer_.stop();
    frameIndex_ = 0;
    if (status_ != RecordingTrayStatus::recording) {
        image_ = image(status_);
        // The plain name goes with idle, with a status that has no symbol name and with a symbol
        // whose 18-px picture is null; otherwise the status title is the description.
        const bool drawn = status_ == RecordingTrayStatus::idle || symbolName(status_).empty() || SymbolIcon::tinted(symbolName(status_), 18, 1.0, tint_).isNull();
        description_ = drawn ? "Mirvak" : std::string(title(status_));
    } else if (reduceMotion_) {
        image_ = glyphIcon(true, 0, true);
        description_ = std::string(title(status_));
    } else {
        image_ = frames_.front();
        description_ = std::string(title(status_));
        timer_.start();
    }
    emit imageChanged();
}

void RecordingTrayIcon::advanceFrame() {
    // A call while the timer is stopped must not put a recording frame over another picture.
    if (!timer_.isActive()) {
        return;
    }
    frameIndex_ = (frameIndex_ + 1) % frameCount;
    image_ = frames_[static_cast<std::size_t>(frameIndex_)];
    emit imageChanged();
}

QIcon RecordingTrayIcon::image(RecordingTrayStatus status) const {
    const std::string_view symbol = symbolName(status);
    if (!symbol.empty()) {
        QIcon icon;
        for (int side : pictureSides) {
            const QPixmap pixmap = SymbolIcon::tinted(symbol, side, 1.0, tint_);
            if (pixmap.isNull()) {
                // One missing size drops the symbol altogether, so an icon does not mix symbol and
                // glyph between scales.
                return glyphIcon(false, 0, true);
            }
            icon.addPixmap(pixmap);
        }
        return icon;
    }
    return glyphIcon(false, 0, true);
}

QIcon RecordingTrayIcon::glyphIcon(bool recording, double phase, bool still) const {
    QIcon icon;
    for (int side : pictureSides) {
        icon.addPixmap(QPixmap::fromImage(glyph(side, tint_, recording, phase, still)));
    }
    return icon;
}

QImage RecordingTrayIcon::glyph(int side, const QColor& color, bool recording, double phase, bool still) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawGlyph(painter, side, color, recording, phase, still);
    return picture;
}

void RecordingTrayIcon::drawGlyph(QPainter& painter, double side, const QColor& color, bool recording,
                                     double phase, bool still) {
    const bool animated = recording && !still;
    constexpr double twoPi = 2 * std::numbers::pi;
    // Opacity swings between 0.44 and 1, the left shape a quarter cycle behind the right: phase 0
    // gives 0.72 and 1, phase 0.25 gives 1 and 0.72, phase 0.5 gives 0.72 and 0.44.
    const double left = animated ? 0.72 + 0.28 * std::cos(twoPi * (phase - 0.25)) : 1.0;
    const double right = animated ? 0.72 + 0.28 * std::cos(twoPi * phase) : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here coordinates are in canvas units, so one set of numbers serves every size.
    painter.scale(side / canvasSide, side / canvasSide);
    painter.setPen(Qt::NoPen);
    QColor fill = color;
    // Multiplied by the tint's own alpha, so a translucent tint stays so: 0.5 at 0.72 gives 0.36.
    fill.setAlphaF(static_cast<float>(left * color.alphaF()));
    painter.fillPath(shape(0, recording), fill);
    fill.setAlphaF(static_cast<float>(right * color.alphaF()));
    painter.fillPath(shape(8.5, recording), fill);
    if (recording) {
        // The dot takes the unfaded tint and stays steady while the shapes pulse.
        painter.setBrush(color);
        painter.drawEllipse(QRectF(7.75, 14.5, 2.5, 2.5));
    }
    painter.restore();
}

} // namespace mirvak
