#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/ui/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace mirvak {

class PermissionHandoffView;
class PermissionWalkthroughView;
class RecorderStore;

// What the permission guide panel holds while the user works in the
// desktop's settings: the walkthrough in a scroll area, or the hand-off
// card once the settings were opened for a screen or accessibility
// permission that is still off. The recorder decides which (`handoff`);
// the two cross-fade unless motion is reduced. Everything in it is
// disabled while a recording runs or Mirvak quits.
class PermissionCompanionView : public QWidget {
    Q_OBJECT

public:
    // `activate` brings Mirvak's own window to the front.
    PermissionCompanionView(RecorderStore& store, bool handoff, Theme theme, std::function<void()> activate,
                            QWidget* parent = nullptr);

    bool handoff() const { return handoff_; }
    // Switches between the card and the walkthrough; nothing when equal.
    void setHandoff(bool handoff);
    // The card shows when asked for and a permission is guided.
    bool showsHandoff() const;
    PermissionWalkthroughView* walkthrough() const;
    PermissionHandoffView* handoffCard() const;

    // Restarts the guide on `permission`, so that the walkthrough comes
    // back, and checks access again (one check at a time).
    void recheck(SetupPermission permission);

private:
    void rebuild(bool animated);
    void updateEnabled();

    RecorderStore& store_;
    bool handoff_;
    Theme theme_;
    std::function<void()> activate_;
    QPointer<QWidget> page_;
    QPointer<PermissionWalkthroughView> walkthrough_;
    QPointer<PermissionHandoffView> card_;
    QVariantAnimation* fade_ = nullptr;
};

} // namespace mirvak
