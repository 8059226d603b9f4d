#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/recording/RecordingElapsedLabel.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace mirvak {

class RecorderStore;

// The top band of the recording workspace: the recorder's phase, the
// meeting's title, a large clock of the time since the recording started
// (pauses included) and Pause or Resume and Stop. The clock is recomputed
// from the host uptime every second (readers are told its minutes, see
// RecordingElapsedLabel); the rest follows the recorder.
class RecordingSessionHeader : public QWidget {
    Q_OBJECT

public:
    RecordingSessionHeader(RecorderStore& store, ArchiveEntry entry, QWidget* parent = nullptr);

    // The clock's text for `elapsed` seconds ("0:59", "1:00:00").
    static std::string elapsedText(double elapsed);
    // Whether the commands can be pressed: not while a pause or stop is
    // under way (requested and not yet paused), nor while a worker is
    // being launched (exactly "Starting capture").
    static bool controlsEnabled(bool requestedStop, bool isPaused, const std::string& phase);

    void redraw();
    void tick();
    // The user's Resume: detection's for a recording it started.
    void resume();

    const ArchiveEntry& entry() const { return entry_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QLabel* phaseLabel() const { return phase_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* resumeButton() const { return resume_; }
    QPushButton* stopButton() const { return stop_; }

private:
    RecorderStore& store_;
    ArchiveEntry entry_;
    QWidget* phaseSymbol_;
    QLabel* phase_;
    QLabel* title_;
    RecordingElapsedLabel* elapsed_;
    QWidget* controls_;
    QPushButton* pause_;
    QPushButton* resume_;
    QPushButton* stop_;
    bool shownPaused_ = false;
    // Pause or Resume had the focus when the request took the commands
    // away (disabled, or the one pressed hidden): the focus comes back to
    // the one shown once they can be pressed again, unless the user has
    // put it elsewhere meanwhile (it is still where Qt left it).
    bool focusToComeBack_ = false;
    QPointer<QWidget> focusLeftAt_;
};

} // namespace mirvak
