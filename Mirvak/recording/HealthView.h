#pragma once

#include "MirvakCore/archive/library/manifest/Source.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"

#include <QFrame>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// The capture health of the running recording: one block per track of the
// worker's latest health report, in its order, with the track's name, its
// status, how far it has been recorded and saved, and its error. Redrawn
// every second while shown (statuses age with the clock) and whenever the
// recorder changes; each redraw reads the host uptime afresh.
class HealthView : public QFrame {
    Q_OBJECT

public:
    // What one track's block shows.
    struct Row {
        std::string symbol; // "macwindow" for the meeting window, else "waveform"
        std::string name;
        std::string status;
        bool hasError = false;
        std::string progress;
        std::optional<std::string> error;
        bool operator==(const Row&) const = default;
    };
    static constexpr const char* waitingText = "Waiting for audio and video…";

    explicit HealthView(RecorderStore& store, QWidget* parent = nullptr);

    // A track's block: named after the first source with its id (the id
    // itself when none has it), its status at host uptime `now`.
    static Row row(const TrackHealth& track, const std::vector<Source>& sources, double now);
    static std::string progress(const TrackHealth& track);

    // The rows drawn last (empty while the recorder reports no health).
    const std::vector<Row>& rows() const { return rows_; }
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Block;

    RecorderStore& store_;
    std::vector<Row> rows_;
    QVBoxLayout* column_;
    QWidget* waiting_;
    std::vector<Block*> blocks_;
    QTimer* timer_;
};

} // namespace mirvak
