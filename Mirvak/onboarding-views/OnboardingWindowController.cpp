#include "Mirvak/onboarding-views/OnboardingWindowController.h"

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/onboarding-views/OnboardingView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/ui/ThemeFollower.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mirvak {

OnboardingWindowController::OnboardingWindowController(RecorderStore& store, bool allowsPresentation,
                                                       std::function<void()> openMainWindow, const Theme& theme,
                                                       bool reduceMotion, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), storeAlive_(&store), allowsPresentation_(allowsPresentation),
      openMainWindow_(std::move(openMainWindow)) {
    setObjectName("mirvak.onboarding");
    setWindowTitle("Welcome to Mirvak");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setPalette(theme.windowPalette());
    fitOnScreen(*this, QSize(680, 700), QSize(680, 640));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new OnboardingView(store, theme, reduceMotion, {}, this);
    layout->addWidget(view_);

    const std::weak_ptr<int> alive = lifetime_;
    OnboardingCoordinator& onboarding = store.onboarding();
    onboarding.presentationChanged = [this, alive] {
        if (!alive.expired()) {
            updatePresentation();
        }
    };
    // Only a shown window follows: a hidden one would keep renaming its
    // controls for assistive technologies on every change of the
    // recorder. It is brought up to date as it shows.
    const auto refreshShown = [this] {
        if (isVisible()) {
            view_->refresh();
        }
    };
    connect(&onboarding, &OnboardingCoordinator::stateChanged, view_, refreshShown);
    connect(&store, &RecorderStore::changed, view_, refreshShown);
    // The calendar card follows its coordinator (connecting, a refusal).
    connect(&store.calendars(), &CalendarCoordinator::changed, view_, refreshShown);
    // The window sets the theme's whole palette on itself: it is set again
    // in the colours the application shows now.
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) { setTheme(shown); });
}

OnboardingWindowController::~OnboardingWindowController() {
    // A coordinator that outlives the window must not call back into it;
    // at a quit the recorder (and its coordinator) may already be gone.
    if (storeAlive_) {
        store_.onboarding().presentationChanged = nullptr;
    }
}

void OnboardingWindowController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        view_->refresh();
    }
}

void OnboardingWindowController::setTheme(const Theme& theme) {
    setPalette(theme.windowPalette());
    view_->setTheme(theme);
}

void OnboardingWindowController::setReduceMotion(bool reduceMotion) { view_->setReduceMotion(reduceMotion); }

bool OnboardingWindowController::mayClose() const {
    return !store_.isRecording() && !store_.onboarding().isBusy();
}

void OnboardingWindowController::bringForward() {
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            move(available.center() - QPoint(width() / 2, height() / 2));
        }
    }
    view_->refresh();
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void OnboardingWindowController::updatePresentation() {
    if (!allowsPresentation_ && !store_.allowsSetupPresentation()) {
        return;
    }
    if (store_.onboarding().isPresented()) {
        bringForward();
        return;
    }
    if (closingForNavigation_) {
        return;
    }
    closingForNavigation_ = true;
    close();
    closingForNavigation_ = false;
    if (openMainWindow_) {
        openMainWindow_();
    }
}

void OnboardingWindowController::reopen() {
    allowsPresentation_ = true;
    store_.setAllowsSetupPresentation(true);
    OnboardingCoordinator& onboarding = store_.onboarding();
    if (onboarding.isPresented()) {
        bringForward();
        return;
    }
    const OnboardingConfiguration& configuration = onboarding.configuration();
    if (configuration.introductionDismissed != true && !configuration.completed && !store_.isRecording()) {
        onboarding.present();
        return;
    }
    if (openMainWindow_) {
        openMainWindow_();
    }
}

void OnboardingWindowController::closeEvent(QCloseEvent* event) {
    if (closingForNavigation_) {
        // The controller itself hides the window on a dismissal.
        event->accept();
        return;
    }
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    closingForNavigation_ = true;
    store_.onboarding().dismiss();
    closingForNavigation_ = false;
}

} // namespace mirvak
