#pragma once

#include "Mirvak/recorder/RecordingIndicatorNotice.h"
#include "Mirvak/ui/Theme.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QScreen;
class QVariantAnimation;

namespace mirvak {

class RecordingIndicatorView;

// The floating recording status: a frameless 320 × 76 window that floats
// above other windows on every workspace, stays out of task bars and
// pagers, never takes the focus, and moves where the user drags it (a
// press anywhere hands the move to the window manager).
//
// The first notice places it 16 px inside the top-right corner of the
// available area of the screen that holds most of the recorded window
// (else the screen under the pointer, else the primary screen); later
// notices change only its content, so a dragged panel stays where it was
// put. No notice fades it out: 0.25 s of opacity to 0 and an 8-px lift,
// with a 0.35-s deadline that hides it anyway (without a compositing
// manager opacity does nothing). A notice during the fade snaps it back.
// Screens added, removed or resized move it only as far as it must to
// stay on one. The window itself lives as long as the shell keeps it.
//
// Threading: GUI thread only. The fade's completion and its deadline act
// only while the revision they started with is current: every display,
// dismissal and finish renews it.
class RecordingIndicatorPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize panelSize{320, 76};
    static constexpr int cornerInset = 16;
    static constexpr std::chrono::milliseconds fadeDuration{250};
    static constexpr std::chrono::milliseconds fadeDeadline{350};
    static constexpr int fadeLift = 8;

    explicit RecordingIndicatorPanel(QWidget* parent = nullptr);
    ~RecordingIndicatorPanel() override;

    // The X11 window being recorded; read when the panel is first placed.
    std::optional<std::uint32_t> targetWindowID;
    // Whether animations are left out (then the panel goes at once).
    std::function<bool()> reduceMotion = [] { return false; };

    // A notice shows or updates the panel; none dismisses it (animated).
    void display(const std::optional<RecordingIndicatorNotice>& notice);
    void dismiss(bool animated);
    void finishDismissal();
    void setTheme(const Theme& theme);

    bool isPresented() const { return presented_; }
    bool isDismissing() const { return dismissalFrame_.has_value(); }
    RecordingIndicatorView* view() const { return view_; }

    // The recorded window's frame in root coordinates, when it exists and
    // has an area.
    std::optional<QRect> targetWindowFrame() const;

    // The screen to place on, as an index into `screens` (their geometries
    // in the screens' order): the largest overlap with `frame`, the
    // earlier on ties; without a frame or an overlap the first screen
    // holding `pointer`, else `primary`, else the first; none without
    // screens.
    static std::optional<std::size_t> screenFor(const std::optional<QRect>& frame, const std::vector<QRect>& screens,
                                                const std::optional<QPoint>& pointer,
                                                const std::optional<std::size_t>& primary);
    // The frame 16 px inside the top-right corner of an available area.
    static QRect placement(const QRect& available);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QScreen* screen(const std::optional<QRect>& frame) const;
    void place();
    void keepOnScreen();
    void followScreens(bool follow);
    void declareFloatingState();
    void updateMask();

    RecordingIndicatorView* view_ = nullptr;
    bool presented_ = false;
    std::uint64_t revision_ = 0;
    // The revision the running dismissal started with.
    std::uint64_t dismissalRevision_ = 0;
    std::optional<QRect> dismissalFrame_;
    QTimer deadline_;
    QVariantAnimation* fade_ = nullptr;
    std::vector<QMetaObject::Connection> screenFollowing_;
    // Where the press took the panel, while a drag is under way.
    std::optional<QPoint> dragOffset_;
};

} // namespace mirvak
