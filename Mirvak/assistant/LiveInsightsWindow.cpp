/*
 * Builds one tool window around one panel on first use and gives it a fixed corner of the primary
 * screen each time it goes from hidden to visible. Each `show` runs the same three stages: create
 * if missing, place if hidden, raise.
 */
#include "Mirvak/assistant/LiveInsightsWindow.h"

#include "Mirvak/assistant/LiveInsightsPanel.h"
#include "Mirvak/ui/PlaceOnAllDesktops.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirvak {

LiveInsightsWindow& LiveInsightsWindow::shared() {
    static LiveInsightsWindow window;
    return window;
}

void LiveInsightsWindow::show(LiveInsightsSource& source) {
    // `window_` is a `QPointer`, so it reads null again if the widget is ever destroyed, and this
    // branch then builds a new one.
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        window->setObjectName("live-insights-window");
        window->setWindowTitle("Live Insights");
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(width, height);
        window->setMinimumSize(minimumWidth, minimumHeight);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = ScrollPane().horizontalBar(Qt::ScrollBarAsNeeded).make(window);
        panel_ = new LiveInsightsPanel(source, false);
        scroll->setWidget(panel_);
        layout->addWidget(scroll);
        window_ = window;
    }
    if (!window_->isVisible()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const auto place = [&] {
            if (screen) {
                const QRect available = screen->availableGeometry();
                // `QRect::right()` is one less than the true edge, hence the + 1. With an area
                // 1920 wide starting at 0 and a frame of 380, x is 1919 + 1 - 16 - 380 = 1524.
                window_->move(available.right() + 1 - rightInset - window_->frameGeometry().width(),
                              available.top() + topInset);
            }
        };
        place();
        window_->show();
        // The frame's width is known once the window is shown; the corner
        // is measured on the frame.
        place();
        placeOnAllDesktops(*window_);
    }
    window_->raise();
}

} // namespace mirvak
