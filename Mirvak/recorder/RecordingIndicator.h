#pragma once

#include "Mirvak/recorder/RecordingIndicatorNotice.h"
#include "Mirvak/ui/NoticeTimers.h"
#include "MirvakCore/platform/Uuid.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mirvak {

// What the floating recording status says, and for how long.
//
// Two notices: `currentNotice` is the last state announced for the
// recording in progress (it stays, final statuses included, until reset()
// when the next capture worker starts); `notice` is what the panel shows
// now and clears itself after its display time (2.0 s for the final
// statuses, 2.5 s for every other announcement).
//
// Health changes are debounced: `degraded` is announced once it has been
// reported without interruption for 3 s, never within 5 s of the first
// live announcement; a recovery once it has held 5 s.
//
// Threading: GUI thread only. Times are host uptime seconds read by the
// caller; the display times run on `timers` (single-shot monotonic
// QTimers unless a test hands in its own). Every presentation and reset()
// takes a fresh revision, and a dismissal acts only while its revision is
// current, so an older dismissal never clears a newer notice. Emits
// changed() whenever either notice changes; `onChange` hears the shown
// notice only.
class RecordingIndicator : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds finalDisplayTime{2000};
    static constexpr std::chrono::milliseconds displayTime{2500};
    static constexpr double degradeAfterSeconds = 3.0;
    static constexpr double recoverAfterSeconds = 5.0;
    static constexpr double startGraceSeconds = 5.0;

    explicit RecordingIndicator(std::shared_ptr<NoticeTimers> timers = {}, QObject* parent = nullptr);
    ~RecordingIndicator() override;

    const std::optional<RecordingIndicatorNotice>& currentNotice() const { return currentNotice_; }
    const std::optional<RecordingIndicatorNotice>& notice() const { return notice_; }

    // Forgets the previous recording: both notices, the pending health
    // change, the start time and a pending dismissal. `onChange` hears of
    // it once, and only when a notice was shown.
    void reset();
    // Announces a state of the recording in progress. Without a title,
    // the current notice's, else "Meeting". An announcement equal to the
    // current one does nothing at all (a notice already gone stays gone).
    void show(RecordingIndicatorStatus status, std::optional<std::string> meetingTitle, double at);
    // The capture's health now; ignored unless the current notice is live.
    void reportHealth(bool degraded, double at);
    // Shows `notice` for `duration` without touching `currentNotice`.
    void present(RecordingIndicatorNotice notice, std::chrono::milliseconds duration);

    // Told every new shown notice and every clearing of it. Setting it
    // calls nothing.
    std::function<void(const std::optional<RecordingIndicatorNotice>&)> onChange;

signals:
    void changed();

private:
    void dismiss(const Uuid& revision);
    void tell();

    std::shared_ptr<NoticeTimers> timers_;
    std::optional<RecordingIndicatorNotice> currentNotice_;
    std::optional<RecordingIndicatorNotice> notice_;
    // The revision of the presentation whose dismissal is pending.
    std::optional<Uuid> dismissal_;
    Uuid revision_;
    std::optional<double> recordingStartedAt_;
    std::optional<std::pair<RecordingIndicatorStatus, double>> pendingHealth_;
};

} // namespace mirvak
