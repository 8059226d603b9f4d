#pragma once

#include "Mirvak/ui/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace mirvak {

class OnboardingView;
class RecorderStore;

// The setup window "Welcome to Mirvak" (680 × 700, at least 680 × 640,
// centred when first shown) and its place in the application: it comes to
// the front whenever the setup coordinator is presented, and when the
// coordinator is dismissed it hides and hands over to the main window.
// Closing it with its close button dismisses setup without opening the
// main window, and is refused while a recording runs or the coordinator
// is busy. Made once by the application's delegate and only ever hidden,
// never deleted while the application runs.
class OnboardingWindowController : public QWidget {
    Q_OBJECT

public:
    // `allowsPresentation`: the window may appear on a presentation change
    // even while the recorder holds setup presentations back (the
    // delegate passes false and sets it at the launch presentation).
    OnboardingWindowController(RecorderStore& store, bool allowsPresentation, std::function<void()> openMainWindow,
                               const Theme& theme = {}, bool reduceMotion = false, QWidget* parent = nullptr);
    ~OnboardingWindowController() override;

    bool allowsPresentation() const { return allowsPresentation_; }
    void setAllowsPresentation(bool allows) { allowsPresentation_ = allows; }
    bool closingForNavigation() const { return closingForNavigation_; }

    // The coordinator's presentation changed: shows the window in front,
    // or hides it and opens the main window.
    void updatePresentation();
    // The application was started again: the window when setup is on
    // screen (or may start again), else the main window.
    void reopen();
    // Shows the window restored, in front and active.
    void bringForward();
    // Whether the window may close now.
    bool mayClose() const;

    void setTheme(const Theme& theme);
    void setReduceMotion(bool reduceMotion);
    OnboardingView& view() const { return *view_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    RecorderStore& store_;
    // The recorder may end first when the application quits.
    QPointer<RecorderStore> storeAlive_;
    bool allowsPresentation_;
    std::function<void()> openMainWindow_;
    bool closingForNavigation_ = false;
    bool placed_ = false;
    OnboardingView* view_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace mirvak
