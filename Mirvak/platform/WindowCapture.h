#pragma once

#include "MirvakCore/platform/DomainError.h"
#include "Mirvak/platform/WindowFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// A window that can be captured, as the X server describes it now.
struct CapturableWindow {
    std::uint32_t windowID = 0;
    // The process that owns the window, 0 when the server cannot tell.
    std::int64_t processID = 0;
    // The window's origin on the root window (its frame without the
    // window manager's decoration).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // False while the window is not shown (minimised or withdrawn).
    bool viewable = false;
    // _NET_WM_NAME, else WM_NAME, as valid UTF-8 (an invalid sequence
    // becomes U+FFFD); empty when the window has neither.
    std::string title;
    // The class part of WM_CLASS ("firefox", "zoom"); empty when unset.
    std::string applicationClass;
    // _NET_WM_WINDOW_TYPE is unset or names a normal window first (not a
    // dialog, splash screen, utility or tool bar).
    bool normalType = true;
    // The window asks to be left out of task lists (_NET_WM_STATE holds
    // _NET_WM_STATE_SKIP_TASKBAR), as helpers and floating panels do.
    bool skipsTaskbar = false;
};

// A still picture of a window, or one of its icons: `width` × `height`
// pixels row by row, each 0xAARRGGBB with straight (not premultiplied)
// alpha.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct WindowCaptureConfiguration {
    // The X11 window id, as in the window manager's client list.
    std::uint32_t windowID = 0;
    double minimumFrameInterval = 1.0 / 15;
    // How many captured pictures may be held downstream at once; while all
    // are held, ticks produce no new picture.
    int queueDepth = 3;
    bool showsCursor = true;
    // How long, in seconds, the capture waits for the application to draw
    // what the window system asked it to (see below) before it reads the
    // window as it is: a program that never answers is still recorded.
    double drawingPatience = 3.0;
};

// Records one window of the X server (X11, or XWayland under a Wayland
// desktop) as a stream of frames at its native size.
//
// The window is read from its off-screen copy (Composite), so it is
// recorded also while other windows cover it. On every tick of the frame
// clock the capture reports one frame: complete with a new picture when the
// window's content (or the pointer over it) changed, idle when nothing
// changed, suspended while the window is not shown. When the window is
// destroyed or the display connection breaks, the stream stops with an
// error. Frames and the stop are reported on the capture's own thread.
//
// Without a compositing window manager the off-screen copy starts from
// what the screen showed: the parts of the window that other windows
// covered hold nothing (black) until the application has drawn them
// again, which the server asks it to at once. The same holds after the
// window is shown again or grows. The capture never reads a picture
// before the application has drawn every part it was asked to (or
// `drawingPatience` has passed): until a first picture exists the ticks
// report blank frames, later ones idle frames, so that a recording never
// starts on black where the window shows its content.
class WindowCapture {
public:
    // The error domain of window capture failures: the domain of the
    // platform service this layer stands in for, so that capture journals
    // classify failures alike whatever the backend.
    static constexpr const char* errorDomain = "SCStreamErrorDomain";

    enum class ErrorCode : int {
        noDisplay = 1,
        missingExtension = 2,
        windowNotFound = 3,
        windowClosed = 4,
        connectionLost = 5,
        unsupportedFormat = 6,
    };
    using FrameHandler = std::function<void(WindowFrame frame)>;
    using StopHandler = std::function<void(const DomainError& error)>;

    // Describes the window with that id, or nothing when there is none.
    // Throws a `DomainError` when no X display can be reached, saying so
    // plainly under a Wayland session without XWayland.
    static std::optional<CapturableWindow> describe(std::uint32_t windowID);
    // The window manager's client windows (_NET_CLIENT_LIST), in its order,
    // without desktop and dock windows (the desktop's background and its
    // panels); with no window manager running, the shown top-level windows
    // that are not pop-ups (override-redirect). Windows that vanish while
    // being read are left out. Throws as describe() does.
    static std::vector<CapturableWindow> clientWindows();
    // One picture of the window as it is now, from its off-screen copy
    // (Composite), opaque and without the pointer, on a connection of its
    // own that is closed again before returning: safe to call from any
    // thread. Throws a `DomainError`: `windowNotFound` when the window is
    // gone or not shown (it has no picture then), `missingExtension`,
    // `unsupportedFormat`, or as describe() does.
    static WindowPicture picture(std::uint32_t windowID);
    // The window's own icon (_NET_WM_ICON) best suited to be shown at
    // `side` pixels: the smallest one at least twice that size (sharp on a
    // high-density screen), else the largest one at least `side` pixels
    // wide and high; nothing when the window offers none that large.
    static std::optional<WindowPicture> icon(std::uint32_t windowID, int side);

    WindowCapture(WindowCaptureConfiguration configuration, FrameHandler frames, StopHandler stopped);
    ~WindowCapture();
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;

    // Connects, prepares the window and starts the frame clock. Throws a
    // `DomainError`; called once.
    void start();
    // Ends the stream; blocks until no handler runs any more. Never call it
    // from a handler.
    void stop();

private:
    struct Session;

    WindowCaptureConfiguration configuration_;
    FrameHandler frames_;
    StopHandler stopped_;
    std::unique_ptr<Session> session_;
};

} // namespace mirvak
