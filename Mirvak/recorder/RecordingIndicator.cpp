/*
 * Turns recording states and health reports into a short-lived notice plus a lasting record of the
 * last announced state. A status goes through show(), which updates the lasting record and hands
 * the notice to present(); health reports reach show() only after a debounce. present() publishes
 * the notice and starts a timer whose callback ends in dismiss(). The revision ties these steps
 * together: whoever replaces it makes earlier timer callbacks ineffective.
 */
#include "Mirvak/recorder/RecordingIndicator.h"

#include <QPointer>

namespace mirvak {

std::string_view toString(RecordingIndicatorStatus status) {
    switch (status) {
    case RecordingIndicatorStatus::recording:
        return "recording";
    case RecordingIndicatorStatus::degraded:
        return "degraded";
    case RecordingIndicatorStatus::pausing:
        return "pausing";
    case RecordingIndicatorStatus::stopping:
        return "stopping";
    case RecordingIndicatorStatus::paused:
        return "paused";
    case RecordingIndicatorStatus::stopped:
        return "stopped";
    case RecordingIndicatorStatus::savedWithWarnings:
        return "savedWithWarnings";
    case RecordingIndicatorStatus::failed:
        return "failed";
    }
    // Reached only by a value outside the enumerators, which then reads as a failure.
    return "failed";
}

std::string_view title(RecordingIndicatorStatus status) {
    switch (status) {
    case RecordingIndicatorStatus::recording:
        return "Recording";
    case RecordingIndicatorStatus::degraded:
        return "Recording with an issue";
    case RecordingIndicatorStatus::pausing:
        return "Pausing\u2026";
    case RecordingIndicatorStatus::stopping:
        return "Stopping\u2026";
    case RecordingIndicatorStatus::paused:
        return "Recording paused";
    case RecordingIndicatorStatus::stopped:
        return "Recording stopped";
    case RecordingIndicatorStatus::savedWithWarnings:
        return "Saved with warnings";
    case RecordingIndicatorStatus::failed:
        return "Recording failed";
    }
    return "Recording failed";
}

bool isLive(RecordingIndicatorStatus status) {
    return status == RecordingIndicatorStatus::recording || status == RecordingIndicatorStatus::degraded;
}

bool isFinal(RecordingIndicatorStatus status) {
    return status == RecordingIndicatorStatus::stopped || status == RecordingIndicatorStatus::savedWithWarnings
           || status == RecordingIndicatorStatus::failed;
}

RecordingIndicator::RecordingIndicator(std::shared_ptr<NoticeTimers> timers, QObject* parent)
    : QObject(parent), timers_(std::move(timers)), revision_(Uuid::random()) {
    // From here on timers_ is non-null, so the other methods use it unchecked.
    if (!timers_) {
        timers_ = std::make_shared<QtNoticeTimers>();
    }
}

RecordingIndicator::~RecordingIndicator() {
    if (dismissal_) {
        timers_->cancel(*dismissal_);
    }
}

void RecordingIndicator::reset() {
    pendingHealth_.reset();
    recordingStartedAt_.reset();
    if (dismissal_) {
        timers_->cancel(*dismissal_);
        dismissal_.reset();
    }
    // A dismissal callback that still arrives after the cancel no longer matches and does nothing.
    revision_ = Uuid::random();
    const bool wasShown = notice_.has_value();
    const bool hadCurrent = currentNotice_.has_value();
    // Both notices are emptied before the signal, so a slot that reads them sees the finished
    // reset.
    currentNotice_.reset();
    notice_.reset();
    if (wasShown || hadCurrent) {
        emit changed();
    }
    if (wasShown) {
        tell();
    }
}

void RecordingIndicator::show(RecordingIndicatorStatus status, std::optional<std::string> meetingTitle, double at) {
    // Cleared even when the announcement turns out to be a repeat, so any explicit show() restarts
    // the health debounce.
    pendingHealth_.reset();
    if (!isLive(status)) {
        // Pausing or stopping ends the live stretch; the next live status sets a new start and
        // with it a new grace period. Going from recording to degraded keeps the old start.
        recordingStartedAt_.reset();
    } else if (!recordingStartedAt_) {
        recordingStartedAt_ = at;
    }
    std::string title = meetingTitle     ? std::move(*meetingTitle)
                        : currentNotice_ ? currentNotice_->meetingTitle
                                         : std::string("Meeting");
    RecordingIndicatorNotice announced{status, std::move(title), std::nullopt};
    if (currentNotice_ == announced) {
        return;
    }
    // Stored before present() emits changed(), so listeners find both notices up to date.
    currentNotice_ = announced;
    present(std::move(announced), isFinal(status) ? finalDisplayTime : displayTime);
}

void RecordingIndicator::reportHealth(bool degraded, double at) {
    if (!currentNotice_ || !isLive(currentNotice_->status)) {
        return;
    }
    const RecordingIndicatorStatus wanted = degraded ? RecordingIndicatorStatus::degraded
                                                     : RecordingIndicatorStatus::recording;
    // A report that agrees with the announced state breaks the run: degraded at 110 and 112 but
    // healthy at 113 starts again from zero.
    if (currentNotice_->status == wanted) {
        pendingHealth_.reset();
        return;
    }
    if (!pendingHealth_ || pendingHealth_->first != wanted) {
        pendingHealth_ = std::make_pair(wanted, at);
    }
    const double held = at - pendingHealth_->second;
    // The first differing report has held 0 s, so one report alone never announces. With a start
    // at 100 and degraded reports from 101 on, 3 s have passed at 104, but the grace period delays
    // the announcement until a report at 105 or later.
    const bool announce = degraded ? held >= degradeAfterSeconds && (!recordingStartedAt_ || at - *recordingStartedAt_ >= startGraceSeconds)
                                   : held >= recoverAfterSeconds;
    if (announce) {
        show(wanted, std::nullopt, at);
    }
}

void RecordingIndicator::present(RecordingIndicatorNotice notice, std::chrono::milliseconds duration) {
    if (dismissal_) {
        timers_->cancel(*dismissal_);
        dismissal_.reset();
    }
    const Uuid revision = Uuid::random();
    revision_ = revision;
    notice_ = std::move(notice);
    emit changed();
    tell();
    QPointer<RecordingIndicator> self(this);
    // The callback may have presented again or reset: only a presentation
    // still current waits for its dismissal.
    if (revision_ != revision) {
        return;
    }
    // The revision doubles as the timer's key, which lets a later present(), reset() or the
    // destructor cancel exactly this timer.
    dismissal_ = revision;
    timers_->start(revision, duration, [self, revision] {
        if (self) {
            self->dismiss(revision);
        }
    });
}

void RecordingIndicator::dismiss(const Uuid& revision) {
    if (revision_ != revision) {
        return;
    }
    // The timer has fired, so there is nothing left to cancel. currentNotice_ stays, which keeps
    // reportHealth() working after the panel has cleared.
    dismissal_.reset();
    notice_.reset();
    emit changed();
    tell();
}

void RecordingIndicator::tell() {
    if (onChange) {
        // A copy: the callback may replace the notice.
        const std::optional<RecordingIndicatorNotice> shown = notice_;
        onChange(shown);
    }
}

} // namespace mirvak
