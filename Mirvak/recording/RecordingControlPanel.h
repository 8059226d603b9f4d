#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/MicrophoneSelection.h"
#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/recording/RecordingSourceStatus.h"
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"

#include <QFrame>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;

namespace mirvak {

class MicrophonePicker;
class ProblemLabel;
class RecorderStore;

// The workspace's card of the three inputs (microphone, meeting audio,
// video): whether each delivers signal, the device or window it records,
// a live level for the audio inputs, how far it is saved on the meeting
// timeline, its failure with advice, then a saving summary, detection's
// end-of-meeting countdown and a note on the microphone. The only control
// is the microphone picker. Everything is recomputed every second from the
// host uptime (one reading shared by all rows) and on every change of the
// recorder; labels are updated in place.
class RecordingControlPanel : public QFrame {
    Q_OBJECT

public:
    // One fixed row: its title, the source kind and preferred track id of
    // its input.
    struct RowKind {
        const char* title;
        const char* sourceKind;
        const char* trackID;
    };
    static constexpr std::array<RowKind, 3> rowKinds{{{"Microphone", "microphone", "microphone"},
                                                      {"Meeting audio", "audio", "application_audio"},
                                                      {"Video", "video", "meeting_view"}}};

    RecordingControlPanel(RecorderStore& store, ArchiveEntry entry, QWidget* parent = nullptr);

    static bool microphoneEnabled(const RecordingOptions& options, const MicrophoneSelection& current);
    static std::string microphoneDetail(const std::set<std::string>& selectedMics,
                                        const std::map<std::string, std::string>& names,
                                        const std::vector<MicrophoneChoice>& microphones);
    static std::string windowDetail(const std::optional<std::uint32_t>& windowID,
                                    const std::vector<WindowChoice>& windows, const Meeting& meeting);
    // The row's track: the first with the preferred id, else the first
    // whose id is one of the meeting's sources of the row's kind.
    static const TrackHealth* track(const RowKind& row, const std::vector<TrackHealth>& health,
                                    const std::vector<Source>& sources);
    static RecordingSourceStatus status(bool enabled, const TrackHealth* track, bool paused, bool requestedStop,
                                        double hostStart, double now);
    // "Saved through 2:05 on the meeting timeline"; nothing for 0.
    static std::optional<std::string> savedThrough(double committedThrough);
    static std::string savingText(bool paused, bool anyError, bool requestedStop);
    static std::string sizeText(std::int64_t committedBytes);
    static std::string countdownText(std::int64_t seconds);

    void redraw();

    // For tests: one row's labels by name ("status", "detail", "level",
    // "saved", "problem", "advice").
    QWidget* rowPart(int row, const char* part) const;
    QLabel* savingLabel() const { return saving_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* microphoneNote() const { return microphoneNote_; }
    ProblemLabel* countdown() const { return countdown_; }

private:
    struct Row;

    RecorderStore& store_;
    ArchiveEntry entry_;
    MicrophonePicker* picker_;
    std::vector<Row*> rows_;
    QLabel* saving_;
    QLabel* size_;
    ProblemLabel* countdown_;
    QLabel* microphoneNote_;
};

} // namespace mirvak
