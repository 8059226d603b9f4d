#pragma once

#include "Mirvak/onboarding-views/PermissionWalkthroughRules.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// One permission at a time, inside the permission guide panel: where the
// current permission stands, what to do next, the button that moves it on
// and help for when the desktop does not grant or report access as
// expected. It keeps no state of its own beyond the disclosures' expanded
// state: it is laid out anew from PermissionWalkthroughRules whenever what
// they read changes, and every action is a call into the recorder or its
// setup coordinator. The coordinator moves the guide on by itself after
// each access check.
class PermissionWalkthroughView : public QWidget {
    Q_OBJECT

public:
    // `activate` brings Mirvak's setup or main window to the front.
    PermissionWalkthroughView(RecorderStore& store, std::function<void()> activate, QWidget* parent = nullptr);

    PermissionWalkthroughRules::Facts facts() const;
    // The action row's button, "Back to Mirvak", "Check Again" and
    // "Relaunch Mirvak" (the last two absent without the recovery section).
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* checkAgainButton() const { return checkAgain_; }
    QPushButton* relaunchButton() const { return relaunch_; }

    void performPrimaryAction();
    void checkAgain();
    void useApplicationAudioOnly();
    void continueGuide();
    void returnToApplication();

    // Lays the view out again when what it shows changed.
    void refresh();

private:
    void rebuild();
    void addRecovery(QVBoxLayout* column);
    void addDisclosures(QVBoxLayout* column);

    RecorderStore& store_;
    std::function<void()> activate_;
    std::optional<PermissionWalkthroughRules::Facts> shown_;
    QWidget* content_ = nullptr;
    QPushButton* primary_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* checkAgain_ = nullptr;
    QPushButton* relaunch_ = nullptr;
    bool notListedOpen_ = false;
    bool enabledOpen_ = false;
    bool copyOpen_ = false;
};

} // namespace mirvak
