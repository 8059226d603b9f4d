#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace mirvak {

class HealthView;
class RecorderStore;

// What the recording area shows while a recording runs: the recorder's
// phase, the health of every capture track, Pause or Resume and Stop, and
// notes on what is captured. Pause and Stop go to the recorder (which hands
// a detected recording to detection); Resume of a recording detection
// started goes to detection, any other to the recorder. The buttons are
// disabled only while a pause or stop is under way.
class LiveRecordingPage : public QWidget {
    Q_OBJECT

public:
    explicit LiveRecordingPage(RecorderStore& store, QWidget* parent = nullptr);

    // Whether the controls can be pressed in the phase the recorder shows.
    static bool controlsEnabled(const std::string& phase);
    static std::string microphoneNote(bool includesMicrophone);

    void redraw();
    // The user's Resume, here and in the workspace's header: detection's
    // for a recording it started (nothing without a coordinator), the
    // recorder's otherwise.
    static void resume(RecorderStore& store);

    QLabel* phaseLabel() const { return phase_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* resumeButton() const { return resume_; }
    QPushButton* stopButton() const { return stop_; }
    HealthView* health() const { return health_; }

private:
    RecorderStore& store_;
    QLabel* heading_;
    QLabel* phase_;
    HealthView* health_;
    QWidget* controls_;
    QPushButton* pause_;
    QPushButton* resume_;
    QPushButton* stop_;
    QLabel* microphoneNote_;
};

} // namespace mirvak
