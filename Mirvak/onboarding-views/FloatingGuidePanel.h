#pragma once

#include "Mirvak/onboarding/PermissionGuidePanel.h"
#include "Mirvak/platform/DesktopWindowStack.h"
#include "Mirvak/onboarding-views/PermissionGuideGeometry.h"
#include "Mirvak/ui/Theme.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPropertyAnimation;
class QVariantAnimation;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace mirvak {

class ActiveWindowWatcher;
class PermissionCompanionView;
class RecorderStore;

// The small guide window that keeps a guide on screen beside another
// application's window while the user works there: the desktop's settings
// while a permission is given (the walkthrough, or the hand-off card below
// the settings window), or the browser while its extension is connected.
//
// A tool window (X11 utility type) on every desktop, shown without taking
// the focus (it takes it only when clicked), in normal stacking. It stands
// beside the companion's front window, follows it every second while the
// companion is in front, stops following once the user moved it, hides
// whenever a window of neither the companion, the file manager (where
// allowed) nor Mirvak is in front (no window in front changes nothing) or
// while a modal dialog of Mirvak is open, and is
// pulled back onto the screen when screens change. Without a companion
// window it stands beside Mirvak's own window, else at the screen's top
// right (the card: bottom centre). GUI thread only.
class FloatingGuidePanel : public QObject, public PermissionGuidePanel {
    Q_OBJECT

public:
    static constexpr int trackingMilliseconds = 1000;
    static constexpr int moveMilliseconds = 420;
    static constexpr int fadeMilliseconds = 200;

    // `store` names the recorder once it exists (the recorder makes the
    // panel lazily); `activate` brings Mirvak's window forward.
    FloatingGuidePanel(std::function<RecorderStore*()> store, Theme theme, std::function<void()> activate);
    ~FloatingGuidePanel() override;

    void show(Content content, std::optional<std::string> companion, bool companionAllowsFileManager,
              std::string title, bool handoff) override;
    void hide() override;

    // --- For tests and the benchmark ----------------------------------------
    QWidget* window() const;
    bool active() const { return active_; }
    bool handoff() const { return handoff_; }
    bool userPositioned() const { return userPositioned_; }
    bool positioning() const { return positioning_; }
    // Whether the panel still waits for the window manager to confirm where
    // it was put; moves heard meanwhile are taken as the manager's.
    bool awaitingPlacement() const { return awaitingPlacement_; }
    const std::optional<std::string>& companion() const { return companion_; }
    PermissionCompanionView* companionView() const;
    // The frame the panel moved to last.
    std::optional<QRect> target() const { return target_; }
    // One tracking tick: follow the companion while it is in front, then
    // decide whether to show.
    void tick();
    // The companion's front window in Qt's coordinates.
    std::optional<QRectF> companionWindowFrame();

private:
    friend class GuidePanelWindow;

    void ensureWindow();
    void applyChrome();
    void installContent(Content content);
    void reposition(bool animated);
    void setFrame(const QRect& frame, bool animated);
    // Puts the panel's outer frame at `topLeft` (see the .cpp).
    void placeFrame(const QPoint& topLeft);
    void checkPlacement();
    // The outer frame as the X server has it once the window is mapped.
    std::optional<QRect> serverFrame();
    // That, else the frame Qt knows.
    QRect placedFrame();
    void updateVisibility();
    void activated();
    void displaysChanged();
    void windowMoved();
    void windowClosed();
    void showWindow();
    std::optional<QRectF> anchor();
    // The frontmost application, read once per tick or activation.
    std::optional<DesktopWindowStack::Frontmost> frontmost();
    static std::vector<PermissionGuideGeometry::Screen> screens(std::size_t* primary);

    std::function<RecorderStore*()> store_;
    Theme theme_;
    std::function<void()> activate_;

    QPointer<QWidget> window_;
    QPointer<QWidget> content_;
    std::optional<Content> contentKind_;
    QPointer<PermissionCompanionView> companionView_;
    std::unique_ptr<DesktopWindowStack> desktop_;
    std::unique_ptr<ActiveWindowWatcher> watcher_;
    QSocketNotifier* watcherNotifier_ = nullptr;
    QTimer* timer_ = nullptr;
    // Looks at a pending placement until the manager's answer lands.
    QTimer* settle_ = nullptr;
    static constexpr int settleMilliseconds = 100;
    QVariantAnimation* move_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;

    std::optional<std::string> companion_;
    bool allowsFileManager_ = false;
    bool active_ = false;
    bool userPositioned_ = false;
    bool positioning_ = false;
    bool handoff_ = false;
    // A placement whose answer from the window manager has not landed yet,
    // and how often it was made again.
    bool awaitingPlacement_ = false;
    int placementAttempts_ = 0;
    static constexpr int maximumPlacementAttempts = 10;
    int unframedChecks_ = 0;
    static constexpr int maximumUnframedChecks = 30;
    std::int64_t animationGeneration_ = 0;
    std::optional<QRect> target_;
    // What the X server answered during the current tick or activation:
    // one question of each kind per round, however many rules ask.
    bool answering_ = false;
    std::optional<std::optional<DesktopWindowStack::Frontmost>> frontmostAnswer_;
    std::optional<std::optional<QRectF>> companionAnswer_;
};

} // namespace mirvak
