// Detection's window rules over the real window list of the test display,
// read through the window-resolve console: zoom-like player windows for the
// native matching and reconciliation, and real chromium for resolving the
// target the browser extension would send.
#include "MirvakCore/archive/library/detection/DetectionTarget.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"
#include "MirvakCore/detection/NativeWindowMatching.h"
#include "MirvakCore/detection/NativeWindowReconciliation.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestWindow.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::TestProcess;

// Runs the console to its end and returns its output and exit status. Each call is a process of
// its own, so a list reflects the display at that moment.
ChildProcess::Output console(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/window-resolve";
    options.arguments = arguments;
    return ChildProcess::run(std::move(options));
}

// The console prints one JSON object per line. A missing field makes at() throw, which fails the
// test instead of leaving a half-filled window in the list.
std::vector<CaptureWindowDescriptor> listed() {
    const auto result = console({"list"});
    EXPECT_TRUE(result.status.succeeded()) << result.standardError;
    std::vector<CaptureWindowDescriptor> windows;
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        const auto row = nlohmann::json::parse(line);
        windows.push_back({row.at("id").get<std::uint32_t>(), row.at("pid").get<std::int32_t>(),
                           row.at("bundleID").get<std::string>(), row.at("title").get<std::string>(),
                           WindowBounds::fromJSON(row.at("bounds"))});
    }
    return windows;
}

// Returns a copy, so the result stays usable after the caller replaces its list. Empty when the
// window is not listed.
std::optional<CaptureWindowDescriptor> row(const std::vector<CaptureWindowDescriptor>& windows, std::uint32_t id) {
    for (const auto& window : windows) {
        if (window.id == id) {
            return window;
        }
    }
    return std::nullopt;
}

// Lists the windows until `done` holds for the list (windows are mapped,
// moved and retitled by the server a moment after asked); the last list.
std::vector<CaptureWindowDescriptor> listedOnce(
    const std::function<bool(const std::vector<CaptureWindowDescriptor>&)>& done) {
    // A steady clock, so that a change of the system time can neither shorten nor stretch the 30
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<CaptureWindowDescriptor> windows = listed();
    while (!done(windows) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        windows = listed();
    }
    // The condition is asked once more about the last list, so it must give the same answer when
    // repeated. A timeout is recorded as a failure but does not stop the test: callers still get
    // the last list and have to check what they take from it. The listing below is built only on
    // failure.
    EXPECT_TRUE(done(windows)) << "the window list never showed what was waited for:\n" << [&] {
        std::string rows;
        for (const auto& window : windows) {
            rows += fmt::format("{} pid {} {} \"{}\" {},{},{},{}\n", window.id, window.processID, window.bundleID,
                                window.title, window.bounds.x, window.bounds.y, window.bounds.width,
                                window.bounds.height);
        }
        return rows;
    }();
    return windows;
}

// The answer keeps its line break: a window id or "none", each followed by one. Finding no window
// is still a successful run, so the exit status reports only whether the console worked.
std::string resolved(const DetectionTarget& target) {
    const auto result = console({"resolve", nlohmann::json(target).dump()});
    EXPECT_TRUE(result.status.succeeded()) << result.standardError;
    return result.standardOutput;
}

// Only asks for the change; the window list may show the old frame for a while, so callers wait
// with listedOnce before they rely on it.
void place(std::uint32_t window, int x, int y, int width, int height) {
    test::xdotool({"windowmove", std::to_string(window), std::to_string(x), std::to_string(y)});
    test::xdotool({"windowsize", std::to_string(window), std::to_string(width), std::to_string(height)});
}

std::set<std::int32_t> runningProcesses() {
    std::set<std::int32_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders in /proc are named by digits alone: "1234" is taken, while "self" and
        // "meminfo" are passed over before stoi could throw on them.
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            pids.insert(std::stoi(name));
        }
    }
    return pids;
}

TEST(WindowResolve, ZoomLikeWindowsMatchAndReconcile) {
    // One application, two windows on one frame: Zoom's main window and
    // its meeting, shown by one process.
    TestProcess zoom({std::string(MIRVAK_BINARY_DIR) + "/tests/x11-windows", "zoom", "Zoom Meeting",
                      "Zoom Workplace"});
    const std::uint32_t meetingWindow = test::findWindow("Zoom Meeting");
    const std::uint32_t workplaceWindow = test::findWindow("Zoom Workplace");
    const std::string pid = std::to_string(zoom.processID());
    // Both windows get the same frame, so position and size cannot tell them apart and the title
    // has to.
    place(meetingWindow, 200, 150, 640, 400);
    place(workplaceWindow, 200, 150, 640, 400);

    // Waits until the two frames equal each other and not until they equal the requested numbers,
    // so it still works if the window manager shifts both alike.
    auto windows = listedOnce([&](const auto& list) {
        const auto first = row(list, meetingWindow);
        const auto second = row(list, workplaceWindow);
        return first && second && first->bounds == second->bounds;
    });
    // A copy that is needed further down, after windows has been replaced by later lists.
    const auto first = row(windows, meetingWindow);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bundleID, "us.zoom.xos");
    EXPECT_EQ(first->processID, zoom.processID());
    EXPECT_EQ(row(windows, workplaceWindow)->bundleID, "us.zoom.xos");
    EXPECT_EQ(row(windows, workplaceWindow)->processID, zoom.processID());

    // Both frames are near; the accessibility window's title picks one.
    // accessibility title | candidate windows
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> titles{
        {"Zoom Meeting - 40 minutes left", {meetingWindow}},
        {"Zoom Workplace", {workplaceWindow}},
        {"Settings", {meetingWindow, workplaceWindow}},
    };
    // "Zoom Meeting - 40 minutes left" has to find the window titled "Zoom Meeting", although the
    // texts differ. "Settings" fits neither title, so both windows stay candidates and none is
    // picked by guesswork.
    for (const auto& [title, expected] : titles) {
        SCOPED_TRACE(title);
        std::vector<std::uint32_t> ids;
        for (const auto& candidate :
             NativeWindowMatching::candidates(windows, zoom.processID(), first->bounds, title, std::nullopt)) {
            ids.push_back(candidate.id);
        }
        // Both sides are sorted because the display hands out the ids, so which window has the
        // lower one is not fixed; the order of candidates is not tested here.
        std::sort(ids.begin(), ids.end());
        std::vector<std::uint32_t> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ids, sorted);
    }

    // Evidence of the meeting window, recorded before it was retitled.
    DetectionTarget target;
    target.bundleID = "us.zoom.xos";
    target.processID = zoom.processID();
    target.windowID = meetingWindow;
    target.title = "Zoom Meeting";
    target.bounds = first->bounds;
    target.tabActive = true;
    // The key is put together from the process and the window id, the same two values the target
    // carries, so the evidence points at the real window on the display.
    const MeetingEvidence evidence("native:" + pid + ":" + std::to_string(meetingWindow), MeetingProvider::zoom,
                                   "12345678901", MeetingSignal::joined, "Zoom Meeting", "zoom-ax/2.2.0",
                                   "Native in-call leave and media/participant controls", target, Date{1'760'000'000},
                                   true, true);
    const NativeAXWindowIdentity identity{zoom.processID(), 777};
    // Both dates are fixed and this one is the later, so the outcome does not depend on when the
    // test runs.
    const Date now{1'760'000'100};

    // Still listed, but no longer among the accessibility windows: it stays
    // unavailable under its current title.
    test::xdotool({"set_window", "--name", "Zoom Meeting - 39 minutes left", std::to_string(meetingWindow)});
    windows = listedOnce([&](const auto& list) {
        const auto current = row(list, meetingWindow);
        return current && current->title == "Zoom Meeting - 39 minutes left";
    });
    // In this call and the one after the process has ended, the arguments between the running
    // processes and the window list are empty. What differs is whether the process runs and
    // whether its window is listed, and that decides between unavailable and left.
    const MeetingEvidence listedWindow = NativeWindowReconciliation::missing(
        evidence, identity, runningProcesses(), {}, {}, std::nullopt, {}, windows, now);
    EXPECT_EQ(listedWindow.signal, MeetingSignal::unavailable);
    EXPECT_EQ(listedWindow.reason, "Original capture window remains present outside the accessibility window list");
    // The title comes from the current list; the evidence itself still says "Zoom Meeting".
    EXPECT_EQ(listedWindow.title, "Zoom Meeting - 39 minutes left");

    // Its process ended: the meeting was left.
    const auto ended = zoom.processID();
    zoom.end();
    windows = listedOnce([&](const auto& list) { return !row(list, meetingWindow); });
    // Read only after the window has gone from the list. The assertion below makes sure the
    // process is really gone too; otherwise the expected reason would have nothing to rest on.
    const std::set<std::int32_t> running = runningProcesses();
    ASSERT_FALSE(running.contains(ended));
    const MeetingEvidence left =
        NativeWindowReconciliation::missing(evidence, identity, running, {}, {}, std::nullopt, {}, windows, now);
    EXPECT_EQ(left.signal, MeetingSignal::left);
    EXPECT_EQ(left.reason, "Native application terminated");
}

TEST(WindowResolve, TheExtensionsTargetResolvesToChromiumsWindow) {
    test::TemporaryFolder folder;
    const fs::path page = folder.path() / "meet.html";
    // The stream is a temporary that closes at the end of this statement, so the page is complete
    // on disk before the browser opens it.
    std::ofstream(page) << "<!doctype html><title>Meet - abc-defg-hij</title><p>call</p>";
    // Shared by both launches. The profile in the temporary folder keeps this browser apart from
    // any other on the machine, and using the same profile again is what lets the second launch
    // reach the first. Position and size match the bounds expected below.
    const std::vector<std::string> browser{"chromium",
                                           "--no-sandbox",
                                           "--user-data-dir=" + (folder.path() / "profile").string(),
                                           "--no-first-run",
                                           "--no-default-browser-check",
                                           "--disable-gpu",
                                           "--password-store=basic",
                                           "--window-position=100,50",
                                           "--window-size=900,700"};
    std::vector<std::string> first = browser;
    first.push_back("file://" + page.string());
    TestProcess chromium(first);

    // Chromium adds its own name to the page's title in the window title, while the target below
    // carries the page's title alone. Resolving has to bridge that difference.
    const std::string title = "Meet - abc-defg-hij - Chromium";
    const WindowBounds bounds{100, 50, 900, 700};
    // Title and frame must hold for the same window in one list, since a window can be listed
    // before its page has loaded or its frame has settled.
    auto windows = listedOnce([&](const auto& list) {
        return std::any_of(list.begin(), list.end(), [&](const CaptureWindowDescriptor& w) {
            return w.title == title && w.bounds == bounds;
        });
    });
    // Zero is no window's id in X11, so it can stand for "not found".
    std::uint32_t window = 0;
    for (const auto& row : windows) {
        if (row.title == title) {
            window = row.id;
            EXPECT_EQ(row.bundleID, "org.chromium.Chromium");
        }
    }
    ASSERT_NE(window, 0u);

    // What the extension sends for its active meeting tab.
    DetectionTarget target;
    // Neither a process nor a window id of the display is filled in. The window has to be found
    // from the application, the title and the frame, with the tab active.
    target.bundleID = "org.chromium.Chromium";
    target.browserWindowID = 1;
    target.title = "Meet - abc-defg-hij";
    target.bounds = bounds;
    target.tabActive = true;
    EXPECT_EQ(resolved(target), std::to_string(window) + "\n");

    // name | change to the target | answer
    struct Case {
        const char* name;
        std::function<void(DetectionTarget&)> change;
    };
    // Each row changes one field of a target that has just resolved, so the refusal can only come
    // from that field. The first moves x from 100 to 220 and leaves the rest of the frame alone.
    const std::vector<Case> refused{
        {"bounds 120 px off", [](DetectionTarget& t) { t.bounds->x += 120; }},
        {"inactive tab", [](DetectionTarget& t) { t.tabActive = false; }},
        {"another browser", [](DetectionTarget& t) { t.bundleID = "com.google.Chrome"; }},
    };
    for (const Case& row : refused) {
        SCOPED_TRACE(row.name);
        // A fresh copy for every row, so that changes do not add up and the original is still good
        // for the last check.
        DetectionTarget changed = target;
        row.change(changed);
        EXPECT_EQ(resolved(changed), "none\n");
    }

    // A second window of the same title on the same frame: no telling.
    std::vector<std::string> second = browser;
    second.insert(second.end(), {"--new-window", "file://" + page.string()});
    ChildProcess::Options handOff;
    handOff.executable = second.front();
    handOff.arguments.assign(second.begin() + 1, second.end());
    // The running browser takes the request over; this one ends at once.
    ASSERT_TRUE(ChildProcess::run(std::move(handOff)).status.succeeded());
    std::uint32_t other = 0;
    // The condition also stores the id it finds. Once set it stays set, so asking again about the
    // last list gives the same answer.
    listedOnce([&](const auto& list) {
        for (const auto& row : list) {
            if (row.title == title && row.id != window) {
                other = row.id;
            }
        }
        return other != 0;
    });
    ASSERT_NE(other, 0u);
    // The new window may open elsewhere, and then its frame would tell the two apart. Moved onto
    // the first one's frame, it leaves nothing to choose by.
    place(other, 100, 50, 900, 700);
    listedOnce([&](const auto& list) {
        const auto moved = row(list, other);
        return moved && moved->bounds == bounds;
    });
    // The same target resolved to the first window earlier; the second window is what makes it
    // ambiguous, and no answer is given in place of a guess.
    EXPECT_EQ(resolved(target), "none\n");
}

} // namespace
} // namespace mirvak
