/*
 * Turns key presses anywhere on the display into callbacks. The constructor opens an X connection
 * and starts a reader thread; grab() registers a key with the server and stores its callback in
 * bindings_, where run() looks up each press. The mutex guards bindings_ and layoutChanged_, which
 * callers and the reader share, and is not held during a callback. The eventfd wake_ ends the
 * reader, which must be joined before the connection closes.
 */
#include "Mirvak/platform/GlobalKeyGrabber.h"

#include "Mirvak/platform/KeyboardLayout.h"
#include "Mirvak/platform/X11Display.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace mirvak {

namespace {

// NumLock is Mod2 and CapsLock is Lock on every common keymap.
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
// The four variants requested for one hot key: Control (4) is grabbed as 4, 20, 6 and 22.
constexpr std::array<std::uint16_t, 4> lockStates{0, numLock, capsLock, numLock | capsLock};
constexpr std::uint16_t relevant = GlobalKeyGrabber::shift | GlobalKeyGrabber::control | GlobalKeyGrabber::alt |
                                   GlobalKeyGrabber::super;

} // namespace

// Each early return leaves connection_ null, so available() reports false and the destructor has
// nothing to undo.
GlobalKeyGrabber::GlobalKeyGrabber(const std::optional<std::string>& display) {
    const char* name = display ? display->c_str() : std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return;
    }
    int screenNumber = 0;
    X11Display::Connection connection = X11Display::open(name, &screenNumber);
    if (xcb_connection_has_error(connection.get())) {
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // rem counts the screens left, so a number past the last screen ends at 0 and gives up below.
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        return;
    }
    // Must be set before the thread starts, since run() uses it without a lock.
    connection_ = connection.release();
    root_ = screens.data->root;
    reader_ = std::thread([this] { run(); });
}

// Must not run on the reader thread, that is from a callback, because a thread cannot join itself.
// The join also waits for a callback in progress.
GlobalKeyGrabber::~GlobalKeyGrabber() {
    if (connection_ == nullptr) {
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    reader_.join();
    // Disconnecting releases every grab of this connection.
    xcb_disconnect(connection_);
    ::close(wake_);
}

// The weak pointer lets the grabber end with its last holder; the next call then makes a new one.
// The lock gives simultaneous first callers the same object.
std::shared_ptr<GlobalKeyGrabber> GlobalKeyGrabber::shared() {
    static std::mutex mutex;
    static std::weak_ptr<GlobalKeyGrabber> current;
    std::lock_guard lock(mutex);
    auto grabber = current.lock();
    if (!grabber) {
        grabber = std::make_shared<GlobalKeyGrabber>();
        current = grabber;
    }
    return grabber;
}

std::optional<KeyboardLayout> GlobalKeyGrabber::layout() const {
    // A connection of its own: the reader thread owns the event queue of
    // the grabbing one.
    const X11Display::Connection connection = X11Display::open();
    if (!available() || xcb_connection_has_error(connection.get())) {
        return std::nullopt;
    }
    return KeyboardLayout::current(connection.get());
}

GlobalKeyGrabber::Result GlobalKeyGrabber::grab(std::uint16_t keyCode, std::uint16_t modifiers,
                                                std::function<void()> pressed) {
    // X key codes are one byte: the cast below would turn 294 into 38, another key.
    if (!available() || keyCode > 255) {
        return Result::failed;
    }
    modifiers &= relevant;
    {
        // X lets a client grab its own combination twice; for the callers
        // that is a clash like any other.
        std::lock_guard lock(mutex_);
        if (bindings_.count({keyCode, modifiers}) != 0) {
            return Result::taken;
        }
    }
    std::array<xcb_void_cookie_t, lockStates.size()> cookies{};
    for (std::size_t index = 0; index < lockStates.size(); ++index) {
        // All four requests go out before any result is awaited. The async modes keep keyboard and
        // pointer running; a sync grab would freeze input until released by a request that run()
        // does not send.
        cookies[index] = xcb_grab_key_checked(connection_, 1, root_, modifiers | lockStates[index],
                                              static_cast<xcb_keycode_t>(keyCode), XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC);
    }
    Result result = Result::grabbed;
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            result = error->error_code == XCB_ACCESS ? Result::taken : Result::failed;
            std::free(error);
        }
    }
    if (result != Result::grabbed) {
        // Some lock states may have been grabbed before one was refused.
        sendUngrabs(keyCode, modifiers);
        return result;
    }
    std::lock_guard lock(mutex_);
    bindings_[{static_cast<std::uint16_t>(keyCode), modifiers}] = std::move(pressed);
    return result;
}

// The binding goes first, so a press still queued finds nothing to call. A callback that run() has
// already copied may still run afterwards.
void GlobalKeyGrabber::ungrab(std::uint16_t keyCode, std::uint16_t modifiers) {
    if (!available()) {
        return;
    }
    modifiers &= relevant;
    {
        std::lock_guard lock(mutex_);
        bindings_.erase({keyCode, modifiers});
    }
    sendUngrabs(keyCode, modifiers);
}

void GlobalKeyGrabber::sendUngrabs(std::uint16_t keyCode, std::uint16_t modifiers) {
    for (const std::uint16_t locks : lockStates) {
        xcb_ungrab_key(connection_, static_cast<xcb_keycode_t>(keyCode), root_, modifiers | locks);
    }
    // A round trip, so that the keys are free once this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void GlobalKeyGrabber::setLayoutChanged(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    layoutChanged_ = std::move(changed);
}

void GlobalKeyGrabber::run() {
    std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(connection_), POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
    while (true) {
        // Empties XCB's own queue before sleeping: one read can bring in several events, and
        // poll() sees just what is still in the socket.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const std::uint8_t type = event->response_type & 0x7f;
            std::function<void()> call;
            if (type == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
                std::lock_guard lock(mutex_);
                // Masked as in grab(), so the keys agree: Control with NumLock on arrives as 20
                // and is looked up as 4.
                const auto found = bindings_.find({press->detail, static_cast<std::uint16_t>(press->state & relevant)});
                if (found != bindings_.end()) {
                    // Copied so that it runs after the mutex is released; a callback may then call
                    // grab() or ungrab(), which lock it again.
                    call = found->second;
                }
            } else if (type == XCB_MAPPING_NOTIFY) {
                const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
                if (mapping->request != XCB_MAPPING_POINTER) {
                    std::lock_guard lock(mutex_);
                    call = layoutChanged_;
                }
            }
            std::free(event);
            if (call) {
                call();
            }
        }
        // A null event means either an empty queue or a broken connection; this tells them apart.
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents & POLLIN) {
            return;
        }
    }
}

} // namespace mirvak
