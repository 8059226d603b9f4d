#include "Mirvak/recorder/RecordingIndicator.h"

#include <QPointer>
#include <QTimer>

#include <utility>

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
    return "failed";
}

namespace {

bool isRunning(RecordingIndicatorStatus status) {
    return status == RecordingIndicatorStatus::recording || status == RecordingIndicatorStatus::degraded;
}

// The end of a recording: shown for a while, then gone.
bool isOutcome(RecordingIndicatorStatus status) {
    return status == RecordingIndicatorStatus::stopped || status == RecordingIndicatorStatus::savedWithWarnings
           || status == RecordingIndicatorStatus::failed;
}

} // namespace

RecordingIndicator::RecordingIndicator(QObject* parent) : QObject(parent) {}

void RecordingIndicator::reset() {
    pendingHealth_.reset();
    recordingStart_.reset();
    ++revision_;
}

void RecordingIndicator::show(RecordingIndicatorStatus status, std::optional<std::string> meetingTitle, double at) {
    std::string title = meetingTitle ? std::move(*meetingTitle)
                        : currentNotice_ ? currentNotice_->meetingTitle
                        : transientNotice_ ? transientNotice_->meetingTitle
                                            : std::string("Meeting");
    pendingHealth_.reset();
    if (isRunning(status)) {
        if (!recordingStart_) {
            recordingStart_ = at;
        }
    } else {
        recordingStart_.reset();
    }
    RecordingIndicatorNotice notice{status, std::move(title), std::nullopt};
    if (isOutcome(status)) {
        setCurrentNotice(std::nullopt);
        showNotice(std::move(notice), outcomeDuration);
    } else {
        setCurrentNotice(std::move(notice));
    }
}

void RecordingIndicator::showNotice(RecordingIndicatorNotice notice, std::chrono::milliseconds duration) {
    const std::int64_t revision = ++revision_;
    if (transientNotice_ != notice) {
        transientNotice_ = notice;
        emit changed();
    }
    if (noticeChanged) {
        noticeChanged(transientNotice_);
    }
    QPointer<RecordingIndicator> self(this);
    QTimer::singleShot(duration, this, [self, revision] {
        if (!self || self->revision_ != revision) {
            return;
        }
        self->transientNotice_.reset();
        emit self->changed();
        if (self->noticeChanged) {
            self->noticeChanged(std::nullopt);
        }
    });
}

void RecordingIndicator::updateHealth(bool degraded, double at) {
    if (!currentNotice_ || !isRunning(currentNotice_->status)) {
        return;
    }
    const bool shownDegraded = currentNotice_->status == RecordingIndicatorStatus::degraded;
    if (degraded == shownDegraded) {
        pendingHealth_.reset();
        return;
    }
    if (!pendingHealth_ || pendingHealth_->first != degraded) {
        pendingHealth_ = std::make_pair(degraded, at);
    }
    const double held = at - pendingHealth_->second;
    if (degraded) {
        const bool pastGrace = !recordingStart_ || at - *recordingStart_ >= startGraceSeconds;
        if (held < degradeAfterSeconds || !pastGrace) {
            return;
        }
    } else if (held < recoverAfterSeconds) {
        return;
    }
    pendingHealth_.reset();
    RecordingIndicatorNotice notice = *currentNotice_;
    notice.status = degraded ? RecordingIndicatorStatus::degraded : RecordingIndicatorStatus::recording;
    setCurrentNotice(std::move(notice));
}

void RecordingIndicator::setCurrentNotice(std::optional<RecordingIndicatorNotice> notice) {
    if (currentNotice_ == notice) {
        return;
    }
    currentNotice_ = std::move(notice);
    emit changed();
}

} // namespace mirvak
