/*
 * Checks what becomes of earlier meeting evidence when its window no longer turns up in an
 * accessibility scan. A fixed piece of evidence and an adjustable scan result go through one
 * helper, and the result is either left, unavailable or absent, depending on the process, the
 * enumerated identities and the capture windows. The tests also follow the diagnostics, which are
 * cleared, kept or taken from the scan according to the case, and stay empty when neither side has
 * any.
 */
#include "MirvakCore/detection/NativeWindowReconciliation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// 100 later than the time in the evidence, so a result that kept the old observation time would be
// noticed.
const Date later{1'760'000'100};
// The process matches the evidence's target. The second number differs from the capture window's
// 88, since the two identify the window in separate lists.
const NativeAXWindowIdentity recorded{4321, 777};

// Evidence of a joined meeting with process 4321 and window 88, the same numbers as in its channel
// ID. The diagnostics describe a complete scan with the leave and media controls found, so that
// the tests can see these values being cleared.
MeetingEvidence zoomEvidence() {
    DetectionTarget target;
    target.bundleID = "us.zoom.xos";
    target.processID = 4321;
    target.windowID = 88;
    target.title = "Zoom Meeting";
    target.bounds = WindowBounds{0, 0, 800, 600};
    target.tabActive = true;
    MeetingEvidence evidence("native:4321:88", MeetingProvider::zoom, "12345678901", MeetingSignal::joined,
                             "Zoom Meeting", "zoom-ax/2.2.0", "Native in-call leave and media/participant controls",
                             target, Date{1'760'000'000}, true, true);
    NativeDetectionDiagnostics diagnostics;
    diagnostics.matchingWindowCount = 1;
    diagnostics.scanComplete = true;
    diagnostics.visitedNodes = 50;
    diagnostics.controlCount = 9;
    diagnostics.leaveControl = true;
    diagnostics.mediaControl = true;
    diagnostics.scanDurationMilliseconds = 4;
    evidence.nativeDiagnostics = diagnostics;
    return evidence;
}

// The defaults describe a scan in which the application runs and responds but its window is
// nowhere to be found. A case changes just the members it is about. The error codes are
// deliberately unsorted, which makes the order in the result visible.
struct Scan {
    std::set<std::int32_t> running{4321};
    std::set<std::int32_t> failed;
    std::set<NativeAXWindowIdentity> enumerated;
    std::optional<NativeDetectionDiagnostics> observed;
    std::vector<std::int32_t> errors{5, -1, 3};
    std::vector<CaptureWindowDescriptor> windows;
};

// Holds the recorded identity and the new time fixed, so results differ through the evidence and
// the scan alone.
MeetingEvidence missing(const MeetingEvidence& evidence, const Scan& scan) {
    return NativeWindowReconciliation::missing(evidence, recorded, scan.running, scan.failed, scan.enumerated,
                                               scan.observed, scan.errors, scan.windows, later);
}

TEST(NativeWindowReconciliation, Rules) {
    NativeDetectionDiagnostics ownScan;
    // These counts differ from those in the evidence (1 window, 50 nodes), so it is clear whose
    // diagnostics a result carries.
    ownScan.matchingWindowCount = 2;
    ownScan.visitedNodes = 31;
    // Same window and process as the evidence, with a changed title.
    const CaptureWindowDescriptor stillThere{88, 4321, "us.zoom.xos", "Zoom Meeting - 40 minutes left", {}};
    struct Case {
        std::string name;
        std::function<void(Scan&)> scan;
        MeetingSignal signal;
        std::string reason;
        NativeWindowStatus status;
    };
    // Columns: name, what the scan found, signal, reason, window status.
    const std::vector<Case> cases{
        {"terminated",
         [&](Scan& s) {
             // The process is gone, yet it is also listed as failed, its identity is enumerated
             // and its capture window is present. Termination must win over all three.
             s.running.clear();
             s.failed = {4321};
             s.enumerated = {recorded};
             s.windows = {stillThere};
         },
         MeetingSignal::left, "Native application terminated", NativeWindowStatus::absent},
        {"not responding", [](Scan& s) { s.failed = {4321}; }, MeetingSignal::unavailable,
         "Native application is not responding to accessibility queries", NativeWindowStatus::unavailable},
        {"still enumerated", [](Scan& s) { s.enumerated = {recorded}; }, MeetingSignal::unavailable,
         "Native meeting window is still enumerated; its capture-window mapping is unavailable or changed",
         NativeWindowStatus::observed},
        {"capture window present", [&](Scan& s) { s.windows = {stillThere}; }, MeetingSignal::unavailable,
         "Original capture window remains present outside the accessibility window list",
         NativeWindowStatus::observed},
        {"capture window of another process",
         [&](Scan& s) {
             // Window number 88 alone is not enough: with process 1 in place of 4321 the
             // descriptor does not count as the original window.
             CaptureWindowDescriptor other = stillThere;
             other.processID = 1;
             s.windows = {other};
         },
         MeetingSignal::absent, "Native meeting window is missing from accessibility; awaiting reconciliation",
         NativeWindowStatus::absent},
        {"gone", [](Scan&) {}, MeetingSignal::absent,
         "Native meeting window is missing from accessibility; awaiting reconciliation", NativeWindowStatus::absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan;
        c.scan(scan);
        // Fresh evidence for each row. Whatever the outcome, the channel and the microphone state
        // carry over, while the scan is no longer complete and the leave control no longer
        // reported.
        const MeetingEvidence result = missing(zoomEvidence(), scan);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.observedAt, later);
        EXPECT_EQ(result.channelID, "native:4321:88");
        EXPECT_EQ(result.microphoneActive, true);
        // Asserted rather than expected, because the lines below dereference it.
        ASSERT_TRUE(result.nativeDiagnostics);
        EXPECT_EQ(result.nativeDiagnostics->windowStatus, c.status);
        EXPECT_FALSE(result.nativeDiagnostics->scanComplete);
        EXPECT_FALSE(result.nativeDiagnostics->leaveControl);
    }

    // The cleared diagnostics keep the errors in order.
    const MeetingEvidence gone = missing(zoomEvidence(), Scan{});
    // 5, -1, 3 went in and come out ascending.
    EXPECT_EQ(gone.nativeDiagnostics->axErrorCodes, (std::vector<std::int32_t>{-1, 3, 5}));
    EXPECT_EQ(gone.nativeDiagnostics->matchingWindowCount, 0);
    // Three states are told apart: no value when the window was not found, false when the capture
    // window is still there, and true when the window is enumerated but its mapping is not usable.
    EXPECT_EQ(gone.nativeDiagnostics->captureMappingChanged, std::nullopt);
    EXPECT_EQ(gone.title, "Zoom Meeting");

    // The capture window takes over with its current title.
    Scan present;
    present.windows = {stillThere};
    const MeetingEvidence kept = missing(zoomEvidence(), present);
    EXPECT_EQ(kept.title, "Zoom Meeting - 40 minutes left");
    // Both copies of the title have to move together, the one on the evidence and the one on its
    // target.
    EXPECT_EQ(kept.target.title, "Zoom Meeting - 40 minutes left");
    EXPECT_EQ(kept.nativeDiagnostics->matchingWindowCount, 1);
    EXPECT_EQ(kept.nativeDiagnostics->captureMappingChanged, false);

    // Still enumerated: the scan's own diagnostics, marked changed.
    Scan enumerated;
    enumerated.enumerated = {recorded};
    enumerated.observed = ownScan;
    const MeetingEvidence changed = missing(zoomEvidence(), enumerated);
    // Just these two fields may differ from the scan's own diagnostics; the 2 windows and 31 nodes
    // must arrive unchanged, not the cleared values of the earlier evidence.
    NativeDetectionDiagnostics expected = ownScan;
    expected.windowStatus = NativeWindowStatus::observed;
    expected.captureMappingChanged = true;
    EXPECT_EQ(changed.nativeDiagnostics, expected);
    // An identity of another process is not this window.
    const MeetingEvidence otherIdentity = NativeWindowReconciliation::missing(
        zoomEvidence(), NativeAXWindowIdentity{99, 777}, {4321}, {}, {NativeAXWindowIdentity{99, 777}}, ownScan, {},
        {}, later);
    // Identity 99/777 is both the recorded one and enumerated, but the evidence belongs to process
    // 4321, so the match is not accepted and the window counts as missing.
    EXPECT_EQ(otherIdentity.signal, MeetingSignal::absent);
}

TEST(NativeWindowReconciliation, EvidenceWithoutDiagnostics) {
    MeetingEvidence bare = zoomEvidence();
    // Without earlier diagnostics there is nothing to clear, and none may be made up for a missing
    // window or a remaining capture window.
    bare.nativeDiagnostics.reset();
    EXPECT_EQ(missing(bare, Scan{}).nativeDiagnostics, std::nullopt);
    Scan present;
    present.windows = {CaptureWindowDescriptor{88, 4321, "us.zoom.xos", "", {}}};
    const MeetingEvidence kept = missing(bare, present);
    EXPECT_EQ(kept.nativeDiagnostics, std::nullopt);
    EXPECT_EQ(kept.title, "Zoom Meeting"); // an empty capture title takes nothing over

    Scan enumerated;
    enumerated.enumerated = {recorded};
    // Being enumerated does not create diagnostics by itself; they appear below once the scan
    // supplies its own.
    EXPECT_EQ(missing(bare, enumerated).nativeDiagnostics, std::nullopt);
    NativeDetectionDiagnostics ownScan;
    ownScan.visitedNodes = 3;
    enumerated.observed = ownScan;
    const MeetingEvidence changed = missing(bare, enumerated);
    ASSERT_TRUE(changed.nativeDiagnostics);
    EXPECT_EQ(changed.nativeDiagnostics->visitedNodes, 3);
    EXPECT_EQ(changed.nativeDiagnostics->captureMappingChanged, true);

    // No process id: looked up as process 0.
    MeetingEvidence noProcess = bare;
    noProcess.target.processID.reset();
    // Process 0 is not among the running ones, just 4321 is, so the evidence ends as left instead
    // of absent.
    EXPECT_EQ(missing(noProcess, Scan{}).signal, MeetingSignal::left);
}

} // namespace
} // namespace mirvak
