// The window walk and its readers over an in-memory tree behind the same
// element interface the AT-SPI backend implements: what each read records,
// the label and text limits, and the three bounds of the walk.
#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "tests/Mirvak/detection/InMemoryAccessibilityTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

using namespace mirvak::test;
using Errors = AccessibilityWindowWalk::Errors;

NativeWindowWalkResult walk(const AccessibilityElementRef& root, std::int64_t maxNodes = 1000,
                            std::int64_t maxQueued = 1200) {
    return AccessibilityWindowWalk::walkAXTree(root, maxNodes, maxQueued, 0.35, [] { return 0.0; });
}

std::string repeated(const std::string& piece, int times) {
    std::string result;
    for (int index = 0; index < times; ++index) {
        result += piece;
    }
    return result;
}

TEST(AccessibilityWindowWalk, ControlLabelsComeFromTitleDescriptionOrHelpAndAreCut) {
    const std::string accented = "e\xCC\x81"; // "e" and a combining acute accent: one character
    // name | the button's label attributes | label collected
    const struct {
        const char* name;
        std::map<std::string, Read> attributes;
        std::string label;
    } cases[] = {
        {"title first", {{"AXTitle", text("Leave")}, {"AXDescription", text("Hang up")}}, "Leave"},
        {"empty title: description", {{"AXTitle", text("  ")}, {"AXDescription", text("Mute")}}, "Mute"},
        {"help alone", {{"AXHelp", text("Join")}}, "Join"},
        {"a title of another type is empty", {{"AXTitle", flag(true)}, {"AXHelp", text("Join")}}, "Join"},
        {"trimmed", {{"AXTitle", text("\n Leave call \t")}}, "Leave call"},
        {"nothing", {}, ""},
        {"300 characters cut to 240", {{"AXTitle", text(std::string(300, 'a'))}}, std::string(240, 'a')},
        {"cut by characters, not bytes", {{"AXTitle", text(repeated(accented, 300))}}, repeated(accented, 240)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto attributes = row.attributes;
        const NativeWindowWalkResult result = walk(window({node("AXButton", attributes)}));
        ASSERT_EQ(result.controls.size(), 1u);
        EXPECT_EQ(result.controls[0].label, row.label);
        EXPECT_TRUE(result.complete);
        EXPECT_TRUE(result.axErrorCodes.empty());
    }
}

TEST(AccessibilityWindowWalk, EnabledStateAndIdentifierOfEveryControlRole) {
    // name | role | AXEnabled read | enabled | codes recorded
    const struct {
        const char* name;
        std::string role;
        std::optional<Read> enabled;
        bool expected;
        std::vector<std::int32_t> codes;
    } cases[] = {
        {"button without the attribute", "AXButton", std::nullopt, true, {}},
        {"disabled check box", "AXCheckBox", flag(false), false, {}},
        {"enabled radio button", "AXRadioButton", flag(true), true, {}},
        {"pop-up without a value", "AXPopUpButton", none(), true, {}},
        {"not a Boolean", "AXButton", text("yes"), true, {}},
        {"no value", "AXButton", error(axerror::noValue), true, {}},
        {"a timeout is recorded", "AXButton", error(axerror::cannotComplete), true, {axerror::cannotComplete}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::map<std::string, Read> attributes{{"AXTitle", text("Mute")}, {"AXIdentifier", text("mic")}};
        if (row.enabled) {
            attributes.emplace("AXEnabled", *row.enabled);
        }
        const NativeWindowWalkResult result = walk(window({node(row.role, attributes)}));
        ASSERT_EQ(result.controls.size(), 1u);
        EXPECT_EQ(result.controls[0], (NativeControl{"Mute", "mic", row.expected}));
        EXPECT_EQ(result.axErrorCodes, row.codes);
        EXPECT_EQ(result.complete, row.codes.empty());
    }
}

TEST(AccessibilityWindowWalk, StatusTextsUpTo239CharactersIncludingEmptyOnes) {
    const NativeWindowWalkResult result = walk(window({
        node("AXStaticText", {{"AXValue", text(std::string(239, 'x'))}}),
        node("AXStaticText", {{"AXValue", text(std::string(240, 'y'))}}),
        node("AXStaticText", {{"AXValue", text("")}}),
        node("AXStaticText"),
        node("AXHeading", {{"AXValue", text(" Meeting ended ")}}),
        node("AXImage", {{"AXValue", text("not a text role")}}),
    }));
    EXPECT_EQ(result.statusTexts, (std::vector<std::string>{std::string(239, 'x'), "", "", "Meeting ended"}));
    EXPECT_TRUE(result.controls.empty());
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.visitedNodes, 7);
}

TEST(AccessibilityWindowWalk, ChildrenThatCannotBeReadOnARootAGroupAndAnImage) {
    // name | tree | visited | codes | complete
    const struct {
        const char* name;
        AccessibilityElementRef root;
        std::int64_t visited;
        std::vector<std::int32_t> codes;
        bool complete;
    } cases[] = {
        {"root read times out", node("AXWindow", {{"AXChildren", error(axerror::cannotComplete)}}), 1, {axerror::cannotComplete}, false},
        {"root without children", node("AXWindow"), 1, {axerror::attributeUnsupported}, false},
        {"root children without value", node("AXWindow", {{"AXChildren", none()}}), 1, {axerror::noValue}, false},
        {"root of another role still needs children", node("AXImage", {{"AXChildren", error(axerror::noValue)}}), 1, {axerror::noValue}, false},
        {"group without value", window({node("AXGroup", {{"AXChildren", error(axerror::noValue)}})}), 2, {axerror::noValue}, false},
        {"group with an empty list", window({node("AXGroup", {{"AXChildren", children({})}})}), 2, {}, true},
        {"image without value", window({node("AXImage", {{"AXChildren", error(axerror::noValue)}})}), 2, {}, true},
        {"image whose read fails", window({node("AXImage", {{"AXChildren", error(axerror::invalidElement)}})}), 2, {axerror::invalidElement}, false},
        {"children of another type", window({node("AXGroup", {{"AXChildren", text("list")}})}), 2, {axerror::failure}, false},
        {"an element without a role", window({std::make_shared<Node>(7, std::map<std::string, Read>{})}), 2, {axerror::noValue, axerror::attributeUnsupported}, false},
        {"an empty role", window({node("  ")}), 2, {axerror::noValue}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const NativeWindowWalkResult result = walk(row.root);
        EXPECT_EQ(result.visitedNodes, row.visited);
        EXPECT_EQ(result.axErrorCodes, row.codes);
        EXPECT_EQ(result.complete, row.complete);
    }
}

TEST(AccessibilityWindowWalk, ErrorCodesAreSortedAndEachRecordedOnce) {
    const NativeWindowWalkResult result = walk(window({
        node("AXButton", {{"AXEnabled", error(axerror::cannotComplete)}}),
        node("AXButton", {{"AXEnabled", error(axerror::cannotComplete)}}),
        node("AXButton", {{"AXTitle", error(axerror::invalidElement)}}),
    }));
    EXPECT_EQ(result.axErrorCodes, (std::vector<std::int32_t>{axerror::cannotComplete, axerror::invalidElement}));
    EXPECT_EQ(result.controls.size(), 3u);
}

TEST(AccessibilityWindowWalk, TheSameElementTwiceIsProcessedOnceButTakesTwoPositions) {
    const AccessibilityElementRef twice = node("AXButton", {{"AXTitle", text("Mute")}});
    const AccessibilityElementRef last = node("AXButton", {{"AXTitle", text("Leave")}});
    const AccessibilityElementRef root = window({twice, twice, last});
    // maxNodes | visited | controls | complete
    const struct {
        std::int64_t maxNodes;
        std::int64_t visited;
        std::size_t controls;
        bool complete;
    } cases[] = {
        {4, 3, 2, true},
        {3, 2, 1, false},
        {1, 1, 0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.maxNodes);
        const NativeWindowWalkResult result = walk(root, row.maxNodes);
        EXPECT_EQ(result.visitedNodes, row.visited);
        EXPECT_EQ(result.controls.size(), row.controls);
        EXPECT_EQ(result.complete, row.complete);
    }
}

TEST(AccessibilityWindowWalk, TheQueueLimitTruncatesEvenWhenEveryQueuedElementWasProcessed) {
    std::vector<AccessibilityElementRef> buttons;
    for (int index = 0; index < 5; ++index) {
        buttons.push_back(node("AXButton", {{"AXTitle", text("Button " + std::to_string(index))}}));
    }
    const AccessibilityElementRef root = window(buttons);
    // maxQueued | controls | complete
    const struct {
        std::int64_t maxQueued;
        std::size_t controls;
        bool complete;
    } cases[] = {
        {6, 5, true},
        {4, 3, false},
        {1, 0, false},
        {0, 0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.maxQueued);
        const NativeWindowWalkResult result = walk(root, 1000, row.maxQueued);
        EXPECT_EQ(result.controls.size(), row.controls);
        EXPECT_EQ(result.complete, row.complete);
        EXPECT_TRUE(result.axErrorCodes.empty());
    }
}

TEST(AccessibilityWindowWalk, TheBudgetIsTestedBeforeEachElementOnTheGivenClock) {
    std::vector<AccessibilityElementRef> buttons;
    for (int index = 0; index < 4; ++index) {
        buttons.push_back(node("AXButton", {{"AXTitle", text("Button")}}));
    }
    // Every look at the clock is 0.1 seconds later: the start, then one
    // look before each element.
    double now = 10;
    const NativeWindowWalkResult result = AccessibilityWindowWalk::walkAXTree(window(buttons), 1000, 1200, 0.35, [&] {
        now += 0.1;
        return now;
    });
    // The start is 10.1; the looks at 10.2, 10.3 and 10.4 are before the
    // deadline of 10.45, the one at 10.5 is not, and the end is read at 10.6.
    EXPECT_EQ(result.visitedNodes, 3);
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.axErrorCodes.empty());
    EXPECT_NEAR(result.scanDurationMilliseconds, 500, 1e-6);
}

TEST(AccessibilityWindowWalk, EveryElementIsAnnouncedBeforeItIsReadAndNoneBeyondTheNodeLimit) {
    // Two rows of buttons, each row more than one batch long, and a button
    // reached twice.
    std::vector<AccessibilityElementRef> first;
    std::vector<AccessibilityElementRef> second;
    for (int index = 0; index < 150; ++index) {
        first.push_back(node("AXButton", {{"AXTitle", text("Mute")}}));
        second.push_back(node("AXButton", {{"AXTitle", text("Leave")}}));
    }
    second.push_back(first.front());
    const AccessibilityElementRef root =
        window({node("AXGroup", {{"AXChildren", children(first)}}), node("AXGroup", {{"AXChildren", children(second)}})});
    // limit | nodes visited
    const struct {
        std::int64_t maxNodes;
        std::int64_t visited;
    } cases[] = {{1000, 303}, {200, 200}, {3, 3}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.maxNodes);
        asked.clear();
        const NativeWindowWalkResult result = walk(root, row.maxNodes);
        EXPECT_EQ(result.visitedNodes, row.visited);
        std::set<std::size_t> announced;
        std::size_t total = 0;
        for (const Asked& one : asked) {
            if (one.announced.empty()) {
                EXPECT_TRUE(announced.contains(one.read)) << one.read << " read before it was announced";
            } else {
                EXPECT_LE(one.announced.size(), AccessibilityWindowWalk::readAheadCount);
                announced.insert(one.announced.begin(), one.announced.end());
                total += one.announced.size();
            }
        }
        // Positions, as the node limit counts them: the duplicate too.
        EXPECT_LE(total, static_cast<std::size_t>(row.maxNodes));
    }
}

TEST(AccessibilityWindowWalk, CopyAXValueRecordsByRequirement) {
    // name | read | required | value present | codes
    const struct {
        const char* name;
        Read read;
        bool required;
        bool present;
        std::vector<std::int32_t> codes;
    } cases[] = {
        {"value", text("x"), true, true, {}},
        {"no value, optional", error(axerror::noValue), false, false, {}},
        {"unsupported, optional", error(axerror::attributeUnsupported), false, false, {}},
        {"failure, optional", error(axerror::failure), false, false, {axerror::failure}},
        {"no value, required", error(axerror::noValue), true, false, {axerror::noValue}},
        {"unsupported, required", error(axerror::attributeUnsupported), true, false, {axerror::attributeUnsupported}},
        {"success without a value, required", none(), true, false, {axerror::noValue}},
        {"success without a value, optional", none(), false, false, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Node element(1, {{"AXValue", row.read}});
        Errors errors;
        const auto value = AccessibilityWindowWalk::copyAXValue(element, "AXValue", row.required, errors);
        EXPECT_EQ(value.has_value(), row.present);
        EXPECT_EQ(std::vector<std::int32_t>(errors.begin(), errors.end()), row.codes);
    }
}

TEST(AccessibilityWindowWalk, PlainStringsAndFrames) {
    const Node element(1, {{"AXTitle", text("  Zoom Meeting\n")},
                           {"AXValue", flag(true)},
                           {"AXDescription", error(axerror::cannotComplete)},
                           {"AXPosition", Read{axerror::success, AccessibilityPoint{10, 20}}},
                           {"AXSize", Read{axerror::success, AccessibilitySize{800, 600}}}});
    EXPECT_EQ(AccessibilityWindowWalk::plainAXString(element, "AXTitle"), "Zoom Meeting");
    EXPECT_EQ(AccessibilityWindowWalk::plainAXString(element, "AXValue"), "");
    EXPECT_EQ(AccessibilityWindowWalk::plainAXString(element, "AXDescription"), "");
    EXPECT_EQ(AccessibilityWindowWalk::axFrame(element), (WindowBounds{10, 20, 800, 600}));

    // name | position | size
    const struct {
        const char* name;
        Read position;
        Read size;
    } missing[] = {
        {"no position", error(axerror::noValue), Read{axerror::success, AccessibilitySize{1, 1}}},
        {"a size of the wrong type", Read{axerror::success, AccessibilityPoint{1, 1}},
         Read{axerror::success, AccessibilityPoint{1, 1}}},
        {"size without value", Read{axerror::success, AccessibilityPoint{1, 1}}, none()},
    };
    for (const auto& row : missing) {
        SCOPED_TRACE(row.name);
        const Node frameless(2, {{"AXPosition", row.position}, {"AXSize", row.size}});
        EXPECT_FALSE(AccessibilityWindowWalk::axFrame(frameless).has_value());
    }
}

TEST(AccessibilityWindowWalk, CapturableWindowsAreWiderAndTallerThan100PixelsWithAClass) {
    // name | process | application | width | height | kept
    const struct {
        const char* name;
        std::int32_t processID;
        std::string bundleID;
        double width;
        double height;
        bool kept;
    } cases[] = {
        {"101 by 101", 42, "us.zoom.xos", 101, 101, true},
        {"100 by 400", 42, "us.zoom.xos", 100, 400, false},
        {"400 by 100", 42, "us.zoom.xos", 400, 100, false},
        {"no class", 42, "", 800, 600, false},
        {"no process", 0, "us.zoom.xos", 800, 600, false},
    };
    std::vector<CaptureWindowDescriptor> all;
    std::vector<CaptureWindowDescriptor> expected;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CaptureWindowDescriptor window{static_cast<std::uint32_t>(all.size() + 1), row.processID, row.bundleID,
                                       "Zoom Meeting", WindowBounds{5, 5, row.width, row.height}};
        EXPECT_EQ(AccessibilityWindowWalk::capturableWindow(window).has_value(), row.kept);
        all.push_back(window);
        if (row.kept) {
            expected.push_back(window);
        }
    }
    EXPECT_EQ(AccessibilityWindowWalk::capturableWindows(all), expected);
}

} // namespace
} // namespace mirvak
