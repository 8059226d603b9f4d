#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace mirvak {

class OnboardingArtwork;
class OnboardingPermissionsView;
class OnboardingPreferencesView;
class OnboardingReviewStepView;
class RecorderStore;

// The setup window's content: the current step (its picture, its title and
// its content) in a scrolling column at most 560 points wide, a divider,
// and the footer with Back, Not Now and the primary button (Return presses
// it). The step lives in the setup coordinator; the host shows it and
// turns the buttons into the coordinator's operations. A new step replaces
// the page, fading and rising 8 points over 0.2 s (at once with reduce
// motion), and its title then takes the keyboard and the screen reader's
// focus.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    // `onSkip` runs after the user leaves setup by Not Now, "Finish for
    // now" or a completed finish.
    OnboardingView(RecorderStore& store, const Theme& theme, bool reduceMotion, std::function<void()> onSkip = {},
                   QWidget* parent = nullptr);

    // Reads the coordinator and the recorder: a new step replaces the page,
    // otherwise the step and the footer update in place.
    void refresh();
    void setTheme(const Theme& theme);
    void setReduceMotion(bool reduceMotion);

    void goBack();
    void skip();
    void proceed();
    // Space kept between a control brought into view and the viewport's
    // edges, where the page goes on beyond it.
    static constexpr int revealMargin = 16;
    // Scrolls the page so that `control` shows whole, with that space
    // around it, once the layouts the change behind it started have
    // settled; a control taller than the viewport shows its top.
    void bringIntoView(QWidget* control);

    OnboardingStep shownStep() const { return shownStep_; }
    bool canFinish() const;
    bool buttonsEnabled() const;
    QLabel* titleLabel() const { return title_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* notNowButton() const { return notNow_; }
    QPushButton* primaryButton() const { return primary_; }
    QScrollArea* scrollArea() const { return scroll_; }
    OnboardingArtwork* artwork() const { return artwork_; }
    QWidget* stepContent() const { return content_; }
    OnboardingPreferencesView* preferences() const;
    OnboardingPermissionsView* permissions() const;
    OnboardingReviewStepView* review() const;
    // How many pages were built (one per step change; a new theme recolours
    // the page in place).
    int pageBuilds() const { return pageBuilds_; }
    // The running step transition, if any.
    bool transitioning() const;

protected:
    // The page's layout changed: the scrolling area sizes the page again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage(bool animated);
    void refreshFooter();
    void refreshStep();
    // The first Tab stop after the step's heading: its content's first
    // control, else the footer's first button that shows.
    QWidget* firstControl() const;
    // The primary button's title colour on the accent.
    QColor primaryTextColor() const;
    void tintPrimary();

    RecorderStore& store_;
    Theme theme_;
    bool reduceMotion_;
    std::function<void()> onSkip_;
    OnboardingStep shownStep_ = OnboardingStep::welcome;
    QScrollArea* scroll_;
    QWidget* page_ = nullptr;
    QVBoxLayout* pageColumn_ = nullptr;
    OnboardingArtwork* artwork_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* back_;
    QPushButton* notNow_;
    QPushButton* primary_;
    QVariantAnimation* transition_ = nullptr;
    int pageBuilds_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace mirvak
