#pragma once

#include <QWidget>

class QToolButton;

namespace mirvak {

class DetectionStatusView;
class RecorderStore;

// The "Meeting detection" section of the new-recording page: a disclosure,
// collapsed at first, holding the detection status box. Its "Set Up
// Meeting Detection" shows the recording setup, and its settings link the
// settings window at the Detection tab. Empty without a coordinator.
class RecordingSetupDetectionView : public QWidget {
    Q_OBJECT

public:
    explicit RecordingSetupDetectionView(RecorderStore& store, QWidget* parent = nullptr);

    QToolButton* disclosure() const { return disclosure_; }
    DetectionStatusView* statusView() const { return status_; }

private:
    QToolButton* disclosure_ = nullptr;
    DetectionStatusView* status_ = nullptr;
};

} // namespace mirvak
