// The window walk over the AT-SPI backend: a meeting application's window
// on the test display read through the accessibility bus, and the windows
// of the X server that can be captured.
#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/AtspiBusElement.h"
#include "Mirvak/detection/AtspiDesktop.h"
#include "Mirvak/platform/CaptureWindowList.h"
#include "tests/support/app/AccessibilityBusFixture.h"
#include "tests/support/app/TestWindow.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <set>

namespace mirvak {
namespace {

class AtspiWindowWalkTest : public test::AccessibilityBusFixture {
protected:
    // Runs `work` on the accessibility thread and waits for its answer.
    template <class F>
    auto onThread(F work) {
        using Result = decltype(work());
        std::promise<Result> promise;
        std::future<Result> answer = promise.get_future();
        thread->post([&] { promise.set_value(work()); });
        return answer.get();
    }

    // The walk of the process's first window, once it lists one.
    struct Seen {
        std::string title;
        std::optional<WindowBounds> frame;
        NativeWindowWalkResult walk;
        std::size_t windows = 0;
    };
    std::optional<Seen> read(std::int32_t processID) {
        return onThread([&]() -> std::optional<Seen> {
            for (const auto& application : desktop.applications()) {
                if (application.processID != processID) {
                    continue;
                }
                const auto windows = application.element->attribute("AXWindows");
                if (!windows.value || !std::holds_alternative<std::vector<AccessibilityElementRef>>(*windows.value)) {
                    return std::nullopt;
                }
                const auto& list = std::get<std::vector<AccessibilityElementRef>>(*windows.value);
                if (list.empty()) {
                    return std::nullopt;
                }
                Seen seen;
                seen.windows = list.size();
                seen.title = AccessibilityWindowWalk::plainAXString(*list.front(), "AXTitle");
                seen.frame = AccessibilityWindowWalk::axFrame(*list.front());
                seen.walk = AccessibilityWindowWalk::walkAXTree(list.front(), 1000, 1200, 0.35);
                return seen;
            }
            return std::nullopt;
        });
    }
    static bool hasControl(const Seen& seen, const std::string& label) {
        return std::any_of(seen.walk.controls.begin(), seen.walk.controls.end(),
                           [&](const NativeControl& control) { return control.label == label && control.enabled; });
    }

    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    AtspiDesktop desktop{thread};
};

TEST_F(AtspiWindowWalkTest, TheWalkReadsTheControlsTextsAndFrameOfARealWindow) {
    auto window = openMeetingWindow({"--title", "Zoom Meeting", "--size", "720x540"});
    const std::int32_t pid = window->processID();
    std::optional<Seen> seen;
    ASSERT_TRUE(eventually([&] {
        seen = read(pid);
        return seen && hasControl(*seen, "Join");
    }));
    EXPECT_EQ(seen->title, "Zoom Meeting");
    EXPECT_EQ(seen->windows, 1u);
    EXPECT_TRUE(seen->walk.complete) << ::testing::PrintToString(seen->walk.axErrorCodes);
    EXPECT_TRUE(seen->walk.axErrorCodes.empty());
    EXPECT_EQ(seen->walk.controls.size(), 1u);
    EXPECT_GT(seen->walk.visitedNodes, 5);

    // The frame is the X11 window's, in screen pixels.
    ASSERT_TRUE(seen->frame.has_value());
    std::optional<CaptureWindowDescriptor> listed;
    for (const CaptureWindowDescriptor& candidate : CaptureWindowList::all()) {
        if (candidate.processID == pid) {
            listed = candidate;
        }
    }
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->bundleID, "us.zoom.xos");
    EXPECT_NEAR(seen->frame->width, listed->bounds.width, 2);
    EXPECT_NEAR(seen->frame->height, listed->bounds.height, 2);
    EXPECT_NEAR(seen->frame->x, listed->bounds.x, 2);
    EXPECT_NEAR(seen->frame->y, listed->bounds.y, 2);

    ASSERT_TRUE(window->send("joined"));
    ASSERT_TRUE(eventually([&] {
        seen = read(pid);
        return seen && hasControl(*seen, "Leave") && hasControl(*seen, "Mute");
    }));
    EXPECT_FALSE(hasControl(*seen, "Join"));

    ASSERT_TRUE(window->send("reconnecting"));
    ASSERT_TRUE(eventually([&] {
        seen = read(pid);
        return seen && std::find(seen->walk.statusTexts.begin(), seen->walk.statusTexts.end(),
                                 "Reconnecting\u2026") != seen->walk.statusTexts.end();
    }));
}

TEST_F(AtspiWindowWalkTest, TheElementsOfAWindowThatClosedAnswerAsGone) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(eventually([&] { return read(pid).has_value(); }));
    // The application, and an element inside its window (read over the
    // bus directly, as a walk reads it).
    AccessibilityElementRef application;
    AccessibilityElementRef inside;
    onThread([&] {
        for (const auto& running : desktop.applications()) {
            if (running.processID != pid) {
                continue;
            }
            application = running.element;
            const auto windows = application->attribute("AXWindows");
            if (windows.value && std::holds_alternative<std::vector<AccessibilityElementRef>>(*windows.value) &&
                !std::get<std::vector<AccessibilityElementRef>>(*windows.value).empty()) {
                const auto children =
                    std::get<std::vector<AccessibilityElementRef>>(*windows.value).front()->attribute("AXChildren");
                if (children.value && std::holds_alternative<std::vector<AccessibilityElementRef>>(*children.value) &&
                    !std::get<std::vector<AccessibilityElementRef>>(*children.value).empty()) {
                    inside = std::get<std::vector<AccessibilityElementRef>>(*children.value).front();
                }
            }
        }
        return 0;
    });
    ASSERT_TRUE(application);
    ASSERT_TRUE(inside);
    EXPECT_EQ(onThread([&] { return inside->attribute("AXRole").error; }), axerror::success);
    window->kill();
    // element | attribute asked
    const struct {
        const char* name;
        AccessibilityElementRef element;
        const char* attribute;
    } cases[] = {{"application", application, "AXWindows"}, {"inside the window", inside, "AXRole"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Asked again and again, each time as a task of its own: between
        // tasks the thread hears that the application left the bus.
        std::int32_t code = axerror::success;
        EXPECT_TRUE(eventually([&] {
            code = onThread([&] { return row.element->attribute(row.attribute).error; });
            return code != axerror::success;
        }));
        EXPECT_EQ(code, axerror::invalidElement);
    }
}

// The number of a bus's unique name (":1.7" is 7); -1 for another name.
long nameNumber(const std::string& name) {
    const auto dot = name.rfind('.');
    return name.starts_with(":") && dot != std::string::npos ? std::stol(name.substr(dot + 1)) : -1;
}

// The accessibility bus goes away under a running reader (its daemon is
// killed; its launcher ends with it) and a new launcher starts a new bus:
// once the new bus is named, a window on it is read, its controls too, and
// its events are heard, with the reader and the thread made before. The
// new bus numbers its clients from the start again, and the first bus had
// handed out more names than the new one has when the window comes: the
// window's name is one the first bus gave too. An element read on the
// first bus answers as gone on the new one, whoever has its name there.
TEST_F(AtspiWindowWalkTest, AWindowOnTheBusThatReplacedALostOneIsRead) {
    std::mutex heardMutex;
    std::set<std::int32_t> heard;
    onThread([&] {
        desktop.subscribe([&](std::int32_t processID, AccessibilityDesktop::Event) {
            std::lock_guard lock(heardMutex);
            heard.insert(processID);
        });
        return 0;
    });
    const auto wasHeard = [&](std::int32_t processID) {
        std::lock_guard lock(heardMutex);
        return heard.contains(processID);
    };
    // The bus name of the process's application, and its element.
    const auto application = [&](std::int32_t processID) {
        return onThread([&]() -> std::pair<std::string, AccessibilityElementRef> {
            for (const auto& running : desktop.applications()) {
                if (running.processID == processID) {
                    return {static_cast<const AtspiBusElement&>(*running.element).busName(), running.element};
                }
            }
            return {};
        });
    };
    auto first = openMeetingWindow({"--title", "Zoom Meeting"});
    ASSERT_TRUE(eventually([&] {
        const std::optional<Seen> seen = read(first->processID());
        return seen && hasControl(*seen, "Join");
    }));
    const AccessibilityElementRef old = application(first->processID()).second;
    ASSERT_TRUE(old);
    // Clients that take names on the first bus.
    std::vector<DBusConnection*> clients;
    long handedOut = -1;
    for (int count = 0; count < 12; ++count) {
        DBusConnection* client = dbus_connection_open_private(accessibilityAddress.c_str(), nullptr);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(dbus_bus_register(client, nullptr));
        handedOut = std::max(handedOut, nameNumber(dbus_bus_get_unique_name(client)));
        clients.push_back(client);
    }

    ASSERT_TRUE(killAccessibilityBus());
    first->kill();
    EXPECT_TRUE(eventually([&] { return !onThread([&] { return thread->connected(); }); }))
        << "the loss of the bus went unnoticed";
    EXPECT_TRUE(onThread([&] { return desktop.applications().empty(); }));
    for (DBusConnection* client : clients) {
        dbus_connection_close(client);
        dbus_connection_unref(client);
    }

    // The launcher ends with its bus, not at once: until then it names the
    // bus gone, or nothing.
    const std::string gone = accessibilityAddress;
    ASSERT_TRUE(eventually([&] {
        accessibilityAddress = launcherAddress();
        return !accessibilityAddress.empty() && accessibilityAddress != gone;
    })) << "no new launcher started";
    environment.set("AT_SPI_BUS_ADDRESS", accessibilityAddress);
    auto second = openMeetingWindow({"--title", "Zoom Meeting"});
    const std::int32_t pid = second->processID();
    std::optional<Seen> seen;
    ASSERT_TRUE(eventually(
        [&] {
            seen = read(pid);
            return seen && hasControl(*seen, "Join");
        },
        std::chrono::seconds(60)))
        << "the window on the new bus was never read";
    EXPECT_EQ(seen->title, "Zoom Meeting");
    EXPECT_TRUE(seen->walk.axErrorCodes.empty()) << ::testing::PrintToString(seen->walk.axErrorCodes);
    const std::string name = application(pid).first;
    EXPECT_GE(nameNumber(name), 0) << name;
    EXPECT_LE(nameNumber(name), handedOut) << name << ": a name the first bus never gave";
    EXPECT_EQ(onThread([&] { return old->attribute("AXWindows").error; }), axerror::invalidElement);

    ASSERT_TRUE(second->send("joined"));
    EXPECT_TRUE(eventually([&] {
        seen = read(pid);
        return seen && hasControl(*seen, "Leave");
    }));
    EXPECT_TRUE(eventually([&] { return wasHeard(pid); })) << "no event of the new bus was heard";
    onThread([&] {
        desktop.unsubscribe();
        return 0;
    });
}

TEST_F(AtspiWindowWalkTest, CapturableWindowsDropA100By400WindowAndKeepA102By102One) {
    // The test player shows even sizes only (101 becomes 100); the
    // boundary itself is a row of the window walk's table.
    test::TestWindow::Options narrow;
    narrow.width = 100;
    narrow.height = 400;
    narrow.picture = "color=c=red";
    test::TestWindow::Options small;
    small.width = 102;
    small.height = 102;
    small.picture = "color=c=blue";
    test::TestWindow dropped(narrow);
    test::TestWindow kept(small);
    const auto listed = [](std::uint32_t id) {
        const auto windows = AccessibilityWindowWalk::capturableWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const CaptureWindowDescriptor& window) { return window.id == id; });
    };
    ASSERT_TRUE(eventually([&] { return listed(kept.windowID()); })) << [] {
        std::string shown;
        for (const CaptureWindowDescriptor& window : CaptureWindowList::all()) {
            shown += std::to_string(window.id) + " " + window.bundleID + " " + std::to_string(window.bounds.width) +
                     "x" + std::to_string(window.bounds.height) + "\n";
        }
        return shown;
    }();
    EXPECT_FALSE(listed(dropped.windowID()));
    bool seenInFullList = false;
    for (const CaptureWindowDescriptor& window : CaptureWindowList::all()) {
        seenInFullList = seenInFullList || window.id == dropped.windowID();
    }
    EXPECT_TRUE(seenInFullList) << "the narrow window exists; only the capturable list leaves it out";
}

} // namespace
} // namespace mirvak
