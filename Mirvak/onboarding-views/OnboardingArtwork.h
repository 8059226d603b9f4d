#pragma once

#include "Mirvak/ui/SpringEasing.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

class QVariantAnimation;

namespace mirvak {

// The decorative picture above each setup step, in the theme's accent:
// the conversation picture on welcome, three fanned tiles on preferences,
// a shield between two badges on permissions, and on review where the
// controls are (with a check mark while setup can finish): the tray icon's
// menu below the top bar while the desktop shows the tray icon, else the
// Mirvak window beside the launcher with its icon's menu open above it.
// It enters once, growing from
// 94 % and rising 8 points on a spring; with reduce motion it shows its
// final arrangement at once and every change is immediate. Hidden from
// assistive tools.
class OnboardingArtwork : public QWidget {
    Q_OBJECT

public:
    OnboardingArtwork(const Theme& theme, OnboardingStep step, bool ready, bool reduceMotion,
                      QWidget* parent = nullptr);

    // The picture's height on each step.
    static int pictureHeight(OnboardingStep step);
    static constexpr SpringEasing entrance{0.65, 0.82};
    static constexpr SpringEasing readyChange{0.35, 1.0};

    OnboardingStep step() const { return step_; }
    bool ready() const { return ready_; }
    bool trayIconShown() const { return trayIconShown_; }
    bool appeared() const { return appeared_; }
    // 0 before the entrance, 1 in the final arrangement (a spring may pass
    // it briefly).
    double entranceProgress() const { return entranceProgress_; }
    double readyProgress() const { return readyProgress_; }

    void setTheme(const Theme& theme);
    void setReady(bool ready);
    void setTrayIconShown(bool shown);
    // Turning it on ends a running entrance in its final arrangement.
    void setReduceMotion(bool reduceMotion);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void beginEntrance();
    void paintWelcome(QPainter& painter, const QRectF& frame);
    void paintPreferences(QPainter& painter, const QRectF& frame);
    void paintPermissions(QPainter& painter, const QRectF& frame);
    void paintReview(QPainter& painter, const QRectF& frame);
    // The menu's lines in a panel; the check mark at its corner.
    void paintMenuPanel(QPainter& painter, const QRectF& panel, qreal line);
    void paintReadyCheck(QPainter& painter, const QRectF& panel);

    Theme theme_;
    OnboardingStep step_;
    bool ready_;
    bool trayIconShown_ = false;
    bool reduceMotion_;
    bool appeared_ = false;
    bool entranceScheduled_ = false;
    double entranceProgress_ = 0;
    double readyProgress_ = 0;
    QVariantAnimation* entranceAnimation_ = nullptr;
    QVariantAnimation* readyAnimation_ = nullptr;
};

} // namespace mirvak
