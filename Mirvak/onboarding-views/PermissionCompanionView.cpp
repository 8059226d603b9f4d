/*
 * Holds one page at a time, the hand-off card or the walkthrough, and replaces it whole when the
 * other is wanted. showsHandoff makes the choice from the recorder's flag and the coordinator's
 * guided permission; setHandoff and the coordinator's state signal lead to rebuild, which retires
 * the old page, creates the new one and starts the fade. The card's buttons come back here as
 * callbacks, which act on the coordinator and the store.
 */
#include "Mirvak/onboarding-views/PermissionCompanionView.h"

#include "Mirvak/onboarding-views/PermissionHandoffView.h"
#include "Mirvak/onboarding-views/PermissionWalkthroughView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/MotionPreference.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mirvak {

PermissionCompanionView::PermissionCompanionView(RecorderStore& store, bool handoff, Theme theme,
                                                 std::function<void()> activate, QWidget* parent)
    : QWidget(parent), store_(store), handoff_(handoff), theme_(theme), activate_(std::move(activate)) {
    setObjectName("permissionCompanion");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(250);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (page_) {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect())) {
                effect->setOpacity(value.toDouble());
            }
        }
    });
    // Removing the effect deletes it, so a page is drawn through it only during the fade. stop()
    // does not emit finished, so a fade cut short by rebuild does not come through here; its
    // effect goes with the old page.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (page_) {
            page_->setGraphicsEffect(nullptr);
        }
    });
    connect(&store_, &RecorderStore::changed, this, &PermissionCompanionView::updateEnabled);
    // A guide that ends or moves to another permission changes which page
    // can show.
    connect(&store_.onboarding(), &OnboardingCoordinator::stateChanged, this, [this] {
        const bool card = showsHandoff();
        // Rebuilds when the wanted page differs from the one shown, or when the card names another
        // permission. With a card, the second test is reached only if showsHandoff was true, so
        // the guided permission has a value there.
        if (card != (card_ != nullptr) || (card_ && card_->permission() != *store_.onboarding().guidedPermission())) {
            rebuild(true);
        }
    });
    rebuild(false);
}

bool PermissionCompanionView::showsHandoff() const {
    return handoff_ && store_.onboarding().guidedPermission().has_value();
}

PermissionWalkthroughView* PermissionCompanionView::walkthrough() const { return walkthrough_; }
PermissionHandoffView* PermissionCompanionView::handoffCard() const { return card_; }

void PermissionCompanionView::setHandoff(bool handoff) {
    if (handoff_ == handoff) {
        return;
    }
    handoff_ = handoff;
    rebuild(true);
}

void PermissionCompanionView::rebuild(bool animated) {
    // The old page may hold the button whose click led here.
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    // Cleared by hand because the deletion is deferred: until it happens both pointers could still
    // name the hidden page, and the state handler would compare against it.
    walkthrough_ = nullptr;
    card_ = nullptr;
    if (showsHandoff()) {
        const SetupPermission permission = *store_.onboarding().guidedPermission();
        auto* card = new PermissionHandoffView(
            permission, theme_,
            [this] {
                store_.onboarding().endPermissionGuide();
                if (activate_) {
                    activate_();
                }
            },
            [this, permission] { recheck(permission); }, [this] { store_.relaunch(); }, this);
        card_ = card;
        page_ = card;
    } else {
        auto* scroll = ScrollPane().named("companionScroll").make(this);
        auto* walkthrough = new PermissionWalkthroughView(store_, activate_, scroll);
        scroll->setWidget(walkthrough);
        walkthrough_ = walkthrough;
        page_ = scroll;
    }
    layout()->addWidget(page_);
    fade_->stop();
    if (animated && !MotionPreference::reduceMotion()) {
        auto* effect = new QGraphicsOpacityEffect(page_);
        // Set to 0 before the fade starts, so that the new page is not painted opaque first.
        effect->setOpacity(0);
        page_->setGraphicsEffect(effect);
        fade_->start();
    }
    updateEnabled();
}

void PermissionCompanionView::updateEnabled() { setEnabled(!store_.isRecording() && !store_.isQuitting()); }

// Works on its own copy of the permission, since ending the guide can retire the card that asked.
void PermissionCompanionView::recheck(SetupPermission permission) {
    OnboardingCoordinator& onboarding = store_.onboarding();
    onboarding.endPermissionGuide();
    onboarding.showPermissionGuide(permission);
    // Refused while a check runs or the coordinator shuts down: only the
    // guide restarts then.
    onboarding.checkAccess(true);
}

} // namespace mirvak
