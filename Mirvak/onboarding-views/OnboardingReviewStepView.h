#pragma once

#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace mirvak {

class OnboardingBrowserStepView;
class OnboardingDisclosure;
class OnboardingRecordingTestView;
class OnboardingSymbolBadge;
class OnboardingSymbolLabel;
class RecorderStore;

// The last setup step: whether setup is ready to record (with "Review
// Permissions" when it is not), four lines of what will be recorded and
// how, the optional browser connection and ten-second test in expandable
// groups, and the coordinator's problem. The host's primary button
// finishes ("Get started") or leaves for now ("Finish for now").
class OnboardingReviewStepView : public QWidget {
    Q_OBJECT

public:
    OnboardingReviewStepView(RecorderStore& store, const Theme& theme, QWidget* parent = nullptr);

    void refresh();
    bool ready() const;
    bool showingTest() const { return showingTest_; }
    void setShowingTest(bool showing);
    // "Review Permissions": reads access again and goes to the permissions
    // step when a required permission is still missing.
    void reviewPermissions();

    QString readinessTitle() const;
    QString readinessMessage() const;
    QStringList summaryLines() const;
    std::vector<std::string> summarySymbols() const;
    QString problemText() const;
    QPushButton* reviewPermissionsButton() const { return reviewPermissions_; }
    OnboardingDisclosure* browserToggle() const { return browserToggle_; }
    OnboardingDisclosure* testToggle() const { return testToggle_; }
    OnboardingRecordingTestView* testView() const { return test_; }
    OnboardingBrowserStepView* browserView() const { return browser_; }

signals:
    // A control of the test has just come into sight (the section opened,
    // or the test showed a new control); the page brings it into view.
    void controlShown(QWidget* control);

private:
    RecorderStore& store_;
    bool showingTest_ = false;
    bool lastSetupTest_;
    OnboardingSymbolBadge* badge_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* reviewPermissions_;
    std::vector<OnboardingSymbolLabel*> summary_;
    QWidget* browserGroup_;
    OnboardingDisclosure* browserToggle_;
    OnboardingBrowserStepView* browser_;
    OnboardingDisclosure* testToggle_;
    QWidget* testHolder_;
    OnboardingRecordingTestView* test_;
    OnboardingSymbolLabel* problem_;
};

} // namespace mirvak
