#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QVariantAnimation;

namespace mirvak {

// The compact card the guide panel shrinks to under the desktop's settings
// window once they were opened for a permission that is still off: what to
// switch on there, Mirvak's icon to drag into the list, a way to re-check,
// a way back (also Escape) and a way to reopen Mirvak. It draws its own
// rounded background, for a frameless translucent panel. The arrow bounces
// three times when the card appears, unless motion is reduced.
class PermissionHandoffView : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 18;

    PermissionHandoffView(SetupPermission permission, Theme theme, std::function<void()> onBack,
                          std::function<void()> onRecovery, std::function<void()> onRelaunch,
                          QWidget* parent = nullptr);

    SetupPermission permission() const { return permission_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* recoveryButton() const { return recovery_; }
    QPushButton* relaunchButton() const { return relaunch_; }
    // How far the arrow stands below its rest line now (negative: raised).
    double arrowOffset() const { return arrowOffset_; }
    // The arrow's colour for the theme's selection and scheme.
    static QColor arrowColor(const Theme& theme);
    static std::string paneName(SetupPermission permission);

    // Shows Mirvak in the file manager: the installed desktop entry, else
    // the running executable.
    static void revealApplication();
    // Runs the bounce again (the card appeared, or the motion preference
    // changed).
    void animateArrow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setArrowOffset(double offset);

    SetupPermission permission_;
    Theme theme_;
    QPushButton* back_ = nullptr;
    QPushButton* recovery_ = nullptr;
    QPushButton* relaunch_ = nullptr;
    QWidget* arrow_ = nullptr;
    QVariantAnimation* bounce_ = nullptr;
    double arrowOffset_ = 1;
};

} // namespace mirvak
