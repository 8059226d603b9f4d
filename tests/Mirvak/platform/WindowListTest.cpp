// The X server's client windows as the window list reads them, from
// windows this test makes itself: a title that is not valid UTF-8 is
// repaired, desktop and dock windows are left out, and on a display
// without a window manager the shown top-level windows are the list.
#include "Mirvak/platform/WindowCapture.h"
#include "Mirvak/platform/X11Display.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Text.h"
#include "tests/Mirvak/platform/ListedWindow.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace mirvak {
namespace {

// A connection of this test's own to an X display, making plain windows.
class Display {
public:
    explicit Display(const char* name = nullptr) : connection_(X11Display::open(name).release()) {
        if (xcb_connection_has_error(connection_) != 0) {
            throw std::runtime_error("no X display");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, name.size(), name.c_str()),
                                            nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    // A 200×150 top-level window named `title` (UTF8_STRING, bytes as
    // given) of class "mirvak-test"; shown when `map`.
    xcb_window_t window(const std::string& title, bool map, bool overrideRedirect = false,
                        std::optional<std::string> type = std::nullopt) {
        const xcb_window_t id = xcb_generate_id(connection_);
        const std::uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 10, 10, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            title.size(), title.data());
        static constexpr char windowClass[] = "mirvak-test\0mirvak-test";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof windowClass, windowClass);
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        if (type) {
            const xcb_atom_t kind = atom(*type);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &kind);
        }
        if (map) {
            xcb_map_window(connection_, id);
        }
        xcb_aux_sync();
        return id;
    }

private:
    // Every request so far has reached the server.
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

std::optional<CapturableWindow> listed(std::uint32_t id) {
    return test::listedWindow(WindowCapture::clientWindows(), &CapturableWindow::windowID, id);
}

using test::eventually;

TEST(WindowList, ATitleThatIsNotValidUtf8IsRepaired) {
    Display display;
    const xcb_window_t window = display.window("Weekly \xff\xfe sync \xe2\x82", false);
    const auto described = WindowCapture::describe(window);
    ASSERT_TRUE(described);
    EXPECT_TRUE(text::isValidUtf8(described->title)) << described->title;
    EXPECT_EQ(described->title, text::sanitizedUtf8("Weekly \xff\xfe sync \xe2\x82"));
    EXPECT_TRUE(described->title.starts_with("Weekly ")) << described->title;
}

TEST(WindowList, DesktopAndDockWindowsAreLeftOut) {
    Display display;
    const xcb_window_t dock = display.window("mirvak-dock", true, false, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t desktop = display.window("mirvak-desktop", true, false, "_NET_WM_WINDOW_TYPE_DESKTOP");
    // Made last, so once the window manager lists it, it has taken in the
    // others too.
    const xcb_window_t normal = display.window("mirvak-normal", true, false, "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(eventually([&] { return listed(normal).has_value(); }));
    EXPECT_EQ(listed(normal)->title, "mirvak-normal");
    EXPECT_FALSE(listed(dock));
    EXPECT_FALSE(listed(desktop));
}

// A display of its own without a window manager (an X server that reports
// its display number once it accepts connections).
TEST(WindowList, WithoutAWindowManagerTheShownTopLevelWindowsAreListed) {
    ChildProcess::Options server;
    server.executable = "Xvfb";
    server.arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    server.standardError = ChildProcess::Stream::null;
    ChildProcess xvfb(std::move(server));
    const auto number = xvfb.readLine();
    ASSERT_TRUE(number) << "the X server did not start";
    const std::string name = ":" + *number;
    {
        Display bare(name.c_str());
        const xcb_window_t shown = bare.window("Shown", true);
        const xcb_window_t hidden = bare.window("Hidden", false);
        const xcb_window_t popup = bare.window("Popup", true, true);
        const xcb_window_t dock = bare.window("Dock", true, false, "_NET_WM_WINDOW_TYPE_DOCK");
        test::ScopedEnvironment environment;
        environment.set("DISPLAY", name);
        const auto windows = WindowCapture::clientWindows();
        std::vector<std::uint32_t> ids;
        for (const CapturableWindow& window : windows) {
            ids.push_back(window.windowID);
        }
        EXPECT_EQ(ids, std::vector<std::uint32_t>{shown});
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].title, "Shown");
        EXPECT_EQ(windows[0].applicationClass, "mirvak-test");
        EXPECT_EQ(windows[0].processID, ::getpid());
        EXPECT_TRUE(windows[0].viewable);
        (void)hidden;
        (void)popup;
        (void)dock;
    }
    xvfb.terminate();
    xvfb.wait();
}

} // namespace
} // namespace mirvak
