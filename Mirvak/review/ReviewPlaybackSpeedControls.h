#pragma once

#include "Mirvak/review/ReviewPlaybackCommand.h"
#include "Mirvak/review/ReviewPlaybackSpeedCommand.h"
#include "Mirvak/review/ReviewPlaybackSpeedRules.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Shared.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace mirvak {

class PlaybackSpaceKeyMonitor;
class ReviewPlaybackModel;
class SilenceSkipController;
class UserDefaults;

// The review's row of speed and silence controls: the "Playback speed"
// picker, the "Skip silence" checkbox and the line telling how much time
// the speed and skipping save. It is also where the review's playback
// pieces meet:
// - it keeps the speed and the skip-silence choice in the user's defaults
//   ("playbackSpeed.rate", "playbackSpeed.skipsSilence"), so they carry
//   over to the next review;
// - it owns the review's silence skip controller, attaches it to the
//   playback model while the row is on screen, and has it plan for the
//   meeting's transcripts and the selected microphone (again only when
//   that input changes);
// - it owns the space-bar monitor of the review's window;
// - it offers the commands the window's Playback menu acts on.
// GUI thread only. The playback model is held weakly.
class ReviewPlaybackSpeedControls : public QWidget {
    Q_OBJECT

public:
    ReviewPlaybackSpeedControls(ReviewPlaybackModel& playback, Meeting meeting,
                                std::vector<TranscriptDocument> transcripts, bool commandsEnabled,
                                std::shared_ptr<UserDefaults> defaults, QWidget* parent = nullptr);
    ~ReviewPlaybackSpeedControls() override;

    // Shared with the review, not copied: a long meeting's revisions are a
    // few megabytes, and they arrive on the GUI thread.
    void setTranscripts(SharedList<TranscriptDocument> transcripts);
    bool commandsEnabled() const { return commandsEnabled_; }
    void setCommandsEnabled(bool enabled);

    SilenceSkipController& silence() const { return *silence_; }
    PlaybackSpaceKeyMonitor& spaceKey() const { return *spaceKey_; }

    bool skipsSilence() const;
    void setSkipsSilence(bool skips);
    bool canSkipSilence() const;

    // What the window's Playback menu acts on: none while the review takes
    // no commands, and no playback command while playback is in error.
    std::optional<ReviewPlaybackCommand> playbackCommand() const;
    std::optional<ReviewPlaybackSpeedCommand> speedCommand() const;

signals:
    // The commands above may read differently.
    void commandsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void playbackChanged();
    void refresh();
    void planIfNeeded();
    ReviewPlaybackSpeedRules::PlanKey planKey() const;

    QPointer<ReviewPlaybackModel> playback_;
    Meeting meeting_;
    SharedList<TranscriptDocument> transcripts_;
    bool commandsEnabled_ = false;
    std::shared_ptr<UserDefaults> defaults_;
    SilenceSkipController* silence_ = nullptr;
    PlaybackSpaceKeyMonitor* spaceKey_ = nullptr;
    std::optional<ReviewPlaybackSpeedRules::PlanKey> plannedKey_;
    float lastSpeed_ = 0;
    bool appeared_ = false;

    QComboBox* speed_ = nullptr;
    QCheckBox* skip_ = nullptr;
    QLabel* time_ = nullptr;
};

} // namespace mirvak
