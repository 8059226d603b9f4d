#pragma once

#include "Mirvak/platform/WindowFrame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace mirvak {

// What a floating guide asks the X server about the other applications'
// windows, on a connection of its own kept open for the object's life:
// which application is in front (_NET_ACTIVE_WINDOW), and where the front
// window of a companion application stands (_NET_CLIENT_LIST_STACKING,
// walked from the top). Coordinates are the root window's, in pixels.
//
// Without a display (a Wayland session without XWayland) every answer is
// empty. Not thread-safe: one thread (the GUI thread) uses one object.
class DesktopWindowStack {
public:
    // A companion window must be larger than this on both sides, so that a
    // splash screen or a small dialog of the companion does not count.
    static constexpr int minimumCompanionSide = 200;

    struct Frontmost {
        std::uint32_t window = 0;
        // The class part of WM_CLASS; empty when unset.
        std::string windowClass;
        // 0 when the server cannot tell.
        std::int64_t processID = 0;
    };

    // One client window as the companion search weighs it.
    struct Client {
        std::string windowClass;
        bool mapped = false;
        // A normal window (type unset or _NET_WM_WINDOW_TYPE_NORMAL first).
        bool normal = true;
        // The outer frame: the window with the window manager's decoration
        // (_NET_FRAME_EXTENTS) around it.
        FrameRect frame;
    };

    DesktopWindowStack();
    ~DesktopWindowStack();
    DesktopWindowStack(const DesktopWindowStack&) = delete;
    DesktopWindowStack& operator=(const DesktopWindowStack&) = delete;

    bool connected() const { return connection_ != nullptr; }
    // The active window's application; none when no window is active.
    std::optional<Frontmost> frontmost();
    // The frame of the topmost mapped, normal client window whose class
    // belongs to `identity` (as ApplicationIdentity names it) and that is
    // larger than minimumCompanionSide both ways.
    std::optional<FrameRect> companionFrame(const std::string& identity);
    // A compositing manager runs (_NET_WM_CM_Sn has an owner), so that a
    // window's opacity shows.
    bool compositing();
    // The outer frame of one of our own client windows, read from the
    // server; none while it is not mapped (nor yet framed) or is gone.
    std::optional<FrameRect> mappedFrame(std::uint32_t window);

    // The companion rule over a stack listed from the top.
    static std::optional<FrameRect> companionFrame(const std::vector<Client>& fromTop, const std::string& identity);
    // The classes of the file managers that stand in for the desktop's
    // file viewer, compared ignoring ASCII case.
    static bool isFileManagerClass(const std::string& windowClass);

private:
    std::optional<Client> describe(std::uint32_t window);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    int screenNumber_ = 0;
    std::uint32_t activeAtom_ = 0;
    std::uint32_t stackingAtom_ = 0;
    std::uint32_t typeAtom_ = 0;
    std::uint32_t normalAtom_ = 0;
    std::uint32_t extentsAtom_ = 0;
    std::uint32_t pidAtom_ = 0;
    std::uint32_t compositorAtom_ = 0;
};

// Reports that the active window changed: the root window's
// _NET_ACTIVE_WINDOW property, heard on a connection of its own whose
// descriptor the owner watches (a socket notifier on the GUI thread) and
// then drains with takeChange().
class ActiveWindowWatcher {
public:
    ActiveWindowWatcher();
    ~ActiveWindowWatcher();
    ActiveWindowWatcher(const ActiveWindowWatcher&) = delete;
    ActiveWindowWatcher& operator=(const ActiveWindowWatcher&) = delete;

    // -1 without a display.
    int descriptor() const;
    // Reads every waiting event; true when one of them changed the active
    // window. Never blocks.
    bool takeChange();

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t activeAtom_ = 0;
};

} // namespace mirvak
