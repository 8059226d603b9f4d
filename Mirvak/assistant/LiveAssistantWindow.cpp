/*
 * Hosts a LiveAssistantPanel in a scroll area inside a tool window and decides when that window
 * appears, moves and hides. A shortcut press enters at toggle, which hands the current visibility
 * and focus to shortcutAction and then hides the window or calls present. Only a hidden window is
 * positioned by present, so one the user has dragged stays where it is while visible.
 */
#include "Mirvak/assistant/LiveAssistantWindow.h"

#include "Mirvak/assistant/LiveAssistantPanel.h"
#include "Mirvak/ui/PlaceOnAllDesktops.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirvak {

LiveAssistantWindow::LiveAssistantWindow(LiveAssistantPanelModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("live-assistant-window");
    setWindowTitle("Ask About This Call");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = ScrollPane().named("live-assistant-scroll").verticalBar(Qt::ScrollBarAlwaysOn).make(this);
    scroll->setMinimumSize(minimumContentSize);
    panel_ = new LiveAssistantPanel(model, false, scroll);
    scroll->setWidget(panel_);
    layout->addWidget(scroll);
    setMinimumSize(minimumContentSize);
    resize(initialSize);
}

// Adding the area's own origin keeps the result right on a screen that doesn't start at 0,0. For
// an area at 0,0 of 1920x1040 and a 440x560 window, x is 1920 - 440 - 24 = 1456 and y is 120.
QPoint LiveAssistantWindow::placement(const QRect& available, const QSize& size) {
    return {available.x() + available.width() - size.width() - rightInset, available.y() + topInset};
}

void LiveAssistantWindow::present() {
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Takes the larger width and height of the two, so the size used for placing is never
            // below the widget's own.
            const QSize frame = frameGeometry().size().expandedTo(size());
            move(placement(screen->availableGeometry(), frame));
        }
        show();
        placeOnAllDesktops(*this);
    }
    raise();
    activateWindow();
}

LiveAssistantWindow::ShortcutAction LiveAssistantWindow::shortcutAction(bool isRecording, bool visible, bool active) {
    if (!isRecording) {
        return ShortcutAction::none;
    }
    // A visible window that lacks focus is brought forward rather than hidden, so hiding it then
    // takes a second press.
    return visible && active ? ShortcutAction::hide : ShortcutAction::show;
}

void LiveAssistantWindow::toggle(bool isRecording) {
    switch (shortcutAction(isRecording, isVisible(), isActiveWindow())) {
    case ShortcutAction::none:
        return;
    case ShortcutAction::hide:
        hide();
        return;
    case ShortcutAction::show:
        present();
        return;
    }
}

} // namespace mirvak
