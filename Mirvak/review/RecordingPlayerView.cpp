#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/VideoFrameRenderer.h"

#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/ui/FocusRing.h"
#include "MirvakCore/search/PlaybackSpeed.h"

#include <mpv/client.h>

#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <memory>

namespace mirvak {

namespace {

// The slider counts milliseconds.
constexpr double sliderScale = 1000;
// A paused player this close to its end starts again from the beginning.
constexpr double endTolerance = 0.05;

enum class Glyph { play,
                   pause,
                   fullScreen };

// The controls' glyphs, drawn here so that they look the same on every
// desktop, icon theme or none.
QIcon glyph(Glyph kind) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    switch (kind) {
    case Glyph::play: {
        QPainterPath path;
        path.moveTo(14, 9);
        path.lineTo(39, 24);
        path.lineTo(14, 39);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case Glyph::pause:
        painter.drawRoundedRect(QRectF(12, 9, 8, 30), 2, 2);
        painter.drawRoundedRect(QRectF(28, 9, 8, 30), 2, 2);
        break;
    case Glyph::fullScreen: {
        QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(8, 18), QPointF(8, 8), QPointF(18, 8)}));
        painter.drawPolyline(QPolygonF({QPointF(30, 8), QPointF(40, 8), QPointF(40, 18)}));
        painter.drawPolyline(QPolygonF({QPointF(40, 30), QPointF(40, 40), QPointF(30, 40)}));
        painter.drawPolyline(QPolygonF({QPointF(18, 40), QPointF(8, 40), QPointF(8, 30)}));
        break;
    }
    }
    return QIcon(pixmap);
}

QToolButton* controlButton(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::TabFocus);
    // The bar's style sheet draws the buttons without the style's focus.
    // The bar lies dimmed over the picture, which may be light or dark and
    // is neither of the window's colours: the ring is drawn as the bar's
    // own text is, in white, which reads on the bar over any picture.
    FocusRing::install(button, 6, nullptr, [](const QWidget&) -> std::optional<QColor> { return QColor(Qt::white); });
    return button;
}

// A click on the position slider's groove jumps there, as on every media
// player, instead of stepping a page towards it.
class JumpingSliderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The picture: the newest image of a renderer that draws the frames of one
// mpv handle at a time off the GUI thread. Each new frame repaints this
// widget alone (it is opaque), so the rest of the window stays still.
class VideoSurface : public QWidget {
public:
    explicit VideoSurface(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    ~VideoSurface() override { renderer_.reset(); }

    bool drawsPicture = false;

    void setHandle(mpv_handle* handle) {
        if (handle == handle_) {
            return;
        }
        renderer_.reset();
        handle_ = handle;
        if (handle_ == nullptr) {
            update();
            return;
        }
        QPointer<VideoSurface> surface(this);
        renderer_ = std::make_unique<VideoFrameRenderer>(
            handle_,
            [this, surface] {
                // On the renderer's thread: one repaint asked for at a time.
                if (!repaintAsked_.exchange(true)) {
                    QMetaObject::invokeMethod(
                        this,
                        [surface] {
                            if (surface) {
                                surface->repaintAsked_ = false;
                                surface->update();
                            }
                        },
                        Qt::QueuedConnection);
                }
            },
            [this, surface, handle] {
                // On the renderer's thread, once the picture has somewhere to
                // go: an item loaded before then has its video turned off;
                // select it again, from here, as the handle is this thread's.
                QMetaObject::invokeMethod(
                    this,
                    [surface, handle] {
                        if (surface && surface->handle_ == handle) {
                            const char* select[] = {"set", "vid", "1", nullptr};
                            mpv_command_async(handle, 0, select);
                        }
                    },
                    Qt::QueuedConnection);
            });
        renderer_->setSize(pixelSize());
        update();
    }

    QSize frameSize() const { return renderer_ && drawsPicture ? renderer_->frame().size() : QSize(); }

    // The picture as painted, at the widget's size in pixels.
    QImage picture() const {
        QImage image(pixelSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(&image);
        draw(painter);
        return image;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        draw(painter);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (renderer_) {
            renderer_->setSize(pixelSize());
        }
    }

private:
    QSize pixelSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

    void draw(QPainter& painter) const {
        const QImage frame = renderer_ && drawsPicture ? renderer_->frame() : QImage();
        if (frame.isNull()) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        // Until the renderer has caught up with a resize, the last frame
        // is stretched over the new size.
        painter.drawImage(QRectF(rect()), frame);
    }

    mpv_handle* handle_ = nullptr;
    std::unique_ptr<VideoFrameRenderer> renderer_;
    std::atomic<bool> repaintAsked_{false};
};

// Over the picture and the bar: the player's ring in white with a black
// ring inside it. The picture is neither of the window's colours and may
// be any colour at all (black before its first frame and wherever the
// recording had none), so the highlight cannot be the ring here: a dark
// highlight vanishes on a dark picture, a light one on a light picture.
// Every colour reads at 3 : 1 or more against white or against black
// (at least 4.5 : 1 against one of them), so one of the two rings shows
// all round over any picture, in either scheme; white is also the colour
// of the bar's glyphs and of its buttons' rings.
class FocusRingLayer : public QWidget {
public:
    explicit FocusRingLayer(QWidget* player) : QWidget(player), player_(player) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FocusRing::shows(*player_)) {
            return;
        }
        QPainter painter(this);
        QPalette overPicture = player_->palette();
        overPicture.setColor(QPalette::Active, QPalette::Highlight, Qt::white);
        FocusRing::paint(painter, overPicture, QRectF(rect()), 6);
        FocusRing::paintOnFill(painter, Qt::black, QRectF(rect()), 6);
    }

private:
    QWidget* player_;
};

} // namespace

void RecordingPlayerView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (ringLayer_) {
        ringLayer_->update();
    }
}

void RecordingPlayerView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (ringLayer_) {
        ringLayer_->update();
    }
}

std::string RecordingPlayerView::timeText(double position, double duration) {
    return playbackTimestamp(position, false) + " / " + playbackTimestamp(duration, false);
}

RecordingPlayerView::RecordingPlayerView(ReviewPlayer* player, bool hasVideo, QWidget* parent)
    : QWidget(parent), hasVideo_(hasVideo) {
    setObjectName("recordingPlayerView");
    setAccessibleName("Player");
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(controlsHeight);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    surface_ = new VideoSurface(this);

    controls_ = new QWidget(this);
    controls_->setObjectName("playerControls");
    controls_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);

    playButton_ = controlButton(controls_, "playerPlayPause", "Play");
    playButton_->setIcon(glyph(Glyph::play));
    connect(playButton_, &QToolButton::clicked, this, &RecordingPlayerView::togglePlayback);
    row->addWidget(playButton_);

    slider_ = new QSlider(Qt::Horizontal, controls_);
    slider_->setObjectName("playerPosition");
    slider_->setAccessibleName("Position");
    slider_->setRange(0, 0);
    slider_->setFocusPolicy(Qt::TabFocus);
    auto* sliderStyle = new JumpingSliderStyle();
    sliderStyle->setParent(slider_);
    slider_->setStyle(sliderStyle);
    connect(slider_, &QSlider::sliderPressed, this, [this] { scrubbing_ = true; });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        scrubbing_ = false;
        seekToSlider();
    });
    connect(slider_, &QSlider::sliderMoved, this, [this] { seekToSlider(); });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) {
            QTimer::singleShot(0, this, [this] { seekToSlider(); });
        }
    });
    row->addWidget(slider_, 1);

    time_ = new QLabel(controls_);
    time_->setObjectName("playerTime");
    row->addWidget(time_);

    speedButton_ = controlButton(controls_, "playerSpeed", "Playback speed");
    speedButton_->setPopupMode(QToolButton::InstantPopup);
    speedButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(speedButton_);
    auto* group = new QActionGroup(menu);
    for (float step : PlaybackSpeed::steps) {
        QAction* action = menu->addAction(QString::fromStdString(PlaybackSpeed::label(step)));
        action->setCheckable(true);
        action->setData(step);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, step] {
            if (!player_) {
                return;
            }
            player_->setDefaultRate(step);
            if (player_->rate() != 0) {
                player_->setRate(step);
            }
        });
    }
    speedButton_->setMenu(menu);
    row->addWidget(speedButton_);

    fullScreenButton_ = controlButton(controls_, "playerFullScreen", "Full Screen");
    fullScreenButton_->setIcon(glyph(Glyph::fullScreen));
    connect(fullScreenButton_, &QToolButton::clicked, this, &RecordingPlayerView::toggleFullScreen);
    row->addWidget(fullScreenButton_);

    // The position moves by itself only while the player plays: the
    // ticker runs then and is stopped otherwise, so a paused review is not
    // redrawn (nor its names told again) five times a second. A seek that
    // lands while paused reports itself (timeJumped).
    ticker_ = new QTimer(this);
    ticker_->setObjectName("playerTicker");
    ticker_->setInterval(200);
    connect(ticker_, &QTimer::timeout, this, &RecordingPlayerView::refreshControls);

    setHasVideo(hasVideo);
    setPlayer(player);
}

RecordingPlayerView::~RecordingPlayerView() {
    detach();
}

QSize RecordingPlayerView::sizeHint() const {
    return hasVideo_ ? QSize(640, 360) : QSize(640, controlsHeight);
}

void RecordingPlayerView::setHasVideo(bool hasVideo) {
    hasVideo_ = hasVideo;
    // Over a picture the bar lets it show through; alone it is the black
    // strip itself.
    controls_->setStyleSheet(QString("#playerControls { background: rgba(0, 0, 0, %1); }"
                                     "QToolButton { color: white; border: none; padding: 4px; }"
                                     "QToolButton:hover { background: rgba(255, 255, 255, 40); border-radius: 6px; }"
                                     "QLabel { color: white; }")
                                 .arg(hasVideo ? 150 : 255));
    fullScreenButton_->setVisible(hasVideo);
    if (hasVideo) {
        setMinimumHeight(controlsHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(controlsHeight);
    }
    if (player_) {
        attachSurface();
    }
    updateGeometry();
    update();
}

void RecordingPlayerView::setPlayer(ReviewPlayer* player) {
    if (player == player_) {
        return;
    }
    detach();
    player_ = player;
    attach();
    refreshControls();
    refreshSpeed();
}

void RecordingPlayerView::attach() {
    if (!player_) {
        return;
    }
    connections_.append(connect(player_, &ReviewPlayer::rateChanged, this, &RecordingPlayerView::refreshControls));
    connections_.append(connect(player_, &ReviewPlayer::defaultRateChanged, this, &RecordingPlayerView::refreshSpeed));
    connections_.append(connect(&player_->media(), &MediaPlayer::itemStatusChanged, this,
                                &RecordingPlayerView::refreshControls));
    connections_.append(
        connect(&player_->media(), &MediaPlayer::timeJumped, this, &RecordingPlayerView::refreshControls));
    // The handle may close before the view: free the context while it is
    // still there.
    connections_.append(connect(&player_->media(), &MediaPlayer::renderHandleClosing, this,
                                &RecordingPlayerView::detach, Qt::DirectConnection));
    // A player still starting has no handle yet: the picture attaches
    // once it has.
    connections_.append(connect(&player_->media(), &MediaPlayer::renderHandleOpened, this,
                                &RecordingPlayerView::attachSurface));
    attachSurface();
    update();
}

void RecordingPlayerView::attachSurface() {
    auto* surface = static_cast<VideoSurface*>(surface_);
    surface->drawsPicture = hasVideo_;
    surface->setHandle(player_ ? player_->media().renderHandle() : nullptr);
}

void RecordingPlayerView::detach() {
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    static_cast<VideoSurface*>(surface_)->setHandle(nullptr);
}

QImage RecordingPlayerView::grabPicture() {
    return static_cast<VideoSurface*>(surface_)->picture();
}

QSize RecordingPlayerView::frameSize() const { return static_cast<const VideoSurface*>(surface_)->frameSize(); }

void RecordingPlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    surface_->setGeometry(rect());
    controls_->setGeometry(0, height() - controlsHeight, width(), controlsHeight);
    controls_->raise();
    // Its keys (Space, the arrows) act on the whole player, and the picture
    // and the bar cover it: the ring is drawn over both.
    if (!ringLayer_) {
        ringLayer_ = new FocusRingLayer(this);
        ringLayer_->show();
    }
    ringLayer_->setGeometry(rect());
    ringLayer_->raise();
}

void RecordingPlayerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        toggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        togglePlayback();
        return;
    }
    QWidget::keyPressEvent(event);
}

double RecordingPlayerView::duration() const {
    if (!player_ || !player_->media().currentItem()) {
        return 0;
    }
    return player_->media().currentItem()->duration;
}

void RecordingPlayerView::refreshControls() {
    const bool playing = player_ && player_->rate() != 0;
    if (playing != ticker_->isActive()) {
        playing ? ticker_->start() : ticker_->stop();
    }
    // Each property is set only when it changes: an icon set again repaints
    // the button, a name set again is told to a screen reader again.
    if (!shownPlaying_ || *shownPlaying_ != playing) {
        shownPlaying_ = playing;
        playButton_->setIcon(glyph(playing ? Glyph::pause : Glyph::play));
        playButton_->setAccessibleName(playing ? "Pause" : "Play");
        playButton_->setToolTip(playing ? "Pause" : "Play");
    }
    const bool ready = player_ && player_->media().itemStatus() == MediaPlayer::ItemStatus::readyToPlay;
    playButton_->setEnabled(ready);
    slider_->setEnabled(ready);
    const double total = duration();
    double position = player_ ? player_->currentTime() : 0;
    if (!std::isfinite(position)) {
        position = 0;
    }
    slider_->setRange(0, static_cast<int>(std::lround(total * sliderScale)));
    if (!scrubbing_) {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(static_cast<int>(std::lround(position * sliderScale)));
    }
    const QString time = QString::fromStdString(timeText(position, total));
    if (time_->text() != time) {
        time_->setText(time);
    }
}

void RecordingPlayerView::refreshSpeed() {
    const float rate = player_ ? static_cast<float>(player_->defaultRate()) : PlaybackSpeed::normal;
    speedButton_->setText(QString::fromStdString(PlaybackSpeed::label(rate)));
    for (QAction* action : speedButton_->menu()->actions()) {
        action->setChecked(action->data().toFloat() == PlaybackSpeed::nearest(rate));
    }
}

void RecordingPlayerView::togglePlayback() {
    if (!player_ || player_->media().itemStatus() != MediaPlayer::ItemStatus::readyToPlay) {
        return;
    }
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    const double time = player_->currentTime();
    if (duration() > 0 && std::isfinite(time) && time >= duration() - endTolerance) {
        player_->media().seek(0, {});
    }
    player_->play();
}

void RecordingPlayerView::toggleFullScreen() {
    if (isFullScreen()) {
        setWindowFlag(Qt::Window, false);
        showNormal();
    } else if (hasVideo_) {
        setWindowFlag(Qt::Window, true);
        showFullScreen();
    }
    setFocus();
}

void RecordingPlayerView::seekToSlider() {
    if (!player_ || !player_->media().currentItem()) {
        return;
    }
    player_->media().seek(slider_->value() / sliderScale, {});
    const QString time = QString::fromStdString(timeText(slider_->value() / sliderScale, duration()));
    if (time_->text() != time) {
        time_->setText(time);
    }
}

} // namespace mirvak
