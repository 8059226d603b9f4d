#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace mirvak {

class LiveAssistantPanel;
class LiveAssistantPanelModel;

// The floating "Ask About This Call" window: the live assistant panel
// without header in a scroll area, above other windows and on every
// workspace. One per application, made on first use by its owner and kept;
// closing only hides it. GUI thread only.
class LiveAssistantWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize initialSize{440, 560};
    static constexpr QSize minimumContentSize{360, 320};
    // How far the window sits inside the top right corner of the screen's
    // available area each time it is shown from hidden.
    static constexpr int rightInset = 24;
    static constexpr int topInset = 120;

    explicit LiveAssistantWindow(LiveAssistantPanelModel& model, QWidget* parent = nullptr);

    // Shows the window, placed at the top right of the primary screen when
    // it was hidden, in front and active (its question field takes keys).
    void present();

    // What the global Ask shortcut does.
    enum class ShortcutAction { none,
                                hide,
                                show };
    static ShortcutAction shortcutAction(bool isRecording, bool visible, bool active);
    // Runs the shortcut: nothing while not recording, hides the window when
    // it is visible and active, shows it otherwise.
    void toggle(bool isRecording);

    // The window's top left inside `available` for a window of `size`.
    static QPoint placement(const QRect& available, const QSize& size);

    LiveAssistantPanel& panel() const { return *panel_; }

private:
    LiveAssistantPanel* panel_ = nullptr;
};

} // namespace mirvak
