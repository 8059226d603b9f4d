#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Shared.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/search/SilenceSkipPlan.h"
#include "MirvakCore/search/SilenceSkipTracker.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class MediaPlayer;
class ReviewPlaybackModel;

// Skips the silent stretches of one review while "Skip silence" is on: it
// follows the review player's clock every 0.1 s of playback, asks the skip
// tracker whether playback has just played into a silent stretch, and then
// seeks to the stretch's end — one skip at a time. It also holds the
// meeting's silence plan, so the speed row can tell how much time skipping
// saves.
//
// A model of the GUI thread. The plan is computed on the controller's own
// executor, never on the GUI thread, and only the latest preparation
// publishes. A skip acts only while its generation is current: every stop
// and every new skip advances it, so a stale skip changes nothing. The
// playback model is held weakly; the owner attaches and detaches it.
class SilenceSkipController : public QObject {
    Q_OBJECT

public:
    // Seconds of a steady clock: the real time between two ticks.
    using Clock = std::function<double()>;
    static constexpr double tickInterval = 0.1;

    explicit SilenceSkipController(Clock clock = {}, QObject* parent = nullptr);
    ~SilenceSkipController() override;

    const SilenceSkipPlan& plan() const { return plan_; }
    bool isPlanning() const { return isPlanning_; }
    bool isEnabled() const { return isEnabled_; }
    // A change starts or stops observing.
    void setEnabled(bool enabled);
    ReviewPlaybackModel* playback() const { return playback_; }
    void setPlayback(ReviewPlaybackModel* playback);
    // Installs the tick observer when enabled and attached, else stops.
    void startObserving();
    // Removes the observer, abandons any skip and resets the tracker.
    void stopObserving();
    bool isObserving() const { return observer_.has_value(); }
    const SilenceSkipTracker& tracker() const { return tracker_; }

    // Computes the plan of the meeting for its transcripts and the selected
    // microphone (none for no microphone track) off the GUI thread, and
    // publishes it unless a later preparation started meanwhile.
    void preparePlan(const Meeting& meeting, SharedList<TranscriptDocument> transcripts,
                     std::optional<std::string> microphoneID);

    // Installs a computed plan (the tracker keeps a suppressed stretch the
    // new plan still has silent).
    void apply(SilenceSkipPlan plan);

signals:
    // plan(), isPlanning() or isEnabled() changed.
    void changed();

private:
    void observe(double time, double now);
    void skip(double target);

    Clock clock_;
    SilenceSkipPlan plan_;
    bool isPlanning_ = false;
    bool isEnabled_ = false;
    SilenceSkipTracker tracker_{SilenceSkipPlan::empty()};
    QPointer<ReviewPlaybackModel> playback_;
    std::optional<int> observer_;
    QPointer<MediaPlayer> observedPlayer_;
    std::optional<double> lastObservation_;
    bool skipping_ = false;
    std::uint64_t skipGeneration_ = 0;
    std::uint64_t planGeneration_ = 0;
    SerialExecutor planner_; // last: stopped before the state above goes
};

} // namespace mirvak
