/*
 * Supplies the parts from which detector scenarios are built: fixed evidence, a detector with a
 * predictable clock and ids, operations that pair a printable label with a call, and drain(),
 * which turns the results into text. A scenario makes a detector, applies operations in order and
 * drains it. Time enters through the now arguments and nothing here reads a real clock or random
 * source, so equal sequences can be compared as text.
 */
#include "tests/MirvakCore/detection/DetectorScenarios.h"

#include <fmt/format.h>

#include <memory>
#include <utility>

namespace mirvak::test {

MeetingEvidence meetTab(const std::string& channel, const std::string& meeting, MeetingSignal signal,
                        bool tabActive, std::int64_t browserWindow) {
    // Browser windows count from 1 and are spaced 500 apart: window 1 is at x = 0, window 2 at
    // 500, window 3 at 1000. That is well beyond the window matcher's position tolerance of 100,
    // so they cannot be confused by position.
    const double offset = static_cast<double>(browserWindow - 1) * 500;
    const DetectionTarget target{"com.google.Chrome", std::nullopt, std::nullopt, browserWindow,
                                 "Meet - " + meeting, WindowBounds{offset, 0, 1280, 800}, tabActive};
    return MeetingEvidence(channel, MeetingProvider::meet, meeting, signal, "Meet " + meeting, "meet-dom/2.1.1",
                           std::string(toString(signal)), target, Date{1714555800});
}

MeetingEvidence zoomWindow(MeetingSignal signal, const std::string& title) {
    // 4321 and 88 also appear in the channel id "native:4321:88" below; change them together. The
    // target has no bounds, so a test that needs a position has to add them.
    const DetectionTarget target{"us.zoom.xos", 4321, 88, std::nullopt, title, std::nullopt, true};
    MeetingEvidence evidence("native:4321:88", MeetingProvider::zoom, "123456789", signal, title, "zoom-ax/2.2.0",
                             std::string(toString(signal)), target, Date{1714555800});
    NativeDetectionDiagnostics scan;
    scan.windowStatus = NativeWindowStatus::observed;
    scan.matchingWindowCount = 1;
    // Only a joined signal gives a complete scan with leave and media controls. For any other
    // signal the window is still observed and counted once, but the controls are missing from the
    // scan.
    scan.scanComplete = signal == MeetingSignal::joined;
    scan.visitedNodes = 300;
    scan.controlCount = 20;
    scan.leaveControl = signal == MeetingSignal::joined;
    scan.mediaControl = signal == MeetingSignal::joined;
    scan.scanDurationMilliseconds = 12;
    evidence.nativeDiagnostics = scan;
    return evidence;
}

// Does not call normalize(), so this helper passes on a grace outside 60 through 120 unchanged.
DetectionPreferences automaticPreferences(double grace) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::automatic;
    preferences.graceSeconds = grace;
    return preferences;
}

MeetingDetector makeDetector(DetectionPreferences preferences) {
    // Held by shared pointer so that it outlives this function and copies of the callable continue
    // one count. Pre-increment makes the first id "ID1", which scenarios can name in advance.
    auto counter = std::make_shared<int>(0);
    // The clock stands still at the same instant that the evidence helpers use, so wall-clock
    // stamps do not vary; intervals come from the now arguments.
    return MeetingDetector(
        std::move(preferences), [] { return Date{1714555800}; },
        [counter] { return fmt::format("ID{}", ++*counter); });
}

namespace {

// The visitor has one overload per action case, so a new case in the variant fails to compile
// until it gets a line here. Stop, pause and release print no occurrence id, so the text alone
// does not tell whose they are.
std::string describe(const DetectionAction& action) {
    struct Describe {
        std::string operator()(const DetectionAction::Start& a) const {
            return "A start " + a.occurrence.evidence.channelID;
        }
        std::string operator()(const DetectionAction::Stop& a) const { return "A stop | " + a.reason; }
        std::string operator()(const DetectionAction::Pause& a) const {
            return "A pause " + std::string(toString(a.pause));
        }
        std::string operator()(const DetectionAction::Resume& a) const {
            return "A resume " + a.occurrence.evidence.channelID;
        }
        std::string operator()(const DetectionAction::ReleaseToManual&) const { return "A release"; }
    };
    return std::visit(Describe{}, action.value);
}

// Gives "none" when nothing is active, so a capture report can still be sent to an idle detector
// without dereferencing an empty value.
std::string activeID(const MeetingDetector& detector) {
    return detector.active() ? detector.active()->id : "none";
}

} // namespace

Operation observe(MeetingEvidence evidence, double now, double age) {
    // Built before the return statement because the closure moves the evidence out, after which
    // its strings can no longer be relied on.
    const std::string label = fmt::format("observe {} {} {} at {} age {}", evidence.channelID, evidence.meetingID,
                                          toString(evidence.signal), now, age);
    return {label, [evidence = std::move(evidence), now, age](MeetingDetector& d) { d.observe(evidence, now, age); }};
}

Operation tick(double now) {
    return {fmt::format("tick {}", now), [now](MeetingDetector& d) { d.tick(now); }};
}

// The label shows only the mode; two configurations that differ in grace or providers read the
// same in a scenario's text.
Operation configure(DetectionPreferences preferences, double now) {
    return {fmt::format("configure {} at {}", toString(preferences.mode), now),
            [preferences = std::move(preferences), now](MeetingDetector& d) { d.configure(preferences, now); }};
}

Operation allowRecording(bool allowed, double now) {
    return {fmt::format("recording allowed {} at {}", allowed, now),
            [allowed, now](MeetingDetector& d) { d.setRecordingAllowed(allowed, now); }};
}

Operation manualBusy(bool busy, double now) {
    return {fmt::format("manual busy {} at {}", busy, now),
            [busy, now](MeetingDetector& d) { d.setManualCaptureBusy(busy, now); }};
}

// The occurrence id is looked up when the operation runs, not when it is built, so a scenario can
// be written before any occurrence exists. The paused, stopped, failed and health reports work the
// same way.
Operation started(double now) {
    return {fmt::format("started at {}", now), [now](MeetingDetector& d) { d.captureStarted(activeID(d), now); }};
}

Operation paused(double now) {
    return {fmt::format("paused at {}", now), [now](MeetingDetector& d) { d.capturePaused(activeID(d), now); }};
}

Operation stopped(double now) {
    return {fmt::format("stopped at {}", now), [now](MeetingDetector& d) { d.captureStopped(activeID(d), now); }};
}

Operation failed(const std::string& detail, double now) {
    return {fmt::format("failed at {}", now),
            [detail, now](MeetingDetector& d) { d.captureFailed(activeID(d), detail, now); }};
}

// The problem is passed on but not shown in the label, so a report with a problem and one without
// read alike at the same time.
Operation health(std::optional<std::string> problem, double now) {
    return {fmt::format("health at {}", now),
            [problem = std::move(problem), now](MeetingDetector& d) { d.captureHealth(activeID(d), problem, now); }};
}

// Takes the id from the caller, unlike started(), so a scenario can report a start for an
// occurrence that is not the active one, such as "ID1" after "ID2" has taken over.
Operation startedFor(const std::string& id, double now) {
    return {fmt::format("started {} at {}", id, now), [id, now](MeetingDetector& d) { d.captureStarted(id, now); }};
}

Operation retry(double now) {
    return {fmt::format("retry at {}", now), [now](MeetingDetector& d) { d.retry(now); }};
}

Operation allowMeeting(const std::string& key, double now) {
    return {fmt::format("allow {} at {}", key, now), [key, now](MeetingDetector& d) { d.allowMeeting(key, now); }};
}

// Passes no occurrence id, as a user request does not name one; stopped() instead reports the end
// of capture for a specific occurrence.
Operation userStop(double now) {
    return {fmt::format("user stop at {}", now), [now](MeetingDetector& d) { d.userStopped(now); }};
}

Operation userPause(double now) {
    return {fmt::format("user pause at {}", now), [now](MeetingDetector& d) { d.userPaused(now); }};
}

Operation userResume(double now) {
    return {fmt::format("user resume at {}", now), [now](MeetingDetector& d) { d.userResumed(now); }};
}

// Puts the event lines before the action lines whatever order the detector produced them in, so
// the text shows order within each group but not between them. The prefixes E and A keep the
// groups apart.
std::vector<std::string> drain(MeetingDetector& detector) {
    std::vector<std::string> lines;
    for (const auto& event : detector.takeEvents()) {
        lines.push_back("E " + event.kind + " | " + event.detail);
    }
    for (const auto& action : detector.takeActions()) {
        lines.push_back(describe(action));
    }
    return lines;
}

} // namespace mirvak::test
