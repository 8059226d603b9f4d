#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/onboarding/WindowChoice.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace mirvak {

class ProblemLabel;
class RecorderStore;

// What the workspace says about the recording in progress: the meeting's
// application, its start, its inputs and whether it will be transcribed,
// one live status line (saving, paused, or how many sources need
// attention), detection's warning that it is about to end the recording,
// and notes on what the recording may pick up. The status line is
// recomputed every second from the host uptime; the rest follows the
// recorder and detection.
class RecordingSessionDetails : public QWidget {
    Q_OBJECT

public:
    struct Status {
        std::string text;
        std::string symbol;
        bool problem = false;
        bool operator==(const Status&) const = default;
    };

    RecordingSessionDetails(RecorderStore& store, ArchiveEntry entry, QWidget* parent = nullptr);

    // The meeting's application: detection's provider, else the app of the
    // recorder's chosen window, else "Meeting window".
    static std::string appName(const Meeting& meeting, const std::vector<WindowChoice>& windows,
                               const std::optional<std::uint32_t>& windowID);
    // An error, or a last sample more than 5.0 s before `now`.
    static bool needsAttention(const TrackHealth& track, double now);
    static Status status(bool paused, const std::vector<TrackHealth>& health, double now);
    // Whole seconds left until `deadline` on detection's clock, rounded up
    // and never below 0; nothing when the difference is not a finite
    // number, and the largest value for one beyond the 64-bit range.
    static std::optional<std::int64_t> remainingSeconds(double deadline, double now);
    static std::string countdownText(std::int64_t seconds);
    // Hour and minute in `locale` (ICU's default when empty) and the
    // process's time zone: "3:42 PM", "15:42".
    static std::string startedText(const Date& date, const std::string& locale = {});

    void redraw();
    void tick();

    QLabel* value(const std::string& label) const;
    QWidget* statusLine() const { return statusLine_; }
    ProblemLabel* countdown() const { return countdown_; }

private:
    RecorderStore& store_;
    ArchiveEntry entry_;
    std::vector<std::pair<std::string, QLabel*>> values_;
    QWidget* statusLine_;
    QLabel* statusSymbol_;
    QLabel* statusText_;
    ProblemLabel* attention_;
    ProblemLabel* countdown_;
    Status shown_;
};

} // namespace mirvak
