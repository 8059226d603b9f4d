#pragma once

#include "Mirvak/onboarding-views/OnboardingStepRules.h"

#include <QWidget>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace mirvak {

class OnboardingDisclosure;
class OnboardingInstructionRow;
class OnboardingSymbolLabel;
class ProblemLabel;
class RecorderStore;

// The optional browser connection: the meeting browser, then either the
// confirmation that its extension is connected or the three steps to
// connect it with the connect control (Connect, the preparing progress, or
// the waiting note with "Continue Installation Guide") and the last
// problem, and a help group. Everything is read from the setup coordinator
// on each refresh; the whole panel is inert while a recording runs.
class OnboardingBrowserStepView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingBrowserStepView(RecorderStore& store, QWidget* parent = nullptr);

    void refresh();
    OnboardingStepRules::BrowserState state() const { return state_; }

    QComboBox* browserPicker() const { return picker_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* continueGuideButton() const { return continueGuide_; }
    OnboardingDisclosure* helpToggle() const { return helpToggle_; }
    QWidget* helpGroup() const { return help_; }
    // Every text the panel shows now, in order (for checks of the names).
    QStringList visibleTexts() const;

private:
    // The browser setup model's state. No model exists yet (the bridge
    // installer reports nothing to this window): never busy, idle, no
    // problem, so Connect is always offered and its outcome arrives with
    // the coordinator's access check.
    bool browserBusy() const;
    OnboardingStepRules::BrowserPhase browserPhase() const;
    std::optional<std::string> browserProblem() const;
    void chooseBrowser(int index);

    RecorderStore& store_;
    OnboardingStepRules::BrowserState state_ = OnboardingStepRules::BrowserState::notConnected;
    QComboBox* picker_;
    QWidget* connected_;
    QLabel* connectedDetail_;
    QWidget* notConnected_;
    QLabel* notConnectedDetail_;
    OnboardingInstructionRow* firstStep_;
    QLabel* preparing_;
    QWidget* waiting_;
    QPushButton* continueGuide_;
    QPushButton* connect_;
    ProblemLabel* problem_;
    OnboardingDisclosure* helpToggle_;
    QWidget* help_;
};

} // namespace mirvak
