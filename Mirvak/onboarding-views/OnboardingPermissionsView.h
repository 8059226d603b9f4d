#pragma once

#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class OnboardingSymbolBadge;
class OnboardingSymbolLabel;
class RecorderStore;

// One permission's card: its badge (a green check once verified), title,
// detail and status, and, until verified, the button that guides the user
// to it ("Continue") or checks it again ("Review").
class OnboardingPermissionRow : public QWidget {
    Q_OBJECT

public:
    // The badge bounces when the permission turns verified, unless
    // `reduceMotion`.
    OnboardingPermissionRow(RecorderStore& store, SetupPermission permission, const Theme& theme,
                            bool reduceMotion = false, QWidget* parent = nullptr);
    OnboardingSymbolBadge* badge() const { return badge_; }

    SetupPermission permission() const { return permission_; }
    OnboardingStepRules::PermissionFacts facts() const;
    void refresh();
    QString statusText() const;
    QPushButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void performAction();

    RecorderStore& store_;
    SetupPermission permission_;
    OnboardingSymbolBadge* badge_;
    QLabel* status_;
    QLabel* statusIcon_;
    QPushButton* button_;
    std::optional<bool> verified_;
    bool reduceMotion_;
};

// The permissions step: one card per permission the setup needs
// (microphone, accessibility, then screen), the banner of the re-check
// after a relaunch, where to allow access later, and the coordinator's
// last problem. Cards are made again only when the list of permissions
// changes; otherwise each card updates its own texts.
class OnboardingPermissionsView : public QWidget {
    Q_OBJECT

public:
    OnboardingPermissionsView(RecorderStore& store, const Theme& theme, bool reduceMotion = false,
                              QWidget* parent = nullptr);

    void refresh();
    // The theme's accent for the cards' badges, now and in the cards made
    // later; the rest of the step follows the palette around it.
    void setTheme(const Theme& theme);
    const std::vector<OnboardingPermissionRow*>& rows() const { return rows_; }
    // How many times the cards were built (once at first, again on each
    // change of the required permissions).
    int cardBuilds() const { return cardBuilds_; }
    QString bannerText() const;
    QString problemText() const;

private:
    void rebuildCards(const std::vector<SetupPermission>& permissions);

    RecorderStore& store_;
    Theme theme_;
    bool reduceMotion_;
    QWidget* restoring_;
    OnboardingSymbolLabel* reopened_;
    QVBoxLayout* cards_;
    QLabel* problem_;
    QWidget* problemRow_;
    std::vector<OnboardingPermissionRow*> rows_;
    std::vector<SetupPermission> permissions_;
    int cardBuilds_ = 0;
};

} // namespace mirvak
