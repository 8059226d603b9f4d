#pragma once

#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/DetectionAction.h"
#include "MirvakCore/detection/DetectionDecisionContext.h"
#include "MirvakCore/detection/DetectionEvent.h"
#include "MirvakCore/detection/DetectionPreferences.h"
#include "MirvakCore/detection/NativeContinuityDecision.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// The decision core of meeting detection. It turns a stream of meeting
// evidence, clock readings, capture reports and user commands into a queue
// of actions (start, stop, pause, resume, release a capture) and a queue of
// journal entries that explain every decision.
//
// A plain value: no input or output, no timers, no locks, nothing fails.
// Its owner keeps exactly one, calls it from one thread, and after every
// call journals `takeEvents()` in order and then performs `takeActions()`
// in order, reporting each capture's progress back with the occurrence id.
// While `needsClock()` is true the owner calls `tick` about once a second.
//
// Times. Every `now` is a reading of the host uptime clock in seconds
// (`hostUptime()`), the same clock for every call; evidence times,
// deadlines and suppression times are kept on it. The wall clock and the
// identifier source only stamp journal entries and name occurrences; tests
// inject both to make journals exact.
//
// Modes. `off` takes no evidence and forgets what it held; `monitor` takes
// evidence, journals observations and lists candidates but never acts;
// `automatic` also opens, follows and ends one occurrence at a time:
// - it starts from fresh joined evidence on the selected tab of a meeting
//   the user has not stopped, unless recording is not allowed or a manual
//   recording is busy;
// - when joined evidence is lost it waits the grace interval (60…120 s)
//   and then stops, unless a verified Zoom window carries the call on;
// - it pauses while the meeting's tab is in the background and resumes
//   when the tab is selected again;
// - it pauses and resumes into the new window when the meeting moves;
// - it stops at once for an explicit leave or a new meeting in the same
//   tab, and on the user's stop (the meeting is then suppressed until it
//   is left, allowed again or detection is switched off).
class MeetingDetector {
public:
    using WallClock = std::function<Date()>;
    using IdentifierSource = std::function<std::string()>;

    // Seconds for which a channel's latest evidence counts as current.
    static constexpr double freshness = 70;
    // Journal entries kept while nobody takes them; the oldest go first.
    static constexpr std::size_t eventLimit = 256;
    // Channels held at once; the one observed longest ago goes first.
    static constexpr std::size_t channelLimit = 128;
    // An unchanged native observation is journaled again after this long.
    static constexpr double observationHeartbeat = 30;

    // The stop reasons (the stop action's reason, the occurrence's problem
    // and the detail of the "stopping" entry).
    static constexpr const char* graceExpiredReason = "Meeting signals lost after grace interval";
    static constexpr const char* newMeetingReason = "New meeting in the same window or tab";
    static constexpr const char* explicitLeaveReason = "Explicit leave";
    static constexpr const char* userStopReason = "Stopped by user; this occurrence is suppressed";

    // The grace interval is clamped to 60…120 s (90 s when not finite).
    // Without a wall clock or identifier source, the system's clock and
    // random UUIDs are used.
    explicit MeetingDetector(DetectionPreferences preferences, WallClock wallClock = {},
                             IdentifierSource identifiers = {});

    const DetectionPreferences& preferences() const { return preferences_; }
    const std::optional<DetectionOccurrence>& active() const { return active_; }
    // Journal entries not yet taken, oldest first; at most `eventLimit`.
    const std::vector<DetectionEvent>& events() const { return events_; }
    bool manualCaptureBusy() const { return manualCaptureBusy_; }
    bool recordingAllowed() const { return recordingAllowed_; }

    // The meetings seen at the moment: the evidence of every channel fresh
    // at the last clock reading whose signal is candidate, joined or
    // reconnecting, in file-browser order of their titles (ties by
    // channel).
    std::vector<MeetingEvidence> candidates() const;
    // Meeting keys the user stopped; they do not start automatically.
    std::set<std::string> suppressedKeys() const;
    // True while an occurrence exists or any evidence is held.
    bool needsClock() const;

    std::vector<DetectionAction> takeActions();
    std::vector<DetectionEvent> takeEvents();

    // New preferences from the user. Leaving automatic mode, or disabling
    // the occurrence's provider or kind, releases the occurrence to manual
    // control; `off` forgets all evidence and suppressions.
    void configure(DetectionPreferences preferences, double now);
    // One observation; `age` is how many seconds before `now` the source
    // made it (0 for evidence that just arrived, negative counts as 0).
    // Evidence of 70 s or more, older than what its channel already
    // reported, or not accepted by the preferences is dropped unjournaled.
    void observe(const MeetingEvidence& evidence, double now, double age);

    // Clock step: forgets channels older than freshness + grace + 60 s and
    // evaluates. A `now` that is not finite does nothing.
    void tick(double now);
    // Whether the owner allows automatic recording now. Turning it off
    // blocks starts and resumes; it neither stops nor pauses a capture.
    void setRecordingAllowed(bool allowed, double now);
    // Whether a recording not under automatic control runs; it blocks starts.
    void setManualCaptureBusy(bool busy, double now);

    // Capture reports, each for the occurrence id of the action it answers;
    // a report for any other id (compared exactly) is ignored.
    void captureStarted(const std::string& id, double now);
    void capturePaused(const std::string& id, double now);
    void captureStopped(const std::string& id, double now);
    // A failure while stopping ends the capture like `captureStopped`.
    void captureFailed(const std::string& id, const std::string& detail, double now);
    // A health report: a problem, or none when healthy. Applies only while
    // the capture runs unpaused, outside a grace interval and not stopping.
    void captureHealth(const std::string& id, const std::optional<std::string>& problem, double now);

    // User commands.
    void retry(double now);
    void allowMeeting(const std::string& key, double now);
    void userStopped(double now);
    void userPaused(double now);
    void userResumed(double now);

private:
    struct Received {
        MeetingEvidence evidence;
        double time = 0;     // when it was observed, on the uptime clock
        double loggedAt = 0; // when this channel last had an "observation" entry
    };

    double graceSeconds() const { return preferences_.graceSeconds; }
    bool isFresh(const Received& record, double now) const { return now - record.time <= freshness; }
    const Received* latestFor(const std::string& channelID) const;

    bool accepts(const MeetingEvidence& evidence) const;
    void appendEvent(std::string kind, std::string detail, std::optional<MeetingEvidence> evidence,
                     std::optional<DetectionDecisionContext> context, double now);
    DetectionDecisionContext decisionContext(const DetectionOccurrence& occurrence, double now) const;
    NativeContinuityDecision nativeContinuity(const DetectionOccurrence& occurrence, double now) const;
    std::optional<MeetingEvidence> continuityEvidence(const DetectionOccurrence& occurrence, double now) const;
    void requestStop(const std::string& reason, double now);
    std::vector<MeetingEvidence> otherJoinedWindows(const std::string& key, const MeetingEvidence& evidence,
                                                    double now) const;
    std::optional<MeetingEvidence> bestJoinedEvidence(const std::string& key,
                                                      const std::optional<std::string>& preferredChannel,
                                                      double now) const;
    static bool confirmsNativeWindow(const MeetingEvidence& evidence);
    bool journalsObservation(const MeetingEvidence& evidence, const Received* previous, double now) const;
    void keepOrDropConfirmedWindow(const MeetingEvidence& evidence);
    void dropOldestChannelBeyondLimit();
    void removeOccurrence();
    bool isActive(const std::string& id) const { return active_ && active_->id == id; }

    void evaluate(double now);
    void evaluateStart(double now);
    void evaluateWithoutJoinedEvidence(DetectionOccurrence occurrence, double now);
    void evaluateWithJoinedEvidence(DetectionOccurrence occurrence, const MeetingEvidence& joined, double now);

    DetectionPreferences preferences_;
    std::optional<DetectionOccurrence> active_;
    std::vector<DetectionEvent> events_;
    bool manualCaptureBusy_ = false;
    bool recordingAllowed_ = true;
    std::map<std::string, Received> latest_;
    std::map<std::string, double> suppressed_;
    std::vector<DetectionAction> actions_;
    bool stopping_ = false;
    bool startBlocked_ = false;
    double currentTime_ = 0;
    std::optional<MeetingEvidence> confirmedNativeWindow_;
    bool maintainingNativeWindow_ = false;
    WallClock wallClock_;
    IdentifierSource identifiers_;
};

} // namespace mirvak
