#pragma once

#include <QGroupBox>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace mirvak {

class DetectionCoordinator;
class ProblemLabel;

// The "Detection health" box of the detection settings: why automatic
// recording can or cannot happen, every setup issue, the native and
// browser statuses and when browser evidence last arrived. It follows the
// coordinator's `changed()` and updates its labels in place.
class DetectionHealthView : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* note = "Possible-call prompts use microphone activity. Confirmed meeting controls "
                                        "are required for automatic recording.";

    explicit DetectionHealthView(DetectionCoordinator& detection, QWidget* parent = nullptr);

    void refresh();

    QLabel* blockReasonLabel() const { return blockReason_; }
    // The issue labels shown now, in list order.
    std::vector<ProblemLabel*> issueLabels() const;
    QLabel* nativeStatusLabel() const { return nativeStatus_; }
    QLabel* browserStatusLabel() const { return browserStatus_; }
    QLabel* lastEvidenceLabel() const { return lastEvidence_; }

private:
    DetectionCoordinator& detection_;
    QLabel* blockReason_;
    QVBoxLayout* issuesLayout_;
    std::vector<ProblemLabel*> issues_;
    QLabel* nativeStatus_;
    QLabel* browserStatus_;
    QLabel* lastEvidence_;
};

} // namespace mirvak
