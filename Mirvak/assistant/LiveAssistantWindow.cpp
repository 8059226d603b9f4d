#include "Mirvak/assistant/LiveAssistantWindow.h"

#include "Mirvak/assistant/LiveAssistantPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstring>

namespace mirvak {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

} // namespace

LiveAssistantWindow::LiveAssistantWindow(LiveAssistantPanelModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("live-assistant-window");
    setWindowTitle("Ask About This Call");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("live-assistant-scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumSize(minimumContentSize);
    panel_ = new LiveAssistantPanel(model, false, scroll);
    scroll->setWidget(panel_);
    layout->addWidget(scroll);
    setMinimumSize(minimumContentSize);
    resize(initialSize);
}

QPoint LiveAssistantWindow::placement(const QRect& available, const QSize& size) {
    return {available.x() + available.width() - size.width() - rightInset, available.y() + topInset};
}

void LiveAssistantWindow::present() {
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize frame = frameGeometry().size().expandedTo(size());
            move(placement(screen->availableGeometry(), frame));
        }
        show();
        stickToAllWorkspaces();
    }
    raise();
    activateWindow();
}

LiveAssistantWindow::ShortcutAction LiveAssistantWindow::shortcutAction(bool isRecording, bool visible, bool active) {
    if (!isRecording) {
        return ShortcutAction::none;
    }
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

void LiveAssistantWindow::stickToAllWorkspaces() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return; // not an X11 session: the window manager decides
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE) {
        return;
    }
    const auto window = static_cast<xcb_window_t>(winId());
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    // The window is mapped by now, so the window manager must be asked
    // through the root window (a property change alone applies only
    // before mapping); the property is set as well for managers that read
    // it on their own time.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = desktop;
    message.data.data32[0] = allDesktops;
    message.data.data32[1] = 1; // from an ordinary application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace mirvak
