#pragma once

#include <QLabel>

#include <cstdint>
#include <string>

namespace mirvak {

// The recording's large clock of the time since it started, and that
// time as assistive technologies read it: the node is named by the
// label's accessible name, and its description is the time to the whole
// minute in words ("12 minutes"), which changes once a minute and is told
// to readers each time it changes. A reader that keeps what it read
// (libatspi does, for Orca, until the node tells a change) reads the
// current minute whenever it looks; told every second, the clock would
// send an event a second for as long as the recording runs, which a
// screen reader queues behind the notices it must speak.
class RecordingElapsedLabel : public QLabel {
    Q_OBJECT

public:
    explicit RecordingElapsedLabel(QWidget* parent = nullptr);

    // Shows `elapsed` seconds on the clock, and tells readers the new
    // description when its minute has turned.
    void setElapsed(double elapsed);
    // The description now.
    QString spoken() const { return spoken_; }

    // `elapsed` seconds to the whole minute as read: "Less than a minute",
    // "1 minute", "1 hour, 5 minutes"; a time that is no positive finite
    // number reads as less than a minute.
    static std::string spokenText(double elapsed);

private:
    std::int64_t spokenMinutes_ = -1;
    QString spoken_;
};

} // namespace mirvak
