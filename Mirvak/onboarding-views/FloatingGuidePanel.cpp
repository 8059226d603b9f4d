#include "Mirvak/onboarding-views/FloatingGuidePanel.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/BrowserConnectionGuideView.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/PermissionCompanionView.h"
#include "Mirvak/platform/DesktopWindowStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/MotionPreference.h"
#include "Mirvak/ui/PlaceOnAllDesktops.h"
#include "Mirvak/ui/ScrollPane.h"
#include "MirvakCore/platform/ApplicationIdentity.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <functional>

#include <unistd.h>

namespace mirvak {

// The panel's window: tells the panel when the user moves or closes it.
class GuidePanelWindow : public QWidget {
public:
    explicit GuidePanelWindow(FloatingGuidePanel& panel) : QWidget(nullptr, Qt::Tool), panel_(panel) {
        setObjectName("permissionGuidePanel");
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        panel_.windowMoved();
    }
    void closeEvent(QCloseEvent* event) override {
        // The window is kept for the next show; the guide ends.
        event->ignore();
        panel_.windowClosed();
    }

private:
    FloatingGuidePanel& panel_;
};

namespace {

// Root-window pixels to Qt's device-independent coordinates.
QRectF fromPixels(const FrameRect& frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return {frame.x / ratio, frame.y / ratio, frame.width / ratio, frame.height / ratio};
}

// The window manager may nudge a frame by a pixel.
bool near(const QPoint& a, const QPoint& b) {
    const QPoint delta = a - b;
    return std::abs(delta.x()) <= 2 && std::abs(delta.y()) <= 2;
}

} // namespace

FloatingGuidePanel::FloatingGuidePanel(std::function<RecorderStore*()> store, Theme theme,
                                       std::function<void()> activate)
    : store_(std::move(store)), theme_(theme), activate_(std::move(activate)) {
    if (QGuiApplication::platformName() == "xcb") {
        desktop_ = std::make_unique<DesktopWindowStack>();
    }
    timer_ = new QTimer(this);
    timer_->setInterval(trackingMilliseconds);
    connect(timer_, &QTimer::timeout, this, &FloatingGuidePanel::tick);
    settle_ = new QTimer(this);
    settle_->setInterval(settleMilliseconds);
    connect(settle_, &QTimer::timeout, this, &FloatingGuidePanel::checkPlacement);
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &FloatingGuidePanel::displaysChanged);
        connect(screen, &QScreen::geometryChanged, this, &FloatingGuidePanel::displaysChanged);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        displaysChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &FloatingGuidePanel::displaysChanged);
}

FloatingGuidePanel::~FloatingGuidePanel() { delete window_; }

QWidget* FloatingGuidePanel::window() const { return window_; }

PermissionCompanionView* FloatingGuidePanel::companionView() const { return companionView_; }

void FloatingGuidePanel::ensureWindow() {
    if (window_) {
        return;
    }
    window_ = new GuidePanelWindow(*this);
    move_ = new QVariantAnimation(window_);
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (window_ && move_->state() == QAbstractAnimation::Running) {
            placeFrame(value.toPoint());
        }
    });
    move_->setDuration(moveMilliseconds);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
    move_->setEasingCurve(curve);
    fade_ = new QPropertyAnimation(window_, "windowOpacity", window_);
    fade_->setDuration(fadeMilliseconds);
}

void FloatingGuidePanel::applyChrome() {
    // Guide: a titled utility window. Hand-off: a frameless, translucent
    // card that draws its own rounded background.
    const Qt::WindowFlags flags = handoff_ ? Qt::Tool | Qt::FramelessWindowHint
                                           : Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (window_->windowFlags() != flags) {
        const bool visible = window_->isVisible();
        window_->setWindowFlags(flags);
        window_->setAttribute(Qt::WA_ShowWithoutActivating);
        window_->setAttribute(Qt::WA_TranslucentBackground, handoff_);
        if (visible) {
            showWindow();
        }
    }
    window_->setAutoFillBackground(!handoff_);
}

void FloatingGuidePanel::installContent(Content content) {
    RecorderStore* store = store_ ? store_() : nullptr;
    if (!store) {
        return;
    }
    if (content == Content::permissionCompanion && companionView_ && contentKind_ == content) {
        companionView_->setHandoff(handoff_);
        return;
    }
    if (content == Content::browserConnectionGuide && content_ && contentKind_ == content) {
        return;
    }
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    Theme theme = theme_;
    theme.scheme = paletteScheme(window_->palette());
    if (content == Content::permissionCompanion) {
        companionView_ = new PermissionCompanionView(*store, handoff_, theme, activate_, window_);
        content_ = companionView_;
    } else {
        auto* scroll = ScrollPane().make(window_);
        scroll->setWidget(new BrowserConnectionGuideView(*store, theme, activate_));
        content_ = scroll;
        companionView_ = nullptr;
    }
    contentKind_ = content;
    window_->layout()->addWidget(content_);
}

void FloatingGuidePanel::show(Content content, std::optional<std::string> companion, bool companionAllowsFileManager,
                              std::string title, bool handoff) {
    const bool previousHandoff = handoff_;
    handoff_ = handoff;
    const bool companionChanged = companion != companion_;
    companion_ = std::move(companion);
    allowsFileManager_ = companionAllowsFileManager;
    if (companionChanged) {
        userPositioned_ = false;
    }
    const bool wasActive = active_;
    ensureWindow();
    window_->setWindowTitle(QString::fromStdString(title));
    applyChrome();
    installContent(content);

    if (!wasActive) {
        active_ = true;
        userPositioned_ = false;
        if (!watcher_ && desktop_ && desktop_->connected()) {
            watcher_ = std::make_unique<ActiveWindowWatcher>();
            if (watcher_->descriptor() >= 0) {
                watcherNotifier_ = new QSocketNotifier(watcher_->descriptor(), QSocketNotifier::Read, this);
                connect(watcherNotifier_, &QSocketNotifier::activated, this, [this] {
                    if (watcher_->takeChange()) {
                        activated();
                    }
                });
            }
        }
        if (watcherNotifier_) {
            watcher_->takeChange();
            watcherNotifier_->setEnabled(true);
        }
        timer_->start();
        reposition(false);
    }
    const bool modeChanged = previousHandoff != handoff_;
    if (companionChanged || modeChanged) {
        reposition(wasActive);
        if (wasActive) {
            updateVisibility();
            return;
        }
    } else if (wasActive) {
        updateVisibility();
        return;
    }
    // First appearance: a short fade where a compositor can show it.
    const bool fades = !MotionPreference::reduceMotion() && desktop_ && desktop_->compositing();
    fade_->stop();
    window_->setWindowOpacity(fades ? 0.0 : 1.0);
    updateVisibility();
    if (fades) {
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->start();
    }
}

void FloatingGuidePanel::hide() {
    active_ = false;
    timer_->stop();
    settle_->stop();
    if (watcherNotifier_) {
        watcherNotifier_->setEnabled(false);
    }
    ++animationGeneration_;
    positioning_ = false;
    awaitingPlacement_ = false;
    if (!window_) {
        return;
    }
    move_->stop();
    fade_->stop();
    window_->hide();
    window_->setWindowOpacity(1.0);
    // The content may be running the click that ended the guide.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = nullptr;
    companionView_ = nullptr;
    contentKind_.reset();
}

namespace {

// Keeps the X server's answers for one round of rules.
class AnswerRound {
public:
    template <class... Answers>
    AnswerRound(bool& answering, Answers&... answers) : answering_(answering) {
        answering_ = true;
        clear_ = [&answers...] { (answers.reset(), ...); };
        clear_();
    }
    ~AnswerRound() {
        answering_ = false;
        clear_();
    }
    AnswerRound(const AnswerRound&) = delete;
    AnswerRound& operator=(const AnswerRound&) = delete;

private:
    bool& answering_;
    std::function<void()> clear_;
};

} // namespace

std::optional<DesktopWindowStack::Frontmost> FloatingGuidePanel::frontmost() {
    if (!desktop_) {
        return std::nullopt;
    }
    if (answering_ && frontmostAnswer_) {
        return *frontmostAnswer_;
    }
    std::optional<DesktopWindowStack::Frontmost> front = desktop_->frontmost();
    if (answering_) {
        frontmostAnswer_ = front;
    }
    return front;
}

void FloatingGuidePanel::tick() {
    if (!active_) {
        return;
    }
    const AnswerRound round(answering_, frontmostAnswer_, companionAnswer_);
    if (awaitingPlacement_) {
        checkPlacement();
    } else if (!userPositioned_) {
        // A drag the window manager has carried out but whose move event
        // is still queued is the user's all the same: following the
        // companion now would take the panel back from where it was put.
        windowMoved();
    }
    if (desktop_ && companion_ && !userPositioned_ && !positioning_) {
        const auto front = frontmost();
        if (front && ApplicationIdentity::bundleIDForWindowClass(front->windowClass) == *companion_) {
            reposition(false);
        }
    }
    if (active_) {
        updateVisibility();
    }
}

void FloatingGuidePanel::activated() {
    if (!active_) {
        return;
    }
    const AnswerRound round(answering_, frontmostAnswer_, companionAnswer_);
    if (!userPositioned_) {
        reposition(false);
    }
    updateVisibility();
}

void FloatingGuidePanel::displaysChanged() {
    if (!active_ || !window_) {
        return;
    }
    std::size_t primary = 0;
    const std::vector<PermissionGuideGeometry::Screen> all = screens(&primary);
    const QRectF frame = window_->frameGeometry();
    const auto screen = PermissionGuideGeometry::screenFor(frame, all, primary);
    if (!screen) {
        return;
    }
    setFrame(PermissionGuideGeometry::fitted(frame, all[*screen].available).toRect(), false);
}

std::optional<QRectF> FloatingGuidePanel::companionWindowFrame() {
    if (!desktop_ || !companion_) {
        return std::nullopt;
    }
    if (answering_ && companionAnswer_) {
        return *companionAnswer_;
    }
    const std::optional<FrameRect> frame = desktop_->companionFrame(*companion_);
    const std::optional<QRectF> result = frame ? std::optional<QRectF>(fromPixels(*frame)) : std::nullopt;
    if (answering_) {
        companionAnswer_ = result;
    }
    return result;
}

std::optional<QRectF> FloatingGuidePanel::anchor() {
    if (auto frame = companionWindowFrame()) {
        return frame;
    }
    // Mirvak's own window: the setup window or the main window, never
    // another panel.
    QWidget* chosen = nullptr;
    if (QWindow* focus = QGuiApplication::focusWindow()) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == focus) {
                chosen = widget;
            }
        }
    }
    const auto qualifies = [this](QWidget* widget) {
        return widget && widget != window_ && widget->isVisible() && widget->isWindow() &&
               (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog);
    };
    if (!qualifies(chosen)) {
        chosen = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qualifies(widget)) {
                chosen = widget;
                break;
            }
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    return QRectF(chosen->frameGeometry());
}

std::vector<PermissionGuideGeometry::Screen> FloatingGuidePanel::screens(std::size_t* primary) {
    std::vector<PermissionGuideGeometry::Screen> result;
    *primary = 0;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (qsizetype index = 0; index < all.size(); ++index) {
        result.push_back({QRectF(all[index]->geometry()), QRectF(all[index]->availableGeometry())});
        if (all[index] == QGuiApplication::primaryScreen()) {
            *primary = static_cast<std::size_t>(index);
        }
    }
    return result;
}

void FloatingGuidePanel::reposition(bool animated) {
    if (!window_) {
        return;
    }
    const std::optional<QRectF> place = anchor();
    std::size_t primary = 0;
    const std::vector<PermissionGuideGeometry::Screen> all = screens(&primary);
    const auto screen = PermissionGuideGeometry::screenFor(place, all, primary);
    if (!screen) {
        return;
    }
    const QRectF available = all[*screen].available;
    QRectF frame;
    if (handoff_) {
        frame = PermissionGuideGeometry::handoffFrame(
            place, {PermissionGuideGeometry::handoffWidth, PermissionGuideGeometry::handoffHeight}, available);
    } else {
        // The decoration the window manager adds around the content.
        const QMargins decoration(window_->geometry().left() - window_->frameGeometry().left(),
                                  window_->geometry().top() - window_->frameGeometry().top(),
                                  window_->frameGeometry().right() - window_->geometry().right(),
                                  window_->frameGeometry().bottom() - window_->geometry().bottom());
        const QSizeF size(PermissionGuideGeometry::guideWidth + decoration.left() + decoration.right(),
                          PermissionGuideGeometry::guideHeight + decoration.top() + decoration.bottom());
        frame = PermissionGuideGeometry::guideFrame(place, allowsFileManager_, size, available);
    }
    setFrame(frame.toRect(), animated || window_->isVisible());
}

void FloatingGuidePanel::setFrame(const QRect& frame, bool animated) {
    if (!window_) {
        return;
    }
    const QRect current = placedFrame();
    if (current == frame && target_ == frame) {
        return;
    }
    ++animationGeneration_;
    const std::int64_t generation = animationGeneration_;
    positioning_ = true;
    target_ = frame;
    const QMargins decoration(window_->geometry().left() - current.left(), window_->geometry().top() - current.top(),
                              current.right() - window_->geometry().right(),
                              current.bottom() - window_->geometry().bottom());
    window_->resize(frame.width() - decoration.left() - decoration.right(),
                    frame.height() - decoration.top() - decoration.bottom());
    move_->stop();
    disconnect(move_, &QVariantAnimation::finished, this, nullptr);
    placementAttempts_ = 0;
    if (animated && !MotionPreference::reduceMotion() && window_->isVisible()) {
        move_->setStartValue(current.topLeft());
        move_->setEndValue(frame.topLeft());
        connect(move_, &QVariantAnimation::finished, this, [this, generation, frame] {
            if (animationGeneration_ == generation) {
                placeFrame(frame.topLeft());
                positioning_ = false;
            }
        });
        move_->start();
        return;
    }
    placeFrame(frame.topLeft());
    positioning_ = false;
}

std::optional<QRect> FloatingGuidePanel::serverFrame() {
    if (!desktop_ || !window_ || !window_->isVisible() || !window_->testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    const std::optional<FrameRect> frame = desktop_->mappedFrame(static_cast<std::uint32_t>(window_->winId()));
    if (!frame) {
        return std::nullopt;
    }
    return fromPixels(*frame).toRect();
}

QRect FloatingGuidePanel::placedFrame() {
    if (const std::optional<QRect> frame = serverFrame()) {
        return *frame;
    }
    return window_->frameGeometry();
}

void FloatingGuidePanel::placeFrame(const QPoint& topLeft) {
    // QWidget::move() places the frame by the decoration Qt last knew,
    // which is stale or none around a mapping: the panel then stands a
    // title bar's height off. So the frame the X server has is checked
    // until it lands where the panel was put, and the move made again once
    // the window is framed; until then the moves heard are the window
    // manager's answers, not the user's.
    const std::optional<QRect> frame = serverFrame();
    awaitingPlacement_ = !frame || !near(frame->topLeft(), topLeft);
    if (!awaitingPlacement_) {
        return;
    }
    unframedChecks_ = 0;
    settle_->start();
    window_->move(topLeft);
}

void FloatingGuidePanel::windowMoved() {
    if (!active_ || positioning_ || !window_ || !window_->isVisible() || !target_) {
        return;
    }
    // The window manager reports our own placements later, with moves of
    // its own on the way (where it maps the window, where it puts it
    // before it knows the decoration). They end once the frame lands where
    // the panel was put; only a move after that, away from there, is the
    // user's.
    const QPoint at = placedFrame().topLeft();
    if (near(at, target_->topLeft())) {
        awaitingPlacement_ = false;
        placementAttempts_ = 0;
        return;
    }
    if (awaitingPlacement_) {
        settle_->start();
        return;
    }
    // The user's place is kept from now on, also when the panel is shown
    // again after hiding.
    userPositioned_ = true;
    target_ = QRect(at, target_->size());
}

void FloatingGuidePanel::checkPlacement() {
    // A placement the manager answered elsewhere (made before the window
    // was framed, or a mapping that put the frame where the window
    // belonged) is made again, a few times; where the manager keeps the
    // frame after that is where the panel stands. Before the window is
    // framed there is nothing to answer yet: the next check looks again.
    if (!active_ || !awaitingPlacement_ || !window_ || !target_) {
        settle_->stop();
        return;
    }
    if (positioning_) {
        return;
    }
    const std::optional<QRect> frame = serverFrame();
    if (!frame) {
        // Never framed (no window manager, or the server does not say):
        // the moves heard from now on are taken as they come.
        if (++unframedChecks_ >= maximumUnframedChecks) {
            awaitingPlacement_ = false;
            settle_->stop();
        }
        return;
    }
    if (near(frame->topLeft(), target_->topLeft())) {
        awaitingPlacement_ = false;
        placementAttempts_ = 0;
        settle_->stop();
        return;
    }
    if (placementAttempts_ >= maximumPlacementAttempts) {
        awaitingPlacement_ = false;
        placementAttempts_ = 0;
        target_ = *frame;
        settle_->stop();
        return;
    }
    ++placementAttempts_;
    placeFrame(target_->topLeft());
}

void FloatingGuidePanel::windowClosed() {
    hide();
    if (onClose) {
        onClose();
    }
}

void FloatingGuidePanel::showWindow() {
    if (!window_) {
        return;
    }
    placeOnAllDesktops(*window_);
    // Qt maps the window where it last had it, by its own account of the
    // decoration: that account is brought to the panel's place first.
    if (target_ && !window_->isVisible()) {
        window_->move(target_->topLeft());
    }
    window_->show();
    placeOnAllDesktops(*window_);
    // Mapped where Qt last had it: the frame goes where it belongs once
    // the manager has framed it (for a panel the user placed: where the
    // user left it).
    if (target_ && !positioning_) {
        placementAttempts_ = 0;
        placeFrame(target_->topLeft());
    }
}

void FloatingGuidePanel::updateVisibility() {
    if (!window_) {
        return;
    }
    if (!active_) {
        window_->hide();
        return;
    }
    bool shows = true;
    if (desktop_ && desktop_->connected()) {
        const auto front = frontmost();
        if (!front) {
            // No window in front is what the desktop reports between one
            // window losing the focus and the next taking it: a click on
            // the panel itself passes through it. Hidden then, the panel
            // would vanish under the pointer, with the click, and never
            // take the focus that would show it again; so nothing in front
            // leaves it as it is.
            shows = window_->isVisible();
        } else if (front->processID == ::getpid()) {
            shows = true;
        } else if (companion_ && ApplicationIdentity::bundleIDForWindowClass(front->windowClass) == *companion_) {
            shows = companionWindowFrame().has_value();
        } else {
            shows = allowsFileManager_ && DesktopWindowStack::isFileManagerClass(front->windowClass);
        }
    }
    // A modal dialog of Mirvak asks for the user's answer first.
    if (QApplication::activeModalWidget() != nullptr) {
        shows = false;
    }
    if (shows && !window_->isVisible()) {
        showWindow();
    } else if (!shows && window_->isVisible()) {
        window_->hide();
    }
}

} // namespace mirvak
