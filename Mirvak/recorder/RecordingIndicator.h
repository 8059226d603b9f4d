#pragma once

#include "Mirvak/recorder/RecordingIndicatorNotice.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// The notices of the recording in progress, as the indicator panel and the
// menu-bar icon show them. A notice of a running or pausing recording
// stays (`currentNotice`) until another status replaces it; the end of a
// recording (stopped, saved with warnings, failed) is shown as a transient
// notice that goes by itself.
//
// Health changes are smoothed: between `recording` and `degraded` the
// notice switches only once the new state has held for a while, so that a
// source that stutters once does not make the indicator flicker.
//
// Threading: a GUI-thread object; times are host uptime seconds given by
// the caller. Emits changed() when a notice changes.
class RecordingIndicator : public QObject {
    Q_OBJECT

public:
    // How long a health change must hold before the notice follows it.
    static constexpr double degradeAfterSeconds = 3.0;
    static constexpr double recoverAfterSeconds = 5.0;
    // No switch to `degraded` this soon after the recording started.
    static constexpr double startGraceSeconds = 5.0;
    // How long the end of a recording stays shown.
    static constexpr std::chrono::milliseconds outcomeDuration{5000};

    explicit RecordingIndicator(QObject* parent = nullptr);

    const std::optional<RecordingIndicatorNotice>& currentNotice() const { return currentNotice_; }
    const std::optional<RecordingIndicatorNotice>& transientNotice() const { return transientNotice_; }
    std::int64_t revision() const { return revision_; }

    // Forgets pending health changes and the recording's start time,
    // cancels a pending dismissal and starts a new revision.
    void reset();
    // Shows a notice of `status` for the meeting; without a title, the
    // title of the notice shown now, else "Meeting". The first `recording`
    // or `degraded` notice marks the recording's start; other statuses
    // forget it.
    void show(RecordingIndicatorStatus status, std::optional<std::string> meetingTitle, double at);
    // Shows `notice` transiently for `duration`, replacing any transient
    // notice; a newer notice or reset() cancels its dismissal.
    void showNotice(RecordingIndicatorNotice notice, std::chrono::milliseconds duration);
    // While the notice is `recording` or `degraded`: follows `degraded`
    // once it has held long enough (see the constants).
    void updateHealth(bool degraded, double at);

    // Called with every transient notice shown or cleared.
    std::function<void(const std::optional<RecordingIndicatorNotice>&)> noticeChanged;

signals:
    void changed();

private:
    void setCurrentNotice(std::optional<RecordingIndicatorNotice> notice);

    std::optional<RecordingIndicatorNotice> currentNotice_;
    std::optional<RecordingIndicatorNotice> transientNotice_;
    std::int64_t revision_ = 0;
    std::optional<double> recordingStart_;
    // The health state that differs from the notice, and since when.
    std::optional<std::pair<bool, double>> pendingHealth_;
};

} // namespace mirvak
