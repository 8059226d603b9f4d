/*
 * Shows a small floating status window that stays above others, never takes the keyboard focus and
 * fades out when dismissed. display puts up a notice and places the panel at the start of a
 * presentation; dismiss starts the fade or ends it at once, and finishDismissal brings every
 * ending back to the same hidden state. Showing, dismissing and finishing each raise a revision
 * number, by which the timer and the animation tell whether the fade they belong to is still the
 * current one. While presented, the panel follows screen changes to stay in view, and on X11 it
 * asks the window manager for its floating states at each show.
 */
#include "Mirvak/recording/indicator/RecordingIndicatorPanel.h"

#include "Mirvak/platform/WindowCapture.h"
#include "Mirvak/recording/indicator/RecordingIndicatorView.h"
#include "Mirvak/ui/ClampedPanelFrame.h"
#include "Mirvak/ui/PlaceOnAllDesktops.h"
#include "Mirvak/ui/X11Atom.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVariantAnimation>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace mirvak {

namespace {

// A compositing manager owns the _NET_WM_CM_S<n> selection of its screen.
bool composited(xcb_connection_t* connection) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(0);
    // Without this atom there is no selection to ask about, so the answer is no compositing.
    const xcb_atom_t selection = internX11Atom(connection, name.c_str());
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    // xcb allocates replies with malloc, so the caller releases them with free, which also accepts
    // the null of a failed request.
    std::free(reply);
    return owned;
}

QRect frameOf(const CapturableWindow& window) { return {window.x, window.y, window.width, window.height}; }

} // namespace

RecordingIndicatorPanel::RecordingIndicatorPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("recordingIndicatorPanel");
    setWindowTitle("Mirvak recording status");
    // Together with the window flag and the X11 attribute below, this lets the panel appear and be
    // clicked while the keyboard stays with the application in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(panelSize);
    view_ = new RecordingIndicatorView(this);
    view_->setGeometry(rect());

    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    // Ends the fade if the animation has not done so by the deadline. Whichever of the two comes
    // first raises the revision in finishDismissal, so the other finds a mismatch and does
    // nothing. If a fade starts at revision 2 and display then moves on to 3, a late timeout for 2
    // is ignored too.
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (revision_ == dismissalRevision_) {
            finishDismissal();
        }
    });
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(static_cast<int>(fadeDuration.count()));
    fade_->setEasingCurve(QEasingCurve::InQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The animation can report values while no fade is under way; without a starting frame
        // there is nothing to move from.
        if (!dismissalFrame_) {
            return;
        }
        const double progress = value.toDouble();
        setWindowOpacity(1.0 - progress);
        // The position is worked out from the starting frame each time and not from the last step,
        // so rounding does not add up. At a progress of 0.25 the window is at 0.75 opacity and a
        // quarter of the lift from its start.
        move(dismissalFrame_->topLeft() - QPoint(0, static_cast<int>(std::lround(fadeLift * progress))));
    });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (revision_ == dismissalRevision_) {
            finishDismissal();
        }
    });
}

// Disconnects while the members that the screen handlers use still exist.
RecordingIndicatorPanel::~RecordingIndicatorPanel() { followScreens(false); }

void RecordingIndicatorPanel::setTheme(const Theme& theme) { view_->setTheme(theme); }

void RecordingIndicatorPanel::display(const std::optional<RecordingIndicatorNotice>& notice) {
    if (!notice) {
        dismiss(true);
        return;
    }
    deadline_.stop();
    // Makes a pending timeout or the end of a running fade count as out of date, so neither can
    // hide the notice shown here.
    ++revision_;
    if (dismissalFrame_) {
        // Back at once where the fade started, at full opacity.
        fade_->stop();
        move(dismissalFrame_->topLeft());
        dismissalFrame_.reset();
    }
    setWindowOpacity(1.0);
    view_->setNotice(*notice);
    setWindowTitle(QString::fromStdString("Mirvak \u2014 " + std::string(title(notice->status))));
    // Placing happens once per presentation. Further notices, also one that arrives during a fade,
    // leave the panel where it is, including where the user dragged it.
    if (!presented_) {
        presented_ = true;
        followScreens(true);
        place();
    }
    if (!isVisible()) {
        show();
    }
    raise();
}

void RecordingIndicatorPanel::dismiss(bool animated) {
    // A second request must not restart the fade: it would record the half-lifted position as the
    // starting frame. It returns before the revision is raised, so the running fade still matches
    // its own.
    if (animated && dismissalFrame_) {
        return; // already fading
    }
    const std::uint64_t revision = ++revision_;
    if (animated && presented_ && isVisible() && !reduceMotion()) {
        // The frame and revision are stored before the animation starts, because its handlers read
        // both. The frame is also where display or finishDismissal puts the panel back.
        dismissalFrame_ = geometry();
        dismissalRevision_ = revision;
        deadline_.start(fadeDeadline);
        fade_->stop();
        fade_->start();
        return;
    }
    finishDismissal();
}

void RecordingIndicatorPanel::finishDismissal() {
    ++revision_;
    deadline_.stop();
    fade_->stop();
    presented_ = false;
    // Hidden first, so that moving back and returning to full opacity are not seen as a flash of
    // the old notice.
    hide();
    if (dismissalFrame_) {
        move(dismissalFrame_->topLeft());
    }
    dismissalFrame_.reset();
    setWindowOpacity(1.0);
    followScreens(false);
}

// Answers nothing when no target is set or the window has no area, and the screen is then chosen
// by the pointer.
std::optional<QRect> RecordingIndicatorPanel::targetWindowFrame() const {
    if (!targetWindowID) {
        return std::nullopt;
    }
    try {
        const std::optional<CapturableWindow> window = WindowCapture::describe(*targetWindowID);
        if (!window || window->width <= 0 || window->height <= 0) {
            return std::nullopt;
        }
        return frameOf(*window);
    } catch (const std::exception&) {
        // Gone, or no X server: the panel goes by the pointer instead.
        return std::nullopt;
    }
}

// Tries the frame, then the pointer, then the primary screen, then the first screen in the list,
// so it answers nothing only when there are no screens.
std::optional<std::size_t> RecordingIndicatorPanel::screenFor(const std::optional<QRect>& frame,
                                                              const std::vector<QRect>& screens,
                                                              const std::optional<QPoint>& pointer,
                                                              const std::optional<std::size_t>& primary) {
    if (screens.empty()) {
        return std::nullopt;
    }
    if (frame) {
        std::optional<std::size_t> best;
        long long bestArea = 0;
        for (std::size_t index = 0; index < screens.size(); ++index) {
            const QRect overlap = frame->intersected(screens[index]);
            const long long area = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
            // Takes the screen that shows most of the frame. With screens of 1920 x 1080 side by
            // side, a window of 800 x 600 at x 1500 has 420 px of its width on the first and 380
            // on the second, so the first wins. A tie keeps the earlier screen, and a frame that
            // touches no screen falls through to the pointer.
            if (area > bestArea) {
                bestArea = area;
                best = index;
            }
        }
        if (best) {
            return best;
        }
    }
    if (pointer) {
        for (std::size_t index = 0; index < screens.size(); ++index) {
            if (screens[index].contains(*pointer)) {
                return index;
            }
        }
    }
    if (primary && *primary < screens.size()) {
        return primary;
    }
    return 0;
}

QRect RecordingIndicatorPanel::placement(const QRect& available) {
    // The upper right corner, inset on both sides. It adds x and width because QRect::right() is
    // one pixel less than that sum.
    const QRectF wanted(available.x() + available.width() - panelSize.width() - cornerInset,
                        available.y() + cornerInset, panelSize.width(), panelSize.height());
    return clampedPanelFrame(wanted, available).toAlignedRect();
}

QScreen* RecordingIndicatorPanel::screen(const std::optional<QRect>& frame) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Filled in the order of the screen list, so the index that screenFor returns also picks the
    // QScreen. The choice goes by full geometry, while the callers place within the available
    // part.
    std::vector<QRect> geometries;
    std::optional<std::size_t> primary;
    for (qsizetype index = 0; index < screens.size(); ++index) {
        geometries.push_back(screens[index]->geometry());
        if (screens[index] == QGuiApplication::primaryScreen()) {
            primary = static_cast<std::size_t>(index);
        }
    }
    const auto chosen = screenFor(frame, geometries, QCursor::pos(), primary);
    return chosen ? screens[static_cast<qsizetype>(*chosen)] : nullptr;
}

void RecordingIndicatorPanel::place() {
    if (QScreen* target = screen(targetWindowFrame())) {
        setGeometry(placement(target->availableGeometry()));
    }
}

void RecordingIndicatorPanel::keepOnScreen() {
    if (!presented_) {
        return;
    }
    // The panel's own frame chooses the screen here, not the target window, so a panel the user
    // dragged elsewhere is only pushed back into view.
    if (QScreen* target = screen(geometry())) {
        setGeometry(clampedPanelFrame(QRectF(geometry()), QRectF(target->availableGeometry())).toAlignedRect());
    }
}

void RecordingIndicatorPanel::followScreens(bool follow) {
    // Old connections go first in either case, so starting twice does not leave two handlers on a
    // screen.
    for (const auto& connection : screenFollowing_) {
        disconnect(connection);
    }
    screenFollowing_.clear();
    if (!follow) {
        return;
    }
    const auto watch = [this](QScreen* screen) {
        screenFollowing_.push_back(
            connect(screen, &QScreen::availableGeometryChanged, this, &RecordingIndicatorPanel::keepOnScreen));
        screenFollowing_.push_back(
            connect(screen, &QScreen::geometryChanged, this, &RecordingIndicatorPanel::keepOnScreen));
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    // The handler keeps a copy of watch, as the local one ends with this call. The copy holds only
    // the panel's pointer.
    screenFollowing_.push_back(connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* added) {
        watch(added);
        keepOnScreen();
    }));
    // A removed screen's windows move to another first; the panel then
    // checks where it landed.
    screenFollowing_.push_back(connect(qGuiApp, &QGuiApplication::screenRemoved, this,
                                       [this] { QMetaObject::invokeMethod(
                                                    this, [this] { keepOnScreen(); },
                                                    Qt::QueuedConnection); }));
}

void RecordingIndicatorPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // Where in the panel the pointer took hold. Pressed at (1510, 60) with the panel at (1500, 40)
    // the offset is (10, 20), and a pointer at (1600, 100) then puts the panel at (1590, 80). It
    // is kept even when a system move is asked for, as that request may not be carried out.
    dragOffset_ = event->globalPosition().toPoint() - pos();
    if (windowHandle()) {
        windowHandle()->startSystemMove();
    }
}

void RecordingIndicatorPanel::mouseMoveEvent(QMouseEvent* event) {
    // Reached only when the window manager left the move to the window (it
    // takes the pointer when it moves the window itself).
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RecordingIndicatorPanel::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

void RecordingIndicatorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated at each show: window managers drop these states when a window is withdrawn, and a
    // compositor may have started or stopped since the last one.
    declareFloatingState();
    updateMask();
}

void RecordingIndicatorPanel::updateMask() {
    xcb_connection_t* connection = qtX11Connection();
    if (connection && composited(connection)) {
        // Takes off a mask left by an earlier show that ran without compositing.
        clearMask();
        return;
    }
    // Without compositing the translucent corners would show black: cut
    // them off instead.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 16, 16);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void RecordingIndicatorPanel::declareFloatingState() {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) {
        return;
    }
    const xcb_atom_t state = internX11Atom(connection, "_NET_WM_STATE");
    // Sent in pairs by the loop below, which reads two entries per step, so the list must keep an
    // even length.
    const xcb_atom_t wanted[] = {internX11Atom(connection, "_NET_WM_STATE_STICKY"), internX11Atom(connection, "_NET_WM_STATE_ABOVE"),
                                 internX11Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 internX11Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The window is mapped by now: the window manager is asked through the
    // root window, two states per message.
    for (std::size_t index = 0; index < std::size(wanted); index += 2) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state;
        message.data.data32[0] = 1; // add
        message.data.data32[1] = wanted[index];
        message.data.data32[2] = wanted[index + 1];
        message.data.data32[3] = 1; // from an ordinary application
        // The redirect and notify masks on the root window are what bring the message to the
        // window manager, which listens there with them.
        xcb_send_event(connection, 0, root->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    // xcb only queues requests; the flush sends them out now.
    xcb_flush(connection);
    // Window managers without the sticky state (openbox) keep a window on
    // every workspace through its desktop number instead.
    placeOnAllDesktops(*this);
}

} // namespace mirvak
