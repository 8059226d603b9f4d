#pragma once

#include "Mirvak/platform/KeyboardLayout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct xcb_connection_t xcb_connection_t;

namespace mirvak {

// System-wide hot keys on X11: key grabs on the root window over a
// connection of its own, read by a thread of its own. A grab is taken with
// and without NumLock and CapsLock, since X matches the modifier state
// exactly and the key would otherwise die while either lock is on.
//
// Callbacks run on the grabber's thread; callers move them where they
// belong.
class GlobalKeyGrabber {
public:
    // X modifier bits, as in the core protocol's key masks.
    enum Modifier : std::uint16_t {
        shift = 1u << 0,
        control = 1u << 2,
        alt = 1u << 3,   // Mod1
        super = 1u << 6, // Mod4
    };
    enum class Result { grabbed, taken, failed };

    // Connects to the display in DISPLAY (or `display`); unavailable() when
    // there is no X server to talk to (a pure Wayland session).
    explicit GlobalKeyGrabber(const std::optional<std::string>& display = std::nullopt);
    ~GlobalKeyGrabber();
    GlobalKeyGrabber(const GlobalKeyGrabber&) = delete;
    GlobalKeyGrabber& operator=(const GlobalKeyGrabber&) = delete;

    // The one grabber of the application, made on first use.
    static std::shared_ptr<GlobalKeyGrabber> shared();

    bool available() const { return connection_ != nullptr; }
    // The server's current layout, for turning characters into key codes.
    std::optional<KeyboardLayout> layout() const;

    // Grabs the key with exactly these modifiers (any of the lock states)
    // and calls `pressed` at each press. `taken` when another client holds
    // the combination; nothing stays grabbed then.
    Result grab(std::uint16_t keyCode, std::uint16_t modifiers, std::function<void()> pressed);
    void ungrab(std::uint16_t keyCode, std::uint16_t modifiers);

    // Called (on the grabber's thread) when the keyboard mapping or layout
    // changes; key codes of characters may have moved.
    void setLayoutChanged(std::function<void()> changed);

private:
    void run();
    void sendUngrabs(std::uint16_t keyCode, std::uint16_t modifiers);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    int wake_ = -1; // eventfd that ends the reader
    std::thread reader_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::function<void()>> bindings_;
    std::function<void()> layoutChanged_;
};

} // namespace mirvak
