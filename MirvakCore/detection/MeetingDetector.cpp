/*
 * Decides when a meeting recording starts, pauses, resumes and ends, without touching the capture
 * itself. Evidence, clock ticks, capture reports and user commands update the latest record of
 * each channel and the single active occurrence; most then run `evaluate`, which compares the two.
 * Decisions queue up as actions and journal events until the caller takes them, and the caller
 * reports back what the capture really did. `captureRunning` follows those reports, not the queued
 * actions, so a pause and the resume after it are separate steps. Times called `now` come from the
 * caller; the wall clock only stamps journal entries.
 */
#include "MirvakCore/detection/MeetingDetector.h"

#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>

namespace mirvak {

namespace {

// Retention of a channel by `tick`, beyond freshness and grace.
constexpr double retentionMargin = 60;

// Reconnecting counts as being in the meeting for display and for suppression, but just `joined`
// starts a recording or keeps it out of grace.
bool isJoinedOrReconnecting(MeetingSignal signal) {
    return signal == MeetingSignal::joined || signal == MeetingSignal::reconnecting;
}

bool isSeenMeetingSignal(MeetingSignal signal) {
    return signal == MeetingSignal::candidate || isJoinedOrReconnecting(signal);
}

// Whether two scans differ for the journal: with facts on both sides when
// their state differs (the duration is ignored), or facts on one side only.
bool diagnosticsDiffer(const std::optional<NativeDetectionDiagnostics>& a,
                       const std::optional<NativeDetectionDiagnostics>& b) {
    if (a && b) {
        return !a->hasSameState(b);
    }
    return a.has_value() != b.has_value();
}

} // namespace

// Preferences are normalized on the way in, so the grace interval used here is 60 to 120 seconds.
// Empty callables get working defaults, because calling an empty `std::function` throws.
MeetingDetector::MeetingDetector(DetectionPreferences preferences, WallClock wallClock, IdentifierSource identifiers)
    : preferences_(preferences.normalized()), wallClock_(std::move(wallClock)), identifiers_(std::move(identifiers)) {
    if (!wallClock_) {
        wallClock_ = [] { return Date::now(); };
    }
    if (!identifiers_) {
        identifiers_ = [] { return Uuid::random().text(); };
    }
}

// --- Views -------------------------------------------------------------------

std::vector<MeetingEvidence> MeetingDetector::candidates() const {
    // Pointers into the map avoid copying while sorting; nothing changes `latest_` before they are
    // used. Freshness is judged at the last time the detector was told, so the list does not age
    // between calls.
    std::vector<const Received*> seen;
    for (const auto& [channel, record] : latest_) {
        if (isFresh(record, currentTime_) && isSeenMeetingSignal(record.evidence.signal)) {
            seen.push_back(&record);
        }
    }
    // `latest_` is ordered by channel, so a stable sort leaves equal titles
    // in channel order.
    std::stable_sort(seen.begin(), seen.end(), [](const Received* a, const Received* b) {
        return text::localizedStandardCompare(a->evidence.title, b->evidence.title) < 0;
    });
    std::vector<MeetingEvidence> result;
    result.reserve(seen.size());
    for (const Received* record : seen) {
        result.push_back(record->evidence);
    }
    return result;
}

std::set<std::string> MeetingDetector::suppressedKeys() const {
    std::set<std::string> keys;
    for (const auto& [key, time] : suppressed_) {
        keys.insert(key);
    }
    return keys;
}

// Evidence goes stale and grace deadlines pass without new input, so ticks are needed while an
// occurrence or a remembered channel exists. Once `tick` has dropped the last old channel and
// nothing is active, the clock may rest.
bool MeetingDetector::needsClock() const {
    return active_.has_value() || !latest_.empty();
}

std::vector<DetectionAction> MeetingDetector::takeActions() {
    // The queue is emptied as it is handed over, so an action is delivered once.
    return std::exchange(actions_, {});
}

std::vector<DetectionEvent> MeetingDetector::takeEvents() {
    return std::exchange(events_, {});
}

// --- Shared procedures -----------------------------------------------------------

const MeetingDetector::Received* MeetingDetector::latestFor(const std::string& channelID) const {
    const auto found = latest_.find(channelID);
    return found == latest_.end() ? nullptr : &found->second;
}

bool MeetingDetector::accepts(const MeetingEvidence& evidence) const {
    if (!preferences_.enabledProviders.contains(evidence.provider)) {
        return false;
    }
    return evidence.browserHosted() ? preferences_.browserDetection : preferences_.nativeDetection;
}

void MeetingDetector::appendEvent(std::string kind, std::string detail, std::optional<MeetingEvidence> evidence,
                                  std::optional<DetectionDecisionContext> context, double now) {
    std::optional<std::string> occurrenceID;
    // The entry takes the id of the occurrence active at this moment. Callers that end an
    // occurrence must therefore append before `removeOccurrence`, and a start must set `active_`
    // first.
    if (active_) {
        occurrenceID = active_->id;
    }
    events_.push_back(DetectionEvent{identifiers_(), wallClock_(), now, std::move(kind), std::move(detail),
                                     std::move(occurrenceID), std::move(evidence), std::move(context)});
    // If nobody collects the journal, the oldest entries give way and the newest `eventLimit`
    // remain.
    if (events_.size() > eventLimit) {
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(events_.size() - eventLimit));
    }
}

// The occurrence is a parameter because evaluation works on a copy that may not be stored in
// `active_` yet; reading `active_` here would journal the state before the decision.
DetectionDecisionContext MeetingDetector::decisionContext(const DetectionOccurrence& occurrence, double now) const {
    DetectionDecisionContext context;
    if (const Received* record = latestFor(occurrence.evidence.channelID)) {
        context.evidenceAgeSeconds = std::max(now - record->time, 0.0);
        context.lastSignal = record->evidence.signal;
    }
    context.graceSeconds = graceSeconds();
    context.graceDeadlineUptime = occurrence.endDeadline;
    context.captureRunning = occurrence.captureRunning;
    context.nativeContinuity = nativeContinuity(occurrence, now);
    return context;
}

// The checks run in order; the first that fails decides.
NativeContinuityDecision MeetingDetector::nativeContinuity(const DetectionOccurrence& occurrence, double now) const {
    // The result is journaled, so the order of the checks sets which reason is shown when several
    // apply: a paused occurrence whose window is also hidden reports the pause.
    if (!occurrence.captureRunning) {
        return NativeContinuityDecision::captureNotRunning;
    }
    if (occurrence.pause) {
        return NativeContinuityDecision::paused;
    }
    if (!confirmedNativeWindow_) {
        return NativeContinuityDecision::noConfirmedWindow;
    }
    const MeetingEvidence& window = *confirmedNativeWindow_;
    // `window` is the scan that confirmed the meeting, while `record` is the newest scan of the
    // same channel. The remaining checks ask whether the newest one still shows the same thing.
    const Received* record = latestFor(window.channelID);
    if (record == nullptr) {
        return NativeContinuityDecision::evidenceMissing;
    }
    if (!isFresh(*record, now)) {
        return NativeContinuityDecision::evidenceStale;
    }
    const MeetingEvidence& latest = record->evidence;
    // A scan may lose the in-call controls and drop to candidate or unavailable without ending
    // continuity; left and reconnecting do not qualify.
    if (latest.provider != MeetingProvider::zoom ||
        !(latest.signal == MeetingSignal::candidate || latest.signal == MeetingSignal::joined ||
          latest.signal == MeetingSignal::unavailable)) {
        return NativeContinuityDecision::signalNotEligible;
    }
    if (!latest.nativeDiagnostics || !latest.nativeDiagnostics->supportsExistingWindow()) {
        return NativeContinuityDecision::windowNotVerified;
    }
    // A window without an id cannot be followed, so it counts as changed even when the identities
    // are equal.
    if (!window.target.windowID || latest.target.identity() != window.target.identity()) {
        return NativeContinuityDecision::targetChanged;
    }
    if (latest.channelID != window.channelID || "zoom:" + latest.meetingID != window.meetingKey()) {
        return NativeContinuityDecision::meetingChanged;
    }
    if (latest.title != window.title) {
        return NativeContinuityDecision::titleChanged;
    }
    if (!latest.target.tabActive) {
        return NativeContinuityDecision::windowHidden;
    }
    return NativeContinuityDecision::eligible;
}

std::optional<MeetingEvidence> MeetingDetector::continuityEvidence(const DetectionOccurrence& occurrence,
                                                                   double now) const {
    if (nativeContinuity(occurrence, now) != NativeContinuityDecision::eligible) {
        return std::nullopt;
    }
    // Eligible implies that both the confirmed window and its latest record exist, so neither
    // access needs a check of its own.
    return latestFor(confirmedNativeWindow_->channelID)->evidence;
}

void MeetingDetector::requestStop(const std::string& reason, double now) {
    // A second request is ignored, so the first reason stands and the capture gets one stop
    // action.
    if (!active_ || stopping_) {
        return;
    }
    // Copied before the deadline is cleared, so the journal entry still shows the grace deadline
    // that led to the stop.
    const DetectionOccurrence before = *active_;
    // Stays set until the occurrence is removed. Meanwhile `evaluate` does nothing, so a meeting
    // found in the meantime waits for the capture to finish.
    stopping_ = true;
    active_->phase = DetectionPhase::ending;
    active_->endDeadline.reset();
    active_->problem = reason;
    actions_.push_back(DetectionAction::stop(before.id, reason));
    const Received* record = latestFor(before.evidence.channelID);
    appendEvent("stopping", reason, record ? record->evidence : before.evidence, decisionContext(before, now), now);
}

// Finds fresh joined channels of the same meeting in a different window. `observe` uses this to
// ignore a leave while the user is still in the meeting elsewhere; a channel that probably
// describes the window being left is no proof of that.
std::vector<MeetingEvidence> MeetingDetector::otherJoinedWindows(const std::string& key,
                                                                 const MeetingEvidence& evidence,
                                                                 double now) const {
    std::vector<MeetingEvidence> others;
    for (const auto& [channel, record] : latest_) {
        if (record.evidence.meetingKey() == key && record.evidence.signal == MeetingSignal::joined &&
            isFresh(record, now) && channel != evidence.channelID &&
            !record.evidence.target.likelySameWindow(evidence.target)) {
            others.push_back(record.evidence);
        }
    }
    return others;
}

std::optional<MeetingEvidence> MeetingDetector::bestJoinedEvidence(const std::string& key,
                                                                   const std::optional<std::string>& preferredChannel,
                                                                   double now) const {
    const Received* best = nullptr;
    // Preferred channel first, then selected tabs, then the newest; ties
    // go to the first channel in order.
    const auto rank = [&](const Received& record) {
        // Tuples compare from left to right: the preferred channel in a background tab at time 10,
        // (true, false, 10), beats another channel's selected tab at time 50, (false, true, 50).
        // This keeps an occurrence on its channel as long as that channel reports joined.
        return std::make_tuple(preferredChannel && record.evidence.channelID == *preferredChannel,
                               record.evidence.target.tabActive, record.time);
    };
    for (const auto& [channel, record] : latest_) {
        if (record.evidence.meetingKey() != key || record.evidence.signal != MeetingSignal::joined ||
            !isFresh(record, now)) {
            continue;
        }
        // The strict comparison lets the first of two equal records stand.
        if (best == nullptr || rank(record) > rank(*best)) {
            best = &record;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return best->evidence;
}

bool MeetingDetector::confirmsNativeWindow(const MeetingEvidence& evidence) {
    return evidence.provider == MeetingProvider::zoom && evidence.nativeDiagnostics &&
           evidence.nativeDiagnostics->supportsExistingWindow();
}

// Clears everything tied to one occurrence together, so a leftover start block or confirmed window
// cannot affect the next one. Suppressed meetings and the manual capture flag outlive it.
void MeetingDetector::removeOccurrence() {
    active_.reset();
    stopping_ = false;
    startBlocked_ = false;
    confirmedNativeWindow_.reset();
    maintainingNativeWindow_ = false;
}

// --- Preferences and intake ----------------------------------------------------------

void MeetingDetector::configure(DetectionPreferences preferences, double now) {
    currentTime_ = now;
    preferences_ = preferences.normalized();
    // With nothing active, automatic mode counts as keeping, so there is nothing to release. An
    // active occurrence is given up on leaving automatic mode or when its provider or source is
    // switched off.
    const bool keepsOccurrence =
        preferences_.mode == DetectionMode::automatic && (!active_ || accepts(active_->evidence));
    if (!keepsOccurrence) {
        if (active_) {
            actions_.push_back(DetectionAction::releaseToManual(active_->id));
            // Must run before the channels are filtered below and the occurrence is removed, as
            // the entry takes its evidence age, last signal and occurrence id from them.
            appendEvent("manual_control", "Automatic control disabled; existing capture remains under user control",
                        std::nullopt, decisionContext(*active_, now), now);
            // The released capture now counts as a manual recording.
            manualCaptureBusy_ = active_->captureRunning || active_->phase == DetectionPhase::paused;
        }
        removeOccurrence();
    }
    std::erase_if(latest_, [&](const auto& entry) { return !accepts(entry.second.evidence); });
    // Switching off also forgets the meetings the user stopped, so after switching back to
    // automatic they may start again on new evidence.
    if (preferences_.mode == DetectionMode::off) {
        latest_.clear();
        suppressed_.clear();
    }
    evaluate(now);
}

// Repeated identical reports would flood the journal, so an entry needs a change in signal,
// meeting, target, reason or scan state. A new title alone is not enough, and the heartbeat
// applies just to evidence with native diagnostics.
bool MeetingDetector::journalsObservation(const MeetingEvidence& evidence, const Received* previous,
                                          double now) const {
    if (previous == nullptr) {
        return true;
    }
    const MeetingEvidence& before = previous->evidence;
    if (evidence.signal != before.signal || evidence.meetingID != before.meetingID ||
        evidence.target != before.target || evidence.reason != before.reason ||
        diagnosticsDiffer(evidence.nativeDiagnostics, before.nativeDiagnostics)) {
        return true;
    }
    // An unchanged scan of a native window is journaled now and then, so
    // the journal shows the window was still being watched.
    return evidence.nativeDiagnostics && now - previous->loggedAt >= observationHeartbeat;
}

void MeetingDetector::keepOrDropConfirmedWindow(const MeetingEvidence& evidence) {
    if (!confirmedNativeWindow_ || evidence.channelID != confirmedNativeWindow_->channelID) {
        return;
    }
    const MeetingEvidence& window = *confirmedNativeWindow_;
    // A lobby, an ended meeting, a leave or a change of meeting, title or window ends the
    // confirmation for good; only joined evidence can set it again. A scan that is merely
    // ineligible at the moment leaves it in place, and continuity may return with the next one.
    const bool stillTheWindow =
        evidence.meetingKey() == window.meetingKey() && evidence.title == window.title &&
        evidence.target.identity() == window.target.identity() &&
        !(evidence.nativeDiagnostics && (evidence.nativeDiagnostics->lobbyControl || evidence.nativeDiagnostics->ended)) &&
        evidence.signal != MeetingSignal::left;
    if (!stillTheWindow) {
        confirmedNativeWindow_.reset();
    }
}

void MeetingDetector::dropOldestChannelBeyondLimit() {
    // `observe` adds at most one channel per call and runs this afterwards, so dropping a single
    // entry restores the limit.
    if (latest_.size() <= channelLimit) {
        return;
    }
    // The smallest time; among equal times the first channel in order.
    auto oldest = latest_.begin();
    for (auto entry = latest_.begin(); entry != latest_.end(); ++entry) {
        if (entry->second.time < oldest->second.time) {
            oldest = entry;
        }
    }
    latest_.erase(oldest);
}

void MeetingDetector::observe(const MeetingEvidence& evidence, double now, double age) {
    if (preferences_.mode == DetectionMode::off || !accepts(evidence) || !std::isfinite(now)) {
        return;
    }
    currentTime_ = now;
    const Received* previous = latestFor(evidence.channelID);
    // A negative age, meaning evidence from the future, counts as just received.
    const double effectiveAge = age < 0 ? 0 : age;
    // Reports may arrive out of order. If the stored record is from time 100, a report at 104 with
    // age 6 dates from 98 and is dropped, while age 4 gives 100 and replaces it. NaN and infinite
    // ages are refused too.
    if (!std::isfinite(age) || age >= freshness || (previous && previous->time > now - effectiveAge)) {
        return;
    }
    // Has to be settled before the map is updated: `previous` points at the entry about to be
    // overwritten, and afterwards the report would be compared with itself.
    const bool journaled = journalsObservation(evidence, previous, now);
    // An entry that is not journaled keeps the old time, so the heartbeat counts from the last
    // journaled one. `previous` exists here, because a first report is always journaled.
    const double loggedAt = journaled ? now : previous->loggedAt;
    latest_.insert_or_assign(evidence.channelID, Received{evidence, now - effectiveAge, loggedAt});

    // Comes before the journal entry so that its continuity decision already reflects this scan.
    keepOrDropConfirmedWindow(evidence);
    if (journaled) {
        std::optional<DetectionDecisionContext> context;
        if (active_) {
            context = decisionContext(*active_, now);
        }
        appendEvent("observation", evidence.reason, evidence, std::move(context), now);
    }
    dropOldestChannelBeyondLimit();

    const std::string key = evidence.meetingKey();
    if (evidence.signal == MeetingSignal::left) {
        // Leaving ends the suppression set by a user stop, so joining the same meeting again later
        // can start a recording.
        suppressed_.erase(key);
    } else if (suppressed_.contains(key) && isJoinedOrReconnecting(evidence.signal)) {
        suppressed_[key] = now;
    }

    if (active_ && !stopping_) {
        const MeetingEvidence& current = active_->evidence;
        if (evidence.channelID == current.channelID && key != current.meetingKey() &&
            evidence.signal == MeetingSignal::joined) {
            // The channel moved on to another meeting. The old recording is stopped first; the new
            // meeting can start when `captureStopped` removes the occurrence and evaluates again.
            requestStop(newMeetingReason, now);
        } else if (key == current.meetingKey() && evidence.signal == MeetingSignal::left &&
                   otherJoinedWindows(key, evidence, now).empty()) {
            requestStop(explicitLeaveReason, now);
        }
    }
    evaluate(now);
}

// --- Clock --------------------------------------------------------------------------

void MeetingDetector::tick(double now) {
    if (!std::isfinite(now)) {
        return;
    }
    currentTime_ = now;
    // Stale channels are kept beyond freshness so that journal entries made during grace can still
    // name the last signal and its age. With 90 seconds of grace, a channel goes 150 seconds after
    // it stopped being fresh.
    const double retention = freshness + graceSeconds() + retentionMargin;
    std::erase_if(latest_, [&](const auto& entry) { return now - entry.second.time >= retention; });
    evaluate(now);
}

void MeetingDetector::setRecordingAllowed(bool allowed, double now) {
    // Withdrawing permission stops nothing that runs; it blocks new starts, resumes and retries.
    recordingAllowed_ = allowed;
    evaluate(now);
}

void MeetingDetector::setManualCaptureBusy(bool busy, double now) {
    // A manual recording holds back automatic starts but does not affect an occurrence that is
    // already active.
    manualCaptureBusy_ = busy;
    currentTime_ = now;
    evaluate(now);
}

// --- Evaluation ---------------------------------------------------------------------

void MeetingDetector::evaluate(double now) {
    currentTime_ = now;
    // In monitor mode evidence is still collected, listed and journaled, but no occurrence is
    // created.
    if (preferences_.mode != DetectionMode::automatic || stopping_) {
        return;
    }
    if (!active_) {
        evaluateStart(now);
        return;
    }
    // The steps below change a copy and store it in `active_` when done, so the previous state
    // stays available for comparison.
    const DetectionOccurrence occurrence = *active_;
    const auto joined = bestJoinedEvidence(occurrence.evidence.meetingKey(), occurrence.evidence.channelID, now);
    if (joined) {
        evaluateWithJoinedEvidence(occurrence, *joined, now);
    } else {
        evaluateWithoutJoinedEvidence(occurrence, now);
    }
}

void MeetingDetector::evaluateStart(double now) {
    if (manualCaptureBusy_ || !recordingAllowed_) {
        return;
    }
    // The meeting joined longest ago wins; among equal times the first
    // channel in order.
    const Received* chosen = nullptr;
    for (const auto& [channel, record] : latest_) {
        // A tab in the background does not start a recording, because its window shows some other
        // page.
        if (record.evidence.signal != MeetingSignal::joined || !record.evidence.target.tabActive ||
            !isFresh(record, now) || suppressed_.contains(record.evidence.meetingKey())) {
            continue;
        }
        if (chosen == nullptr || record.time < chosen->time) {
            chosen = &record;
        }
    }
    if (chosen == nullptr) {
        return;
    }
    const MeetingEvidence evidence = chosen->evidence;
    // Set before the action and journal entry so that both carry the new id. The phase stays at
    // starting until `captureStarted` reports.
    active_ = DetectionOccurrence(identifiers_(), evidence, DetectionPhase::starting);
    startBlocked_ = false;
    confirmedNativeWindow_ = confirmsNativeWindow(evidence) ? std::optional(evidence) : std::nullopt;
    maintainingNativeWindow_ = false;
    actions_.push_back(DetectionAction::start(*active_));
    appendEvent("starting", "Confirmed joined meeting", evidence, decisionContext(*active_, now), now);
}

void MeetingDetector::evaluateWithoutJoinedEvidence(DetectionOccurrence occurrence, double now) {
    const auto carried = continuityEvidence(occurrence, now);
    if (!carried) {
        // Resetting the flag lets a later stretch of continuity be journaled anew.
        maintainingNativeWindow_ = false;
        // The deadline is set at the first loss and not moved by later evaluations. With 90
        // seconds of grace, a loss noticed at 1000 gives 1090: an evaluation at 1089 waits, one at
        // 1090 stops.
        if (!occurrence.endDeadline) {
            occurrence.endDeadline = now + graceSeconds();
            occurrence.phase = DetectionPhase::ending;
            occurrence.problem = "Waiting for meeting signals; recording ends after the grace interval";
            const Received* record = latestFor(occurrence.evidence.channelID);
            appendEvent("ending", "Joined evidence lost; grace interval started",
                        record ? record->evidence : occurrence.evidence, decisionContext(occurrence, now), now);
        }
        const double deadline = *occurrence.endDeadline;
        // Stored before the stop is requested, since `requestStop` works on `active_` and would
        // otherwise miss the deadline and phase set here.
        active_ = std::move(occurrence);
        if (deadline <= now) {
            requestStop(graceExpiredReason, now);
        }
        return;
    }
    occurrence.evidence = *carried;
    if (occurrence.endDeadline) {
        occurrence.endDeadline.reset();
        // Recording is the right phase without further checks, because eligibility requires a
        // running capture and no pause.
        occurrence.phase = DetectionPhase::recording;
        occurrence.problem.reset();
    }
    // Journaled once at the beginning of a stretch, not on each evaluation.
    if (!maintainingNativeWindow_) {
        appendEvent("native_window_continuity",
                    "In-call controls unavailable; preserving the established Zoom recording while the same window "
                    "remains present",
                    *carried, decisionContext(occurrence, now), now);
        maintainingNativeWindow_ = true;
    }
    active_ = std::move(occurrence);
}

void MeetingDetector::evaluateWithJoinedEvidence(DetectionOccurrence occurrence, const MeetingEvidence& joined,
                                                 double now) {
    // Window and grace state must be read before the next lines replace the evidence and clear the
    // deadline.
    const bool sameWindow = occurrence.evidence.target.likelySameWindow(joined.target);
    const bool inGrace = occurrence.endDeadline.has_value();
    occurrence.evidence = joined;
    occurrence.endDeadline.reset();
    // Follows the newest joined evidence, so a meeting that moves to a window without verified
    // native facts loses continuity.
    confirmedNativeWindow_ = confirmsNativeWindow(joined) ? std::optional(joined) : std::nullopt;

    if (maintainingNativeWindow_) {
        appendEvent("native_controls_returned", "In-call controls visible again in the same recording", joined,
                    decisionContext(occurrence, now), now);
        maintainingNativeWindow_ = false;
    }
    if (inGrace) {
        // The ending phase had replaced the earlier one, so it is worked out again from the pause,
        // the capture state and the start block, in that order.
        if (occurrence.pause) {
            occurrence.phase = DetectionPhase::paused;
        } else if (occurrence.captureRunning) {
            occurrence.phase = DetectionPhase::recording;
        } else if (startBlocked_) {
            occurrence.phase = DetectionPhase::degraded;
        } else {
            occurrence.phase = DetectionPhase::starting;
        }
        appendEvent("reconnected", "Joined signal returned within grace; same occurrence", joined,
                    decisionContext(occurrence, now), now);
    }

    // A pause of the user's is never lifted by signals, and after a failed
    // capture only a retry starts again.
    if (!startBlocked_ && occurrence.pause != DetectionPause::manual) {
        const bool tabInFront = joined.target.tabActive;
        // Resuming waits for `capturePaused`, as the pause action may still be under way. If the
        // tab returns before that report, nothing happens here; the report itself evaluates again
        // and then reaches this branch.
        if (recordingAllowed_ && occurrence.pause == DetectionPause::hiddenWindow && tabInFront &&
            !occurrence.captureRunning) {
            occurrence.pause.reset();
            occurrence.phase = DetectionPhase::recovering;
            actions_.push_back(DetectionAction::resume(occurrence));
            appendEvent("window_returned", "Meeting tab active again; resume same archive", std::nullopt,
                        decisionContext(occurrence, now), now);
        } else if (occurrence.captureRunning && !occurrence.pause && !tabInFront) {
            // The meeting's tab went to the background: it still reports
            // the call, but its window shows another page, so the capture
            // waits until the tab is selected again. The joined reports keep
            // the occurrence out of its grace interval meanwhile.
            occurrence.pause = DetectionPause::hiddenWindow;
            occurrence.phase = DetectionPhase::paused;
            actions_.push_back(DetectionAction::pause(occurrence.id, DetectionPause::hiddenWindow));
            appendEvent("window_hidden", "Meeting tab in background; capture paused until it is selected again",
                        std::nullopt, decisionContext(occurrence, now), now);
        } else if (!sameWindow && !occurrence.pause && occurrence.captureRunning) {
            // Moving takes two rounds: this one pauses, and after `capturePaused` the last branch
            // resumes. The pause value carries the intent across, because the evidence now names
            // the new window and `sameWindow` will be true next time.
            occurrence.pause = DetectionPause::retarget;
            occurrence.phase = DetectionPhase::recovering;
            actions_.push_back(DetectionAction::pause(occurrence.id, DetectionPause::retarget));
            appendEvent("window_changed", "Meeting moved to another capture window", std::nullopt,
                        decisionContext(occurrence, now), now);
        } else if (occurrence.pause == DetectionPause::retarget && recordingAllowed_ &&
                   !occurrence.captureRunning) {
            occurrence.pause.reset();
            occurrence.phase = DetectionPhase::recovering;
            // The occurrence already holds the joined evidence, so the resume action is built with
            // the new window as its target.
            actions_.push_back(DetectionAction::resume(occurrence));
        }
    }
    active_ = std::move(occurrence);
}

// --- Capture reports --------------------------------------------------------------

void MeetingDetector::captureStarted(const std::string& id, double now) {
    // A report about an occurrence that is no longer active, such as one released to manual
    // control, changes nothing.
    if (!isActive(id)) {
        return;
    }
    active_->captureRunning = true;
    startBlocked_ = false;
    // A capture that comes up after a stop was requested is noted as running, but keeps the ending
    // phase and the stop reason.
    if (!stopping_) {
        if (active_->pause == DetectionPause::manual) {
            // The user paused before the capture came up.
            active_->phase = DetectionPhase::paused;
            actions_.push_back(DetectionAction::pause(active_->id, DetectionPause::manual));
        } else {
            active_->phase = DetectionPhase::recording;
            // Also drops a hidden-window pause; if joined evidence still shows the tab in the
            // background, the evaluation below pauses again.
            active_->pause.reset();
        }
        active_->problem.reset();
    }
    appendEvent("capture_started", "Capture worker acknowledged recording", std::nullopt,
                decisionContext(*active_, now), now);
    evaluate(now);
}

void MeetingDetector::capturePaused(const std::string& id, double now) {
    if (!isActive(id)) {
        return;
    }
    active_->captureRunning = false;
    if (!stopping_) {
        active_->phase = DetectionPhase::paused;
    }
    const std::string detail = active_->pause ? std::string(toString(*active_->pause)) : "paused";
    appendEvent("capture_paused", detail, std::nullopt, decisionContext(*active_, now), now);
    // For a retarget, or a tab that has already returned, this evaluation issues the resume.
    evaluate(now);
}

void MeetingDetector::captureStopped(const std::string& id, double now) {
    if (!isActive(id)) {
        return;
    }
    active_->captureRunning = false;
    appendEvent("finalized", "Capture worker finished; archive status describes any missing media", std::nullopt,
                decisionContext(*active_, now), now);
    // Comes after the journal entry, which needs the occurrence, and before the evaluation, which
    // may then start the next joined meeting. A meeting the user stopped is held back by its
    // suppression.
    removeOccurrence();
    evaluate(now);
}

void MeetingDetector::captureFailed(const std::string& id, const std::string& detail, double now) {
    if (!isActive(id)) {
        return;
    }
    // A failure while stopping counts as finished; otherwise the occurrence would go on waiting
    // for a stop report and block later meetings.
    if (stopping_) {
        captureStopped(id, now);
        return;
    }
    active_->captureRunning = false;
    active_->phase = DetectionPhase::degraded;
    active_->problem = detail;
    // Keeps the occurrence but holds back automatic resumes, so a broken capture is not restarted
    // with each new signal. The grace interval can still end it.
    startBlocked_ = true;
    appendEvent("capture_failed", detail, std::nullopt, decisionContext(*active_, now), now);
}

void MeetingDetector::captureHealth(const std::string& id, const std::optional<std::string>& problem, double) {
    if (!isActive(id)) {
        return;
    }
    // Health is shown just for a capture in normal progress. During a stop, grace or a pause, a
    // report would overwrite the phase and message that explain that state.
    if (!active_->captureRunning || stopping_ || active_->endDeadline || active_->pause) {
        return;
    }
    active_->phase = problem ? DetectionPhase::degraded : DetectionPhase::recording;
    active_->problem = problem;
}

// --- User commands ----------------------------------------------------------------

void MeetingDetector::retry(double now) {
    if (!recordingAllowed_ || !active_ || !startBlocked_ || stopping_) {
        return;
    }
    // A retry needs fresh joined evidence in a selected tab and does nothing otherwise, leaving
    // the block in place. It starts again under the same occurrence id.
    const auto joined = bestJoinedEvidence(active_->evidence.meetingKey(), active_->evidence.channelID, now);
    if (!joined || !joined->target.tabActive) {
        return;
    }
    startBlocked_ = false;
    active_->phase = DetectionPhase::starting;
    active_->problem.reset();
    active_->evidence = *joined;
    actions_.push_back(DetectionAction::start(*active_));
    appendEvent("retry", "User requested capture retry", std::nullopt, decisionContext(*active_, now), now);
}

void MeetingDetector::allowMeeting(const std::string& key, double now) {
    // With the suppression gone, the evaluation can start this meeting at once if it is still
    // joined.
    suppressed_.erase(key);
    evaluate(now);
}

void MeetingDetector::userStopped(double now) {
    if (!active_) {
        return;
    }
    // Recorded even when a stop is already under way, so the meeting does not start again as soon
    // as the capture has finished.
    suppressed_[active_->evidence.meetingKey()] = now;
    requestStop(userStopReason, now);
}

void MeetingDetector::userPaused(double now) {
    if (!active_ || stopping_) {
        return;
    }
    active_->pause = DetectionPause::manual;
    // Before the capture is up there is nothing to pause; the note is enough, and `captureStarted`
    // then issues the pause.
    if (active_->captureRunning) {
        active_->phase = DetectionPhase::paused;
        actions_.push_back(DetectionAction::pause(active_->id, DetectionPause::manual));
    }
    appendEvent("manual_pause", "User paused; joined signals cannot resume capture", std::nullopt,
                decisionContext(*active_, now), now);
}

void MeetingDetector::userResumed(double now) {
    if (!recordingAllowed_ || !active_ || active_->pause != DetectionPause::manual || stopping_) {
        return;
    }
    active_->pause.reset();
    // Resuming now would capture whatever page covers the meeting, so the user's pause turns into
    // one that signals may lift.
    if (!active_->evidence.target.tabActive) {
        // Evaluation resumes once joined evidence shows the tab in front.
        active_->pause = DetectionPause::hiddenWindow;
        return;
    }
    // Recovering lasts until `captureStarted` confirms that the capture runs again.
    active_->phase = DetectionPhase::recovering;
    actions_.push_back(DetectionAction::resume(*active_));
    appendEvent("manual_resume", "User resumed capture", std::nullopt, decisionContext(*active_, now), now);
}

} // namespace mirvak
