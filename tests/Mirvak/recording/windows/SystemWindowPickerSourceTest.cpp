#include "Mirvak/platform/WindowCapture.h"
#include "Mirvak/platform/X11Display.h"
#include "Mirvak/recording/SystemWindowPickerSource.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"

#include <QApplication>
#include <QEventLoop>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace mirvak {
namespace {

using test::TestProcess;

// Path of the helper program that shows a window. Callers pass its options first, then the
// application name, then the title, as in --size 100x300, Narrow, Narrow window.
std::string x11Windows() { return std::string(MIRVAK_BINARY_DIR) + "/tests/x11-windows"; }

// Polls done while serving Qt events, and returns false once the bound has passed. The condition
// is tested before the clock, so it is evaluated at least once even with a bound of zero, and one
// that already holds returns true without serving any event.
bool serveUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // This call returns as soon as no events are pending, 20 ms being its upper limit, so the
        // sleep below is what keeps the loop from spinning.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// An X server of 2560 × 1600 with a window manager, private to this
// program, so that windows as large as a desktop's fit on it. The server
// picks a free display number itself and reports it once it accepts
// connections; a number chosen by looking for lock files could belong to
// another server whose files live in another /tmp. The folder's cases run
// on a desktop of their own ("own-desktop" in LABELS), since what they
// list are the windows of this user's processes.
class PrivateDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ChildProcess::Options options;
        options.executable = "Xvfb";
        // With -displayfd 1 the server writes its display number to standard output, where
        // readLine picks it up below. -noreset keeps the server from resetting itself when its
        // last client disconnects, which can happen between cases.
        options.arguments = {"-displayfd", "1", "-screen", "0", "2560x1600x24", "+extension",
                             "Composite", "-nolisten", "tcp", "-noreset"};
        options.standardError = ChildProcess::Stream::null;
        server_ = std::make_unique<ChildProcess>(std::move(options));
        const auto number = server_->readLine();
        ASSERT_TRUE(number) << "Xvfb did not start";
        display_ = ":" + *number;
        environment_ = std::make_unique<test::ScopedEnvironment>();
        // Has to come before the manager, the helpers and this process's own connections, none of
        // which is given a display explicitly. A reported number of 7 becomes ":7".
        environment_->set("DISPLAY", display_);
        manager_ = std::make_unique<TestProcess>(std::vector<std::string>{"openbox", "--sm-disable"});
        // Windows shown while the manager is still starting are taken over
        // in a pass of its own; the tests begin once it manages new ones.
        ASSERT_TRUE(serveUntil([] { return managerRunning(); })) << "openbox did not start";
        // It announces itself before it has finished starting, and a window
        // shown in between is never managed: show probes until one is.
        bool ready = false;
        // A window the manager missed stays missed, so every attempt shows a fresh one and gives
        // it a second to be listed.
        for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
            TestProcess probe({x11Windows(), "Probe", "Probe window"});
            ready = managed({"Probe window"}, std::chrono::seconds(1));
        }
        ASSERT_TRUE(ready) << "openbox does not manage windows";
        // A bound of zero makes managed a single look. The outer wait repeats it until the last
        // probe, which went out of scope with its iteration, has left the client list and cannot
        // be counted by the first case.
        serveUntil([] { return !managed({"Probe window"}, std::chrono::seconds(0)); });
    }

    // The next test begins once the window manager has let go of every
    // window of this one.
    void TearDown() override {
        // The processes and windows local to the test body are already destroyed here. What
        // remains is the manager's delay in dropping them from its list.
        EXPECT_TRUE(serveUntil([] { return WindowCapture::clientWindows().empty(); }, std::chrono::seconds(10)));
    }

    // Tells whether a window manager has announced itself, by looking for its check property on
    // the root window. It opens a new connection per call, which the Connection handle closes on
    // return.
    static bool managerRunning() {
        const X11Display::Connection opened = X11Display::open();
        xcb_connection_t* connection = opened.get();
        bool running = false;
        const std::string name = "_NET_SUPPORTING_WM_CHECK";
        // The argument 1 asks for the atom only if it exists, so before any client has created the
        // name the reply holds XCB_ATOM_NONE and the property is not queried.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // One 32-bit window id is requested, so a set property yields 4 bytes and an absent
            // one 0. Replies belong to the caller and are released with free, which accepts null.
            running = property != nullptr && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
        return running;
    }
    // Ends the manager before the server it is connected to, and waits for the server so that its
    // process is reaped. The members may still be null if the setup stopped halfway.
    static void TearDownTestSuite() {
        manager_.reset();
        if (server_) {
            server_->terminate();
            server_->wait();
        }
        server_.reset();
        environment_.reset();
    }

    // Waits until the window manager lists windows with all these titles.
    static bool managed(const std::vector<std::string>& titles, std::chrono::seconds bound = std::chrono::seconds(20)) {
        // Takes a new listing on each poll. Windows beyond the requested titles do not matter: for
        // Main given twice, two or more windows of that title satisfy the wait.
        return serveUntil([&] {
            const std::vector<CapturableWindow> windows = WindowCapture::clientWindows();
            // A title given twice waits for two windows of that title.
            return std::all_of(titles.begin(), titles.end(), [&](const std::string& title) {
                return std::count_if(windows.begin(), windows.end(),
                                     [&](const CapturableWindow& w) { return w.title == title; }) >=
                       std::count(titles.begin(), titles.end(), title);
            });
        },
                          bound);
    }

    // The source's answer to one listing.
    static std::vector<WindowPickerItem> list(SystemWindowPickerSource& source) {
        std::optional<WindowPickerSource::Listing> answer;
        source.windows({}, [&](WindowPickerSource::Listing listing) { answer = std::move(listing); });
        EXPECT_TRUE(serveUntil([&] { return answer.has_value(); }));
        // No answer in time and an answer of another alternative are both reported here. The empty
        // result then fails the caller's size check before it indexes anything.
        if (!answer || !std::holds_alternative<std::vector<WindowPickerItem>>(*answer)) {
            ADD_FAILURE() << "the listing failed";
            return {};
        }
        return std::get<std::vector<WindowPickerItem>>(*answer);
    }

    static std::string display_;
    static std::unique_ptr<ChildProcess> server_;
    static std::unique_ptr<TestProcess> manager_;
    static std::unique_ptr<test::ScopedEnvironment> environment_;
};

std::string PrivateDisplay::display_;
std::unique_ptr<ChildProcess> PrivateDisplay::server_;
std::unique_ptr<TestProcess> PrivateDisplay::manager_;
std::unique_ptr<test::ScopedEnvironment> PrivateDisplay::environment_;

// A normal window of this very process.
class OwnWindow {
public:
    // release takes the connection out of its handle, so the destructor must disconnect it. The
    // window lives as long as this connection, and disconnecting makes the server destroy it.
    OwnWindow() : connection_(X11Display::open().release()) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 500, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string title = "Own window";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        // WM_CLASS holds two strings, each ended by a NUL: 4 bytes for "own" and 4 for "Own". The
        // length 8 is given explicitly because construction from the literal alone would stop at
        // the first NUL.
        const std::string windowClass = std::string("own\0Own\0", 8);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
        xcb_map_window(connection_, window_);
        // Requests are buffered and no reply is awaited here, so without the flush the window
        // might never appear.
        xcb_flush(connection_);
    }
    ~OwnWindow() { xcb_disconnect(connection_); }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
};

TEST_F(PrivateDisplay, OnlyOrdinaryShownWindowsOfOtherApplicationsAreListedInOrder) {
    TestProcess appTen({x11Windows(), "App 10", "Main"});
    TestProcess appTwo({x11Windows(), "App 2", "Main"});
    TestProcess narrow({x11Windows(), "--size", "100x300", "Narrow", "Narrow window"});
    TestProcess helper({x11Windows(), "--skip-taskbar", "Helper", "Helper window"});
    TestProcess dock({x11Windows(), "--type", "dock", "Panel", "Panel window"});
    TestProcess hidden({x11Windows(), "--unmapped", "Hidden", "Hidden window"});
    OwnWindow own;
    // Also waits for windows the source must leave out. Their absence from its list then comes
    // from its selection, not from their appearing late.
    ASSERT_TRUE(managed({"Main", "Main", "Narrow window", "Helper window", "Own window"}));
    const std::vector<CapturableWindow> all = WindowCapture::clientWindows();
    ASSERT_EQ(std::count_if(all.begin(), all.end(), [](const CapturableWindow& w) { return w.title == "Main"; }), 2);

    SystemWindowPickerSource source;
    const std::vector<WindowPickerItem> items = list(source);
    ASSERT_EQ(items.size(), 2u);
    // The numbers in the names are compared as numbers: 2 comes before 10, although App 10 was
    // started first and would also come first in a plain character comparison.
    EXPECT_EQ(items[0].window.app, "App 2");
    EXPECT_EQ(items[1].window.app, "App 10");
    EXPECT_EQ(items[0].window.title, "Main");
    EXPECT_EQ(source.windowsByID().size(), 2u);
    EXPECT_TRUE(source.windowsByID().contains(items[1].window.id));
}

TEST_F(PrivateDisplay, PreviewsFitTheBoxWithTheWindowsProportions) {
    TestProcess small({x11Windows(), "--size", "200x150", "--color", "c03030", "Small", "Small window"});
    TestProcess large({x11Windows(), "--size", "2560x1440", "--color", "3060c0", "Large", "Large window"});
    TestProcess wide({x11Windows(), "--size", "1000x200", "--color", "30a050", "Wide", "Wide window"});
    ASSERT_TRUE(managed({"Small window", "Large window", "Wide window"}));

    auto model = std::make_unique<WindowPickerModel>();
    bool listed = false;
    model->reload({}, [&] { listed = true; });
    ASSERT_TRUE(serveUntil([&] { return listed; }));
    ASSERT_EQ(model->items().size(), 3u);
    // Application, preview size, the colour of its page.
    struct Row {
        const char* app;
        QSize size;
        QColor color;
    };
    // Expected sizes in a box of 640 × 360: 2560 × 1440 shrinks to a quarter, 200 × 150 grows by
    // 2.4 to 480 × 360, and 1000 × 200 shrinks by 0.64 to 640 × 128. The rows follow the
    // application names, not the order of starting.
    const Row rows[] = {{"Large", {640, 360}, QColor(0x30, 0x60, 0xc0)},
                        {"Small", {480, 360}, QColor(0xc0, 0x30, 0x30)},
                        {"Wide", {640, 128}, QColor(0x30, 0xa0, 0x50)}};
    for (std::size_t index = 0; index < 3; ++index) {
        ASSERT_EQ(model->items()[index].window.app, rows[index].app);
        model->loadThumbnail(model->items()[index].window.id, model->revision());
    }
    ASSERT_TRUE(serveUntil([&] { return model->thumbnails().size() == 3; }));
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(rows[index].app);
        const QImage& preview = model->thumbnails().at(model->items()[index].window.id);
        EXPECT_EQ(preview.size(), rows[index].size);
        // Below the band across the top the window shows its background.
        const QColor shown = preview.pixelColor(preview.width() / 2, preview.height() * 3 / 4);
        // Each channel may differ by 12, so a red of 192 passes from 180 to 204.
        EXPECT_NEAR(shown.red(), rows[index].color.red(), 12);
        EXPECT_NEAR(shown.green(), rows[index].color.green(), 12);
        EXPECT_NEAR(shown.blue(), rows[index].color.blue(), 12);
    }

    // The sheet as the user sees it with these previews.
    WindowPickerView view(std::move(model), true, "Meeting window", [](const WindowChoice&) {});
    view.show();
    // The model was moved into the view, so from here on it is reached through view.model().
    ASSERT_TRUE(serveUntil([&] { return view.model().thumbnails().size() == 3 && !view.model().isLoading(); }));
    QApplication::processEvents();
    ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact("window-picker-real-previews.png").string())));
}

TEST_F(PrivateDisplay, AWindowHiddenAfterTheListingShowsPreviewUnavailable) {
    TestProcess meeting({x11Windows(), "Meeting", "Call window"});
    ASSERT_TRUE(managed({"Call window"}));
    WindowPickerModel model;
    bool listed = false;
    model.reload({}, [&] { listed = true; });
    ASSERT_TRUE(serveUntil([&] { return listed; }));
    ASSERT_EQ(model.items().size(), 1u);
    const std::uint32_t id = model.items()[0].window.id;
    // The model still holds the listed item while its window is unmapped. Waiting for xdotool,
    // which with --sync returns after the unmapping, ensures that the preview is requested from a
    // window already hidden.
    TestProcess unmap({"xdotool", "windowunmap", "--sync", std::to_string(id)});
    ASSERT_TRUE(unmap.waitForExit(std::chrono::seconds(10)));
    model.loadThumbnail(id, model.revision());
    ASSERT_TRUE(serveUntil([&] { return model.unavailablePreviews().contains(id); }));
    EXPECT_TRUE(model.thumbnails().empty());
}

} // namespace
} // namespace mirvak
