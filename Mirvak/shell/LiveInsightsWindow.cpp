/*
 * Keeps one floating window for the insights panel, built at the first request and reused
 * afterwards. Whenever it goes from hidden to visible it is put in the upper right corner of the
 * primary screen and, under X11, asked onto every workspace. A request for a window already
 * visible only raises it.
 */
#include "Mirvak/shell/LiveInsightsWindow.h"

#include "Mirvak/shell/LiveInsightsPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstring>

namespace mirvak {

namespace {

// Marks the window for every workspace (_NET_WM_DESKTOP 0xFFFFFFFF): as a
// property before it is mapped, and as a request to the window manager
// once it is.
void placeOnAllWorkspaces(QWidget* window) {
    // Null when Qt runs on another platform than X11, such as Wayland; the window then simply
    // stays on its own workspace.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const char name[] = "_NET_WM_DESKTOP";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) {
        return;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    // winId creates the native window if there is none yet, so the id is valid for the requests
    // below.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom, XCB_ATOM_CARDINAL, 32, 1, &all);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom;
        event.data.data32[0] = all;
        event.data.data32[1] = 1; // a normal application asks
        // Sent to the root window with the substructure masks, because that is where a window
        // manager listens for such requests; the window itself would not pass it on.
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // xcb only queues requests, so without the flush they could wait until something else is sent.
    xcb_flush(connection);
}

} // namespace

LiveInsightsWindow& LiveInsightsWindow::shared() {
    static LiveInsightsWindow window;
    return window;
}

void LiveInsightsWindow::show(LiveInsightsSource& source) {
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        window->setObjectName("live-insights-window");
        window->setWindowTitle("Live Insights");
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        // Closing only hides the window, which keeps `window_` and `panel_` usable for the next
        // call.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(width, height);
        window->setMinimumSize(minimumWidth, minimumHeight);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(window);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        panel_ = new LiveInsightsPanel(source, false);
        scroll->setWidget(panel_);
        layout->addWidget(scroll);
        window_ = window;
    }
    // A visible window is not placed again, so it stays where the user dragged it; after closing,
    // it returns to the corner.
    if (!window_->isVisible()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const auto place = [&] {
            if (screen) {
                const QRect available = screen->availableGeometry();
                // QRect's right() is the last column inside: for a screen area from 0 and 1920
                // wide it is 1919, and the 1 added gives the true edge, 1920. The inset and the
                // frame's width are then taken off.
                window_->move(available.right() + 1 - rightInset - window_->frameGeometry().width(),
                              available.top() + topInset);
            }
        };
        place();
        window_->show();
        // The frame's width is known once the window is shown; the corner
        // is measured on the frame.
        place();
        placeOnAllWorkspaces(window_);
    }
    window_->raise();
}

} // namespace mirvak
