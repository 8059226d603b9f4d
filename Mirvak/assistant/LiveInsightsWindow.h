#pragma once

#include "Mirvak/assistant/LiveInsightsSource.h"

#include <QPointer>
#include <QWidget>

namespace mirvak {

class LiveInsightsPanel;

// The floating "Live Insights" window: the panel without header in a
// scroll area, above other windows and on every workspace. One window for
// the whole run, made on the first `show` and bound to the source given
// then; closing only hides it. It is shown without taking the keyboard, so
// the meeting application keeps typing until the user clicks into it. GUI
// thread only.
class LiveInsightsWindow {
public:
    static LiveInsightsWindow& shared();

    static constexpr int width = 380;
    static constexpr int height = 520;
    static constexpr int minimumWidth = 300;
    static constexpr int minimumHeight = 260;
    // The window's top right corner sits this far inside the top right
    // corner of the available screen area when it appears.
    static constexpr int rightInset = 16;
    static constexpr int topInset = 108;

    // Creates the window on first use, places it at the top right when it
    // is hidden (a visible window keeps where the user put it), and raises
    // it.
    void show(LiveInsightsSource& source);

    QWidget* window() const { return window_; }
    LiveInsightsPanel* panel() const { return panel_; }

private:
    LiveInsightsWindow() = default;

    QPointer<QWidget> window_;
    LiveInsightsPanel* panel_ = nullptr;
};

} // namespace mirvak
