/*
 * Checks the JSON text made from a journal of detection events for use in diagnostics. The export
 * keeps times, kinds and technical facts, replaces occurrence ids with small numbers and leaves
 * out what could name a meeting. Most tests build events with a short helper, export them and
 * parse the text again. Two look at the text itself: one pins the exact layout, the other searches
 * it for marker words that must not appear.
 */
#include "MirvakCore/detection/DetectionDiagnosticExport.h"

#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/detection/DetectorScenarios.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

const Date exportTime{1714557600}; // 2024-05-01T10:00:00Z

// The kind and the uptime go into the id, so events that differ in either have different ids. The
// last two members, evidence and decision context, stay empty; the test that needs them builds its
// event by hand.
DetectionEvent event(const std::string& kind, const std::string& detail,
                     std::optional<std::string> occurrence = std::nullopt, double uptime = 1) {
    return DetectionEvent{fmt::format("EVENT-{}-{}", kind, uptime), Date{1714555800}, uptime, kind, detail,
                          std::move(occurrence), std::nullopt, std::nullopt};
}

// Parsing the exported text also proves that it is well-formed JSON.
nlohmann::json report(const std::vector<DetectionEvent>& events) {
    return json::parse(DetectionDiagnosticExport::encode(events, exportTime));
}

TEST(DetectionDiagnosticExport, EmptyJournal) {
    // Compares the whole text, so key order, two-space indentation, the blanks around each colon
    // and the absence of a final line feed are all fixed.
    EXPECT_EQ(DetectionDiagnosticExport::encode({}, exportTime), "{\n"
                                                                 "  \"events\" : [],\n"
                                                                 "  \"generatedAt\" : \"2024-05-01T10:00:00Z\",\n"
                                                                 "  \"redacted\" : true,\n"
                                                                 "  \"schemaVersion\" : 2\n"
                                                                 "}");
}

// An occurrence gets its number when it first appears and keeps it: A, B, A becomes 1, 2, 1. An
// event without an occurrence has no "recording" key at all, not a null.
TEST(DetectionDiagnosticExport, NumbersOccurrencesInOrderOfAppearance) {
    const auto items = report({event("starting", "Confirmed joined meeting", "occ-A"),
                               event("observation", "joined", "occ-B"), event("finalized", "done", "occ-A"),
                               event("observation", "candidate")})["events"];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["recording"], 1);
    EXPECT_EQ(items[1]["recording"], 2);
    EXPECT_EQ(items[2]["recording"], 1);
    EXPECT_FALSE(items[3].contains("recording"));
}

// A stop cause needs both the kind "stopping" and the exact detail text: "explicit leave" in lower
// case gives none, nor does "Explicit leave" under "ending". The detail itself survives only in
// the "health" and "possible_call" rows. A capture failure, for example, drops it because it may
// quote a window title.
TEST(DetectionDiagnosticExport, StopCausesAndKeptDetails) {
    // Columns: kind, detail, stop cause (absent: none), detail kept.
    struct Case {
        const char* kind;
        const char* detail;
        std::optional<std::string> stopCause;
        bool keepsDetail;
    };
    const Case cases[] = {
        {"stopping", "Meeting signals lost after grace interval", "signals_lost_after_grace", false},
        {"stopping", "Explicit leave", "explicit_leave", false},
        {"stopping", "Stopped by user; this occurrence is suppressed", "user_stop", false},
        {"stopping", "New meeting in the same window or tab", "meeting_replaced", false},
        {"stopping", "explicit leave", std::nullopt, false},
        {"ending", "Explicit leave", std::nullopt, false},
        {"health", "Microphone silent", std::nullopt, true},
        {"possible_call", "Audio from a conferencing app", std::nullopt, true},
        {"observation", "Leave call button visible", std::nullopt, false},
        {"capture_failed", "Window of Weekly sync closed", std::nullopt, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.kind) + " / " + item.detail);
        const auto exported = report({event(item.kind, item.detail)})["events"][0];
        EXPECT_EQ(exported["kind"], item.kind);
        // An absent cause must leave the key out, so the row tests for the key and not for a null
        // value.
        if (item.stopCause) {
            EXPECT_EQ(exported["stopCause"], *item.stopCause);
        } else {
            EXPECT_FALSE(exported.contains("stopCause"));
        }
        EXPECT_EQ(exported.contains("detail"), item.keepsDetail);
        if (item.keepsDetail) {
            EXPECT_EQ(exported["detail"], item.detail);
        }
    }
}

TEST(DetectionDiagnosticExport, KeepsTheLast500Events) {
    std::vector<DetectionEvent> events;
    for (int index = 0; index < 501; ++index) {
        // Integer division gives neighbours the same occurrence: 0 and 1 share occ-0, 2 and 3
        // share occ-1. With 501 events, event 0 is dropped, so event 1 comes first as recording 1
        // and event 2 follows as recording 2.
        events.push_back(event("observation", "joined", fmt::format("occ-{}", index / 2), index));
    }
    const auto items = report(events)["events"];
    ASSERT_EQ(items.size(), 500u);
    EXPECT_EQ(items[0]["uptime"], 1);
    EXPECT_EQ(items[0]["recording"], 1) << "numbering starts at the first exported event";
    EXPECT_EQ(items[1]["recording"], 2);
    EXPECT_EQ(items[499]["uptime"], 500);
}

TEST(DetectionDiagnosticExport, KeepsEvidenceFactsButNothingThatNamesTheMeeting) {
    // Each field that must not get out carries a marker found nowhere else in the event, so a hit
    // in the output tells which field leaked. The observation date lies in 2009 to set it apart
    // from the event's own time in 2024, which is exported.
    MeetingEvidence evidence = test::zoomWindow(MeetingSignal::joined, "Salary review with Quentin");
    evidence.channelID = "native:777:CHANNELSECRET";
    evidence.meetingID = "MEETINGSECRET";
    evidence.adapter = "zoom-ax/ADAPTERSECRET";
    evidence.reason = "REASONSECRET";
    evidence.observedAt = Date{1234567890}; // 2009-02-13T23:31:30Z
    evidence.target.bundleID = "com.example.BUNDLESECRET";
    evidence.target.title = "TARGETTITLESECRET";
    evidence.target.windowID = 987654;
    evidence.microphoneActive = true;
    DetectionDecisionContext context;
    context.graceSeconds = 90;
    context.captureRunning = true;
    context.nativeContinuity = NativeContinuityDecision::eligible;
    const DetectionEvent observation{"EVENTIDSECRET",       Date{1714555800},       12.5,
                                     "observation",         "DETAILSECRET",         "OCCURRENCESECRET",
                                     evidence,              context};
    const std::string bytes = DetectionDiagnosticExport::encode({observation}, exportTime);
    // Searches the raw text and not the parsed object, so a marker is found in a key or a nested
    // value too.
    for (const char* secret : {"EVENTIDSECRET", "OCCURRENCESECRET", "CHANNELSECRET", "MEETINGSECRET", "Salary",
                               "Quentin", "ADAPTERSECRET", "REASONSECRET", "2009-02-13", "BUNDLESECRET",
                               "TARGETTITLESECRET", "987654", "DETAILSECRET"}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }
    const auto item = json::parse(bytes)["events"][0];
    EXPECT_EQ(item["provider"], "zoom");
    EXPECT_EQ(item["signal"], "joined");
    EXPECT_EQ(item["microphoneActive"], true);
    // The evidence sets no output state, and an unknown state is left out, not exported as false.
    EXPECT_FALSE(item.contains("outputActive"));
    // Relies on the scenario helper to fill in the native diagnostics; dereferencing an empty
    // optional would be undefined.
    EXPECT_EQ(item["nativeDiagnostics"], nlohmann::json(*evidence.nativeDiagnostics));
    EXPECT_EQ(item["context"], nlohmann::json(context));
    EXPECT_EQ(item["utc"], "2024-05-01T09:30:00Z");
    EXPECT_EQ(item["uptime"], 12.5);
    EXPECT_EQ(item["recording"], 1);

    // Without evidence and context, none of the keys drawn from them may appear, not even as null.
    const auto bare = report({event("retry", "User requested capture retry")})["events"][0];
    for (const char* key : {"provider", "signal", "microphoneActive", "outputActive", "nativeDiagnostics", "context"}) {
        EXPECT_FALSE(bare.contains(key)) << key;
    }
}

TEST(DetectionDiagnosticExport, RefusesNumbersJSONCannotHold) {
    // JSON has no infinity, and nlohmann's own dump() writes null for it. The export has to throw
    // so that a bad uptime is not silently lost.
    EXPECT_THROW(DetectionDiagnosticExport::encode({event("observation", "joined", std::nullopt, INFINITY)}, exportTime),
                 json::EncodingError);
}

} // namespace
} // namespace mirvak
