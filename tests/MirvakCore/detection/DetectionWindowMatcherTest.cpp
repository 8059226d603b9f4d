/*
 * Checks two ways of finding the window that belongs to a meeting. resolve() answers with a single
 * window id or none and refuses ambiguity, while candidates() narrows the windows of one process
 * and may return several. In both, a known window id outranks title and position, and the position
 * tolerance excludes its limit: 100 for resolve(), 24 for candidates(). Each test is a table whose
 * rows start from a matching setup and change what the row is about.
 */
#include "MirvakCore/detection/DetectionWindowMatcher.h"
#include "MirvakCore/detection/NativeWindowMatching.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Sits before the browser suffix in two rows: ignored for the Chrome target, but enough to prevent
// a match for the Edge one.
const std::string speaker = "\U0001F50A";

// The baseline has neither a window id nor a process id, so resolving it rests on application,
// title and bounds until a row says otherwise.
DetectionTarget tab(std::string bundleID = "com.google.Chrome") {
    DetectionTarget target;
    target.bundleID = std::move(bundleID);
    target.browserWindowID = 7;
    target.title = "Meet - abc-defg-hij";
    target.bounds = WindowBounds{100, 50, 900, 700};
    target.tabActive = true;
    return target;
}

// The default bounds and bundle equal those of tab(), so a row that gives only an id and a title
// tests the title alone. The pid of 10 matters only once a row sets a process id on the target.
CaptureWindowDescriptor window(std::uint32_t id, std::string title, WindowBounds bounds = {100, 50, 900, 700},
                               std::string bundleID = "com.google.Chrome", std::int32_t pid = 10) {
    return CaptureWindowDescriptor{id, pid, std::move(bundleID), std::move(title), bounds};
}

struct ResolveCase {
    std::string name;
    std::function<void(DetectionTarget&)> change;
    std::vector<CaptureWindowDescriptor> windows;
    std::optional<std::uint32_t> expected;
};

// With the target at x = 100, a window at 199.9 is 99.9 away and matches, while one at 200 is
// exactly 100 away and does not. Without target bounds the title decides, even for a 10 by 10
// window. In the two-window row the titles differ in case and suffix but reduce to the same key,
// so the answer is none, not the first. An empty target title matches nothing, not even an
// untitled window.
TEST(DetectionWindowMatcher, Resolve) {
    const auto none = [](DetectionTarget&) {};
    // Columns: name, change to the Chrome target, windows, answer.
    const std::vector<ResolveCase> cases{
        {"title with browser suffix", none, {window(1, "Meet - abc-defg-hij - Google Chrome")}, 1u},
        {"30 off", none, {window(1, "Meet - abc-defg-hij - Google Chrome", {130, 50, 900, 700})}, 1u},
        {"99.9 off", none, {window(1, "Meet - abc-defg-hij - Google Chrome", {199.9, 50, 900, 700})}, 1u},
        {"100 off", none, {window(1, "Meet - abc-defg-hij - Google Chrome", {200, 50, 900, 700})}, std::nullopt},
        {"120 off", none, {window(1, "Meet - abc-defg-hij - Google Chrome", {220, 50, 900, 700})}, std::nullopt},
        {"no frame: title alone", [](DetectionTarget& t) { t.bounds.reset(); }, {window(1, "Meet - abc-defg-hij — Google Chrome", {0, 0, 10, 10})}, 1u},
        {"chrome audio indicator", none, {window(1, "Meet - abc-defg-hij " + speaker + " - Google Chrome")}, 1u},
        {"edge audio indicator",
         [](DetectionTarget& t) { t.bundleID = "com.microsoft.edgemac"; },
         {window(1, "Meet - abc-defg-hij " + speaker + " - Microsoft Edge", {100, 50, 900, 700},
                 "com.microsoft.edgemac")},
         std::nullopt},
        {"chromium suffix",
         [](DetectionTarget& t) { t.bundleID = "org.chromium.Chromium"; },
         {window(1, "Meet - abc-defg-hij - Chromium", {100, 50, 900, 700}, "org.chromium.Chromium")},
         1u},
        {"two windows with the key", none, {window(1, "Meet - abc-defg-hij - Google Chrome"), window(2, "meet - abc-defg-hij")}, std::nullopt},
        {"other application", none, {window(1, "Meet - abc-defg-hij - Google Chrome", {100, 50, 900, 700}, "org.chromium.Chromium")}, std::nullopt},
        {"empty target title", [](DetectionTarget& t) { t.title = ""; }, {window(1, "")}, std::nullopt},
        {"background tab", [](DetectionTarget& t) { t.tabActive = false; }, {window(1, "Meet - abc-defg-hij - Google Chrome")}, std::nullopt},
        {"background tab with window id",
         [](DetectionTarget& t) {
             // The window id is listed, yet the answer is none: an inactive tab is refused even
             // when its window is known.
             t.tabActive = false;
             t.windowID = 1;
         },
         {window(1, "x")},
         std::nullopt},
        {"window id listed", [](DetectionTarget& t) { t.windowID = 2; }, {window(1, "Meet - abc-defg-hij"), window(2, "something else", {0, 0, 1, 1})}, 2u},
        {"window id not listed", [](DetectionTarget& t) { t.windowID = 3; }, {window(1, "Meet - abc-defg-hij")}, std::nullopt},
        {"process must match",
         [](DetectionTarget& t) { t.processID = 11; },
         {window(1, "Meet - abc-defg-hij"), window(2, "Meet - abc-defg-hij", {100, 50, 900, 700},
                                                   "com.google.Chrome", 11)},
         2u},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target per row keeps one row's change from reaching the next.
        DetectionTarget target = tab();
        c.change(target);
        EXPECT_EQ(DetectionWindowMatcher::resolve(target, c.windows), c.expected);
    }
}

// Keeps the order of the result, so the expected lists check order as well as membership.
std::vector<std::uint32_t> ids(const std::vector<CaptureWindowDescriptor>& windows) {
    std::vector<std::uint32_t> out;
    for (const auto& w : windows) {
        out.push_back(w.id);
    }
    return out;
}

// A window at x = 23.9 fits the frame at 0 and one at 24 does not. Title "x" fits neither window
// name, yet the single window within tolerance stays. When two windows fit, the title separates
// them if it can: "Zoom Meeting - 40 minutes left" keeps only "Zoom Meeting". Equal titles or an
// empty one leave both, so a caller must expect more than one id.
TEST(NativeWindowMatching, Candidates) {
    const WindowBounds frame{0, 0, 800, 600};
    // The default pid equals the process passed to candidates() below; the rows that pass 99 stand
    // for a window of another process.
    const auto zoom = [&](std::uint32_t id, std::string title, WindowBounds bounds, std::int32_t pid = 4321) {
        return CaptureWindowDescriptor{id, pid, "us.zoom.xos", std::move(title), bounds};
    };
    struct Case {
        std::string name;
        std::vector<CaptureWindowDescriptor> windows;
        std::optional<WindowBounds> bounds;
        std::string title;
        // A previous id is accepted although its window is far from the frame and has another
        // title, but only within the same process. Without an accessibility frame the result is
        // empty, even for a previous window whose title matches.
        std::optional<std::uint32_t> previous;
        std::vector<std::uint32_t> expected;
    };
    // Columns: name, windows, accessibility frame, title, previous id,
    // answer.
    const std::vector<Case> cases{
        {"no bounds", {zoom(88, "Zoom Meeting", frame)}, std::nullopt, "Zoom Meeting", 88u, {}},
        {"23.9 off", {zoom(1, "Zoom Meeting", {23.9, 0, 800, 600})}, frame, "x", std::nullopt, {1}},
        {"24 off", {zoom(1, "Zoom Meeting", {24, 0, 800, 600})}, frame, "x", std::nullopt, {}},
        {"other process", {zoom(1, "Zoom Meeting", frame, 99)}, frame, "Zoom Meeting", std::nullopt, {}},
        {"previous window", {zoom(88, "Zoom Meeting", {500, 500, 10, 10})}, frame, "x", 88u, {88}},
        {"previous window of another process", {zoom(88, "Zoom Meeting", {500, 500, 10, 10}, 99)}, frame, "x", 88u, {}},
        {"titles decide",
         {zoom(1, "Zoom Meeting", frame), zoom(2, "Zoom Workplace", frame)},
         frame,
         "Zoom Meeting - 40 minutes left",
         std::nullopt,
         {1}},
        {"same titles", {zoom(1, "Zoom Meeting", frame), zoom(2, "Zoom Meeting", frame)}, frame, "Zoom Meeting", std::nullopt, {1, 2}},
        {"audio indicator and em dash",
         {zoom(1, "Meet - abc-defg-hij \U0001F50A", frame), zoom(2, "Other", frame)},
         frame,
         "Meet - abc-defg-hij — Google Chrome",
         std::nullopt,
         {1}},
        {"empty title never passes", {zoom(1, "", frame), zoom(2, "Other", frame)}, frame, "", std::nullopt, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(NativeWindowMatching::candidates(c.windows, 4321, c.bounds, c.title, c.previous)), c.expected);
    }
}

} // namespace
} // namespace mirvak
