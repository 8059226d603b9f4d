/*
 * Checks how meeting evidence, detection targets, scan diagnostics and detection occurrences are
 * read from JSON, written back and interpreted. Two JSON documents, one for a browser tab and one
 * for a native window, are the base of most tests. Strictness tests damage the JSON before
 * decoding it, while tests of computed values decode first and then alter fields of the result.
 * The documents are parsed again for each use, so a change made by one case cannot leak into the
 * next. The last test sends evidence through a saved manifest to show what the file format does to
 * its date.
 */
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Browser evidence as the extension's packets produce it, with every key.
nlohmann::json browserEvidence() {
    // The round trip test compares the written form with this whole document, so a key added here
    // must be one that the decoder keeps: ignored keys are dropped and would break the equality.
    // Whole numbers such as the bounds may come back as floating point, since nlohmann::json
    // compares 10 and 10.0 as equal.
    return nlohmann::json::parse(R"({
      "schemaVersion": 1, "channelID": "browser:chrome:default:41", "provider": "meet",
      "meetingID": "abc-defg-hij", "signal": "joined", "title": "Planning", "adapter": "meet-dom/2.1.1",
      "reason": "Leave call button visible", "observedAt": "2024-05-01T09:29:58Z",
      "target": {"bundleID": "com.google.Chrome", "browserWindowID": 7, "title": "Meet - Planning",
                 "bounds": {"x": 10, "y": 20, "width": 1280, "height": 800}, "tabActive": true},
      "microphoneActive": true, "outputActive": false
    })");
}

// Accessibility evidence of a native window, with scan facts.
nlohmann::json nativeEvidence() {
    // This scan doubles as the baseline for the diagnostics tests: observed window, exactly one
    // match, no lobby, no reconnecting, not ended. Changing one of those facts here would turn
    // rows that expect true into failures. The error codes hold a repeated value on purpose of the
    // later checks on order and duplicates, and the mapping flag is left out so that it decodes as
    // absent.
    return nlohmann::json::parse(R"({
      "schemaVersion": 1, "channelID": "native:4321:88", "provider": "zoom", "meetingID": "123456789",
      "signal": "joined", "title": "Zoom Meeting", "adapter": "zoom-ax/2.2.0", "reason": "In-call controls",
      "observedAt": "2024-05-01T09:29:58Z",
      "target": {"bundleID": "us.zoom.xos", "processID": 4321, "windowID": 88, "title": "Zoom Meeting",
                 "tabActive": true},
      "nativeDiagnostics": {"windowStatus": "observed", "matchingWindowCount": 1, "scanComplete": true,
                            "visitedNodes": 412, "controlCount": 37, "leaveControl": true, "mediaControl": true,
                            "lobbyControl": false, "reconnecting": false, "ended": false,
                            "axErrorCodes": [-25212, -25204, -25204], "scanDurationMilliseconds": 18.5}
    })");
}

TEST(MeetingEvidence, StoredFormsReadAndWriteBackUnchanged) {
    // The braces form an initializer_list of two json documents that lives as long as the loop, so
    // binding by reference is sound.
    for (const auto& stored : {browserEvidence(), nativeEvidence()}) {
        SCOPED_TRACE(stored["channelID"].get<std::string>());
        const MeetingEvidence evidence = MeetingEvidence::fromJSON(stored);
        // Comparing documents instead of selected fields catches a key that is lost, renamed or
        // added as null on the way out.
        EXPECT_EQ(nlohmann::json(evidence), stored);
        // Decoding the written form again must give an equal value, which ties the JSON comparison
        // above to the type's own equality.
        EXPECT_EQ(MeetingEvidence::fromJSON(nlohmann::json(evidence)), evidence);
    }
    // Decoded once more outside the loop for facts that only the native document has.
    const MeetingEvidence native = MeetingEvidence::fromJSON(nativeEvidence());
    // An ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(native.nativeDiagnostics.has_value());
    // The codes are a sequence, not a set: the repeated -25204 and the original order both have to
    // survive.
    EXPECT_EQ(native.nativeDiagnostics->axErrorCodes, (std::vector<std::int32_t>{-25212, -25204, -25204}));
    EXPECT_EQ(native.target.windowID, 88u);
    // A missing flag reads as unknown, which is different from false; the confidence rules also
    // accept an unset output flag.
    EXPECT_FALSE(native.microphoneActive.has_value());
}

TEST(MeetingEvidence, ConstructorBuildsTheCurrentLayoutWithoutScanFacts) {
    // The target is filled by position: the bundle, three numeric ids left unset, the title, no
    // bounds, and a tab that is not active. Reordering the fields of DetectionTarget would shift
    // these values.
    const MeetingEvidence evidence("browser:chrome:default:41", MeetingProvider::teams, "19:abc", MeetingSignal::candidate,
                                   "Review", "teams-dom/2.1.1", "Lobby",
                                   DetectionTarget{"com.microsoft.edgemac", std::nullopt, std::nullopt, std::nullopt, "Review", std::nullopt, false},
                                   Date{1714555798});
    // The version is not an argument; the constructor supplies 1 itself.
    EXPECT_EQ(evidence.schemaVersion, 1);
    // The evidence has no separate identifier: its id is the channel it was given.
    EXPECT_EQ(evidence.id(), "browser:chrome:default:41");
    // These are optionals, so the expression tests presence and not the stored value. A flag that
    // was set to false would still fail this check.
    EXPECT_FALSE(evidence.nativeDiagnostics || evidence.microphoneActive || evidence.outputActive);
    const nlohmann::json encoded = evidence;
    // An unset optional has to be left out of the JSON altogether; writing it as null would make
    // contains return true.
    for (const char* key : {"nativeDiagnostics", "microphoneActive", "outputActive"}) {
        EXPECT_FALSE(encoded.contains(key)) << key;
    }
    // The same rule holds one level down. Indexing a const json needs an existing key, so this
    // also relies on the target always being written.
    for (const char* key : {"processID", "windowID", "browserWindowID", "bounds"}) {
        EXPECT_FALSE(encoded["target"].contains(key)) << key;
    }
}

// Columns: name, change to the browser evidence, the key path of the
// failure (absent when the evidence decodes; "" for the root).
struct DecodeCase {
    const char* name;
    // The change receives the whole document by reference, so a row can edit one key or replace
    // the root, as the array row does.
    std::function<void(nlohmann::json&)> change;
    std::optional<std::string> failingPath;
};

TEST(MeetingEvidence, DecodesStrictlyAndNamesTheKeyPath) {
    // Rows with no path fix what is tolerated: another schema version, unknown keys and nulls in
    // optional places. The others fix what is refused and where the error points. Raw values are
    // case sensitive, so "Meet" fails although "meet" decodes. The process id 4294967296 is 2 to
    // the power of 32, one more than 32 bits can hold, and must be refused instead of wrapping
    // round to 0. Dates must be text in whole seconds.
    const std::vector<DecodeCase> cases = {
        {"unchanged", [](nlohmann::json&) {}, std::nullopt},
        {"schema version 7", [](nlohmann::json& e) { e["schemaVersion"] = 7; }, std::nullopt},
        {"unknown keys ignored", [](nlohmann::json& e) { e["future"] = 1; }, std::nullopt},
        {"optional keys null",
         [](nlohmann::json& e) {
             // Null counts as absent for optional keys, both at the top level and inside the
             // target.
             e["microphoneActive"] = nullptr;
             e["outputActive"] = nullptr;
             e["nativeDiagnostics"] = nullptr;
             e["target"]["bounds"] = nullptr;
         },
         std::nullopt},
        {"no schema version", [](nlohmann::json& e) { e.erase("schemaVersion"); }, "schemaVersion"},
        {"no channel", [](nlohmann::json& e) { e.erase("channelID"); }, "channelID"},
        {"unknown provider", [](nlohmann::json& e) { e["provider"] = "webex"; }, "provider"},
        {"provider in other case", [](nlohmann::json& e) { e["provider"] = "Meet"; }, "provider"},
        {"signal in other case", [](nlohmann::json& e) { e["signal"] = "Joined"; }, "signal"},
        {"no meeting id", [](nlohmann::json& e) { e.erase("meetingID"); }, "meetingID"},
        {"no reason", [](nlohmann::json& e) { e.erase("reason"); }, "reason"},
        {"no adapter", [](nlohmann::json& e) { e.erase("adapter"); }, "adapter"},
        {"title as number", [](nlohmann::json& e) { e["title"] = 5; }, "title"},
        {"date with fraction", [](nlohmann::json& e) { e["observedAt"] = "2024-05-01T09:29:58.5Z"; }, "observedAt"},
        {"date as number", [](nlohmann::json& e) { e["observedAt"] = 736248598; }, "observedAt"},
        {"no target", [](nlohmann::json& e) { e.erase("target"); }, "target"},
        {"target without tabActive", [](nlohmann::json& e) { e["target"].erase("tabActive"); }, "target.tabActive"},
        {"target without bundle", [](nlohmann::json& e) { e["target"].erase("bundleID"); }, "target.bundleID"},
        {"window id negative", [](nlohmann::json& e) { e["target"]["windowID"] = -1; }, "target.windowID"},
        {"process id beyond 32 bits", [](nlohmann::json& e) { e["target"]["processID"] = 4294967296; },
         "target.processID"},
        {"bounds without height", [](nlohmann::json& e) { e["target"]["bounds"].erase("height"); },
         "target.bounds.height"},
        {"microphone flag as text", [](nlohmann::json& e) { e["microphoneActive"] = "yes"; }, "microphoneActive"},
        {"not an object", [](nlohmann::json& e) { e = nlohmann::json::array(); }, ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh document per row keeps each failure down to a single change.
        nlohmann::json stored = browserEvidence();
        item.change(stored);
        // An absent path means the row must decode. An empty path is a present value, so the array
        // row goes on to the failure branch below.
        if (!item.failingPath) {
            EXPECT_NO_THROW(MeetingEvidence::fromJSON(stored));
            continue;
        }
        // Written as try and catch because EXPECT_THROW would not give access to the path inside
        // the exception. An exception of another type is not caught here and fails the test by
        // itself.
        try {
            MeetingEvidence::fromJSON(stored);
            // Reached only when decoding returned normally, which for these rows is the failure.
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            // Joins the components with dots, outermost key first: target, bounds and height
            // become "target.bounds.height". An error at the root has no components and leaves the
            // string empty, matching the "" of the array row.
            std::string path;
            for (const auto& component : error.codingPath()) {
                path += (path.empty() ? "" : ".") + component;
            }
            EXPECT_EQ(path, *item.failingPath);
        }
    }
}

TEST(MeetingEvidence, DiagnosticsDecodeStrictly) {
    // Every scan fact but the mapping flag is required.
    for (const char* key : {"windowStatus", "matchingWindowCount", "scanComplete", "visitedNodes", "controlCount",
                            "leaveControl", "mediaControl", "lobbyControl", "reconnecting", "ended", "axErrorCodes",
                            "scanDurationMilliseconds"}) {
        SCOPED_TRACE(key);
        nlohmann::json stored = nativeEvidence();
        // Removes one fact from an otherwise valid scan. The diagnostics object itself is
        // optional, but once present it has to be complete, so a partial scan is refused and not
        // filled with defaults.
        stored["nativeDiagnostics"].erase(key);
        EXPECT_THROW(MeetingEvidence::fromJSON(stored), json::DecodingError);
    }
    nlohmann::json stored = nativeEvidence();
    // The key is present and has the right type, so only the unknown raw value can cause this
    // failure.
    stored["nativeDiagnostics"]["windowStatus"] = "seen";
    EXPECT_THROW(MeetingEvidence::fromJSON(stored), json::DecodingError);
    // Reloaded so that the bad status above cannot be what makes the next decode fail.
    stored = nativeEvidence();
    // The braces make a one-element array, so the container is right and the fractional code is
    // what gets refused.
    stored["nativeDiagnostics"]["axErrorCodes"] = {1.5};
    EXPECT_THROW(MeetingEvidence::fromJSON(stored), json::DecodingError);
}

DetectionTarget target(const std::string& bundle) {
    // All ids and the bounds start out absent; a test sets just the ones it is about.
    return DetectionTarget{bundle, std::nullopt, std::nullopt, std::nullopt, "Meeting", std::nullopt, true};
}

TEST(DetectionTarget, IdentityWritesAbsentNumbersAsZero) {
    // name, target, identity
    struct Case {
        const char* name;
        DetectionTarget target;
        const char* identity;
    };
    DetectionTarget zoom = target("us.zoom.xos");
    // The identity joins bundle, process, window and browser window in that order, which gives
    // "us.zoom.xos:4321:88:0" for this target.
    zoom.processID = 4321;
    zoom.windowID = 88;
    DetectionTarget tab = target("com.google.Chrome");
    // Only the last number is known, so the two before it are written as 0 and the result ends in
    // ":0:0:7".
    tab.browserWindowID = 7;
    DetectionTarget zeroProcess = target("us.zoom.xos");
    // An explicit 0 and an absent process give the same identity text, so the text cannot be used
    // to tell the two apart.
    zeroProcess.processID = 0;
    const Case cases[] = {
        {"native window", zoom, "us.zoom.xos:4321:88:0"},
        {"browser tab", tab, "com.google.Chrome:0:0:7"},
        {"nothing known", target("us.zoom.xos"), "us.zoom.xos:0:0:0"},
        {"process zero", zeroProcess, "us.zoom.xos:0:0:0"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.target.identity(), item.identity);
    }
}

TEST(DetectionTarget, LikelySameWindow) {
    // Columns: name, left target, right target, same window.
    struct Case {
        const char* name;
        DetectionTarget left;
        DetectionTarget right;
        bool same;
    };
    // Builds a target of one bundle and process in which only the left edge, the width and the
    // window number vary. The top edge and height stay fixed, so the distance between two such
    // frames comes from x and width alone.
    auto framed = [](double x, double width, std::optional<std::uint32_t> window) {
        DetectionTarget value = target("us.zoom.xos");
        value.processID = 4321;
        value.windowID = window;
        value.bounds = WindowBounds{x, 0, width, 600};
        return value;
    };
    // Keeps window number 88 and loses its frame, to separate the identity rule from the frame
    // rule.
    DetectionTarget unframed = framed(0, 800, 88);
    unframed.bounds.reset();
    // Has the same frame as its partner and no window number on either side, so the process is the
    // only thing that can reject the pair.
    DetectionTarget otherProcess = framed(0, 800, std::nullopt);
    otherProcess.processID = 99;
    DetectionTarget renamed = framed(0, 800, 88);
    // Title and tab selection are not part of the identity, so this target still has the identity
    // of the one it is compared with.
    renamed.title = "Another title";
    renamed.tabActive = false;
    // Keeps the process number and the frame, leaving the bundle as the only difference.
    DetectionTarget browser = framed(0, 800, std::nullopt);
    browser.bundleID = "com.google.Chrome";
    // Equal identities match at once, even without frames. Otherwise bundle and process must
    // agree, two known window numbers must not differ, and both frames must lie close together.
    // The distance adds the absolute differences: x 0 to 30 and width 800 to 820 give 30 + 20 =
    // 50, a match. The next row gives 60 + 40 = 100, which is already too far, so the limit itself
    // is excluded.
    const Case cases[] = {
        {"distance 50", framed(0, 800, 88), framed(30, 820, std::nullopt), true},
        {"distance exactly 100", framed(0, 800, 88), framed(60, 840, std::nullopt), false},
        {"no frame on one side, other identity", framed(0, 800, 88), [&] {
             // Dropping the window number makes the identities differ, "us.zoom.xos:4321:88:0"
             // against "us.zoom.xos:4321:0:0". The identity shortcut no longer applies, and with a
             // frame missing there is nothing left to match on.
             DetectionTarget value = unframed;
             value.windowID.reset();
             return value;
         }(), false},
        {"equal identities need no frame", unframed, unframed, true},
        {"title and selection play no part", framed(0, 800, 88), renamed, true},
        {"other bundle", framed(0, 800, std::nullopt), browser, false},
        {"other process", framed(0, 800, std::nullopt), otherProcess, false},
        {"other window number", framed(0, 800, 88), framed(0, 800, 89), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.left.likelySameWindow(item.right), item.same);
        // The relation must not depend on which target asks. A rule that looked at only one side's
        // missing number or frame would show up here.
        EXPECT_EQ(item.right.likelySameWindow(item.left), item.same) << "symmetric";
    }
}

NativeDetectionDiagnostics verifiedScan() {
    // Returned by value, so nothing refers to the temporary evidence afterwards. If the fixture
    // lost its diagnostics, value() would throw instead of yielding an empty scan.
    return MeetingEvidence::fromJSON(nativeEvidence()).nativeDiagnostics.value();
}

TEST(NativeDetectionDiagnostics, SupportsExistingWindow) {
    // Columns: name, change to a scan that verifies the window, verifies.
    struct Case {
        const char* name;
        // Works on the decoded scan and not on JSON, so rows can set enum values and optionals
        // directly.
        std::function<void(NativeDetectionDiagnostics&)> change;
        bool supports;
    };
    // Exactly one matching window is needed, so both 0 and 2 fail. The mapping flag blocks only
    // when it is true; absent and false are treated alike. Lobby, reconnecting and ended each veto
    // on their own.
    const std::vector<Case> cases = {
        {"verified", [](NativeDetectionDiagnostics&) {}, true},
        {"two matching windows", [](NativeDetectionDiagnostics& d) { d.matchingWindowCount = 2; }, false},
        {"no matching window", [](NativeDetectionDiagnostics& d) { d.matchingWindowCount = 0; }, false},
        {"mapping changed", [](NativeDetectionDiagnostics& d) { d.captureMappingChanged = true; }, false},
        {"mapping unchanged", [](NativeDetectionDiagnostics& d) { d.captureMappingChanged = false; }, true},
        {"incomplete scan without leave control",
         [](NativeDetectionDiagnostics& d) {
             // An incomplete scan, missing controls and an error code do not count against the
             // window. What decides is that it was observed, matched once and shows none of the
             // vetoing states.
             d.scanComplete = false;
             d.leaveControl = false;
             d.mediaControl = false;
             d.axErrorCodes = {-25204};
         },
         true},
        {"window absent", [](NativeDetectionDiagnostics& d) { d.windowStatus = NativeWindowStatus::absent; }, false},
        {"window unavailable",
         [](NativeDetectionDiagnostics& d) { d.windowStatus = NativeWindowStatus::unavailable; }, false},
        {"lobby", [](NativeDetectionDiagnostics& d) { d.lobbyControl = true; }, false},
        {"reconnecting", [](NativeDetectionDiagnostics& d) { d.reconnecting = true; }, false},
        {"ended", [](NativeDetectionDiagnostics& d) { d.ended = true; }, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Starts again from the verified scan, so a false result can be traced to the one change
        // in the row.
        NativeDetectionDiagnostics scan = verifiedScan();
        item.change(scan);
        EXPECT_EQ(scan.supportsExistingWindow(), item.supports);
    }
}

TEST(NativeDetectionDiagnostics, HasSameStateIgnoresOnlyTheDuration) {
    // Columns: name, change to the second scan, same state.
    struct Case {
        const char* name;
        std::function<void(NativeDetectionDiagnostics&)> change;
        bool same;
    };
    // Only the duration may differ, here 250 against 18.5. The codes are compared in order, so the
    // same three values rearranged count as another state. An absent mapping flag also differs
    // from a false one, although supportsExistingWindow treats those two the same.
    const std::vector<Case> cases = {
        {"identical", [](NativeDetectionDiagnostics&) {}, true},
        {"other duration", [](NativeDetectionDiagnostics& d) { d.scanDurationMilliseconds = 250; }, true},
        {"codes in another order", [](NativeDetectionDiagnostics& d) { d.axErrorCodes = {-25204, -25204, -25212}; },
         false},
        {"one node more", [](NativeDetectionDiagnostics& d) { d.visitedNodes += 1; }, false},
        {"mapping flag present", [](NativeDetectionDiagnostics& d) { d.captureMappingChanged = false; }, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        NativeDetectionDiagnostics other = verifiedScan();
        item.change(other);
        EXPECT_EQ(verifiedScan().hasSameState(other), item.same);
    }
    // The parameter accepts an empty optional, and a scan never has the same state as no scan at
    // all.
    EXPECT_FALSE(verifiedScan().hasSameState(std::nullopt));
}

TEST(MeetingEvidence, DerivedValues) {
    // Columns: name, change to the browser evidence, meeting key, browser
    // hosted, from the extension, confidence.
    struct Case {
        const char* name;
        // Runs after decoding, so the derived values must follow the current fields and not
        // something fixed when the evidence was read.
        std::function<void(MeetingEvidence&)> change;
        const char* key;
        bool browserHosted;
        bool fromExtension;
        double confidence;
    };
    // Confidence follows the signal: 0.98 for joined and left, 0.8 for reconnecting, 0 for absent
    // and unavailable. A candidate gets 0.65 when output is known to be playing and 0.35
    // otherwise. The bundle comparison is case sensitive, and it decides browser hosting only: the
    // Firefox row is not hosted yet still comes from the extension.
    const std::vector<Case> cases = {
        {"joined tab", [](MeetingEvidence&) {}, "meet:abc-defg-hij", true, true, 0.98},
        {"left", [](MeetingEvidence& e) { e.signal = MeetingSignal::left; }, "meet:abc-defg-hij", true, true, 0.98},
        {"reconnecting", [](MeetingEvidence& e) { e.signal = MeetingSignal::reconnecting; }, "meet:abc-defg-hij", true,
         true, 0.8},
        {"absent", [](MeetingEvidence& e) { e.signal = MeetingSignal::absent; }, "meet:abc-defg-hij", true, true, 0},
        {"unavailable", [](MeetingEvidence& e) { e.signal = MeetingSignal::unavailable; }, "meet:abc-defg-hij", true,
         true, 0},
        {"candidate, output unknown",
         [](MeetingEvidence& e) {
             e.signal = MeetingSignal::candidate;
             // Unknown output has to score like silent output, 0.35, and not like playing output.
             e.outputActive.reset();
         },
         "meet:abc-defg-hij", true, true, 0.35},
        {"candidate, output silent",
         [](MeetingEvidence& e) {
             e.signal = MeetingSignal::candidate;
             e.outputActive = false;
             // An active microphone does not raise the score; the row stays at 0.35.
             e.microphoneActive = true;
         },
         "meet:abc-defg-hij", true, true, 0.35},
        {"candidate, output playing",
         [](MeetingEvidence& e) {
             e.signal = MeetingSignal::candidate;
             e.outputActive = true;
             // The reverse of the row before: output alone lifts the candidate to 0.65, even with
             // the microphone inactive.
             e.microphoneActive = false;
         },
         "meet:abc-defg-hij", true, true, 0.65},
        {"Chrome in lower case", [](MeetingEvidence& e) { e.target.bundleID = "com.google.chrome"; },
         "meet:abc-defg-hij", false, true, 0.98},
        {"Chromium", [](MeetingEvidence& e) { e.target.bundleID = "org.chromium.Chromium"; }, "meet:abc-defg-hij",
         true, true, 0.98},
        {"other browser", [](MeetingEvidence& e) { e.target.bundleID = "org.mozilla.firefox"; }, "meet:abc-defg-hij",
         false, true, 0.98},
        {"accessibility adapter",
         [](MeetingEvidence& e) {
             e.provider = MeetingProvider::zoom;
             // The space checks that the id enters the meeting key as it stands, after the
             // provider's raw value and a colon: "zoom:123 456".
             e.meetingID = "123 456";
             e.adapter = "zoom-ax/2.2.0";
             e.target.bundleID = "us.zoom.xos";
         },
         "zoom:123 456", false, false, 0.98},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        MeetingEvidence evidence = MeetingEvidence::fromJSON(browserEvidence());
        item.change(evidence);
        EXPECT_EQ(evidence.meetingKey(), item.key);
        EXPECT_EQ(evidence.browserHosted(), item.browserHosted);
        EXPECT_EQ(evidence.fromExtension(), item.fromExtension);
        // Compares within a few units in the last place, so the test does not depend on how the
        // decimal constants are rounded.
        EXPECT_DOUBLE_EQ(evidence.confidence(), item.confidence);
    }
    // The prefix alone is not shown to be enough, so each channel of Chrome is tested by its full
    // bundle identifier. Removing one from the recognised set fails here with that bundle in the
    // message.
    for (const char* bundle : {"com.google.Chrome", "com.google.Chrome.beta", "com.google.Chrome.canary",
                               "com.google.Chrome.dev", "com.microsoft.edgemac", "com.brave.Browser"}) {
        MeetingEvidence evidence = MeetingEvidence::fromJSON(browserEvidence());
        evidence.target.bundleID = bundle;
        EXPECT_TRUE(evidence.browserHosted()) << bundle;
    }
}

TEST(MeetingProvider, NamesAndRawValues) {
    // These are display names, separate from the raw values used in JSON.
    EXPECT_EQ(name(MeetingProvider::meet), "Google Meet");
    EXPECT_EQ(name(MeetingProvider::zoom), "Zoom");
    EXPECT_EQ(name(MeetingProvider::teams), "Microsoft Teams");
    // Raw values must parse back to the provider they came from; going through the shared list
    // includes a provider added to it later.
    for (MeetingProvider provider : allMeetingProviders) {
        EXPECT_EQ(parseMeetingProvider(toString(provider)), provider);
    }
    // The display name "Zoom" is not a raw value: parsing needs the exact lower-case text and
    // yields an empty optional otherwise.
    EXPECT_FALSE(parseMeetingProvider("Zoom"));
    EXPECT_FALSE(parseMeetingSignal("JOINED"));
    // A shortened form is refused as well; only the full "hiddenWindow" on the next line is
    // accepted.
    EXPECT_FALSE(parseDetectionPause("hidden"));
    EXPECT_EQ(parseDetectionPause("hiddenWindow"), DetectionPause::hiddenWindow);
}

TEST(DetectionOccurrence, NewOccurrenceEncodesOnlyItsGivenFields) {
    const DetectionOccurrence occurrence("occ-1", MeetingEvidence::fromJSON(browserEvidence()),
                                         DetectionPhase::starting);
    const nlohmann::json encoded = occurrence;
    EXPECT_EQ(encoded["id"], "occ-1");
    EXPECT_EQ(encoded["phase"], "starting");
    // Not passed to the constructor and still written, because this flag has a default of false
    // while the keys checked below are optional.
    EXPECT_EQ(encoded["captureRunning"], false);
    // The evidence is nested in its own stored form, unchanged.
    EXPECT_EQ(encoded["evidence"], browserEvidence());
    for (const char* key : {"pause", "endDeadline", "problem"}) {
        EXPECT_FALSE(encoded.contains(key)) << key;
    }
    EXPECT_EQ(DetectionOccurrence::fromJSON(encoded), occurrence);

    // A separate copy, so that encoded stays as it was written.
    nlohmann::json paused = encoded;
    // An unknown pause is an error and is not read as no pause, which would hide the state from
    // the caller.
    paused["pause"] = "hidden";
    EXPECT_THROW(DetectionOccurrence::fromJSON(paused), json::DecodingError);
    // Replaces the bad value, so the same document must now decode.
    paused["pause"] = "hiddenWindow";
    paused["endDeadline"] = 161.5;
    EXPECT_EQ(DetectionOccurrence::fromJSON(paused).pause, DetectionPause::hiddenWindow);
    // The deadline is a plain number and keeps its fraction, unlike the dates, which are stored as
    // whole-second text.
    EXPECT_EQ(DetectionOccurrence::fromJSON(paused).endDeadline, 161.5);
}

TEST(DetectionMetadata, FromOccurrenceIsAutomatic) {
    DetectionOccurrence occurrence("occ-2", MeetingEvidence::fromJSON(nativeEvidence()), DetectionPhase::recording);
    occurrence.problem = "Low disk space";
    const DetectionMetadata metadata(occurrence);
    EXPECT_EQ(metadata.occurrenceID, "occ-2");
    EXPECT_EQ(metadata.evidence, occurrence.evidence);
    // The start mode is not taken from the occurrence, which is given no such value here; building
    // metadata from an occurrence sets it.
    EXPECT_EQ(metadata.startMode, "automatic");
}

// Manifests keep dates to the whole second: evidence observed within a
// second comes back at the start of that second and no longer equals the
// value it was written from.
TEST(DetectionMetadata, EvidenceDatesComeBackInWholeSecondsFromAManifest) {
    test::TemporaryFolder folder;
    MeetingEvidence evidence = MeetingEvidence::fromJSON(browserEvidence());
    // The fraction .75 is exact in binary and would round up to the next second, so the result
    // shows whether the date is cut or rounded.
    evidence.observedAt = Date{1714555798.75};
    Meeting meeting("Planning", 12.5, {});
    // The metadata is built from a temporary occurrence and stored in the meeting before saving.
    meeting.detection = DetectionMetadata(DetectionOccurrence("occ-3", evidence, DetectionPhase::starting));
    Archive::save(meeting, folder.path());

    const Meeting read = Archive::read(folder.path());
    ASSERT_TRUE(read.detection.has_value());
    // The date is cut down to 1714555798; rounding would have given 1714555799.
    EXPECT_EQ(read.detection->evidence.observedAt, Date{1714555798});
    // Code that compares live evidence with evidence read from a manifest must allow for this
    // difference.
    EXPECT_NE(read.detection->evidence, evidence);
    MeetingEvidence whole = evidence;
    // With only the date cut, the values are equal again, which proves that nothing else was lost
    // in the file.
    whole.observedAt = Date{1714555798};
    EXPECT_EQ(read.detection->evidence, whole);
    EXPECT_EQ(read.detection->occurrenceID, "occ-3");
}

} // namespace
} // namespace mirvak
