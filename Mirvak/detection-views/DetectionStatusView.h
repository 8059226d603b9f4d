#pragma once

#include <QGroupBox>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class DetectionCoordinator;
class RecorderStore;
class ProblemLabel;

// The detection status box of the recording screens: the detector's
// headline, the first setup issue, suggested possible calls, the
// occurrence being acted on (countdown, problem, retry), the waiting
// state, up to four other candidates and a collapsed log of the newest
// detection evidence.
//
// It keeps no state of its own: it follows the coordinator's `changed()`,
// which fires every second while the detector's clock runs, and updates
// its widgets in place (rows are kept in pools and shown or hidden), so
// that the countdown moves without rebuilding the box.
class DetectionStatusView : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* waitingText = "Waiting for supported meeting windows or browser signals.";

    // `openSetup` runs "Set Up Meeting Detection"; `openSettings` runs the
    // header's "Set up detection" link.
    DetectionStatusView(DetectionCoordinator& detection, std::function<void()> openSetup,
                        std::function<void()> openSettings, QWidget* parent = nullptr);
    // The box the recording screens place for the recorder's coordinator:
    // "Set Up Meeting Detection" presents the recording setup, the header's
    // link opens the Detection settings. None without a coordinator.
    static DetectionStatusView* forRecorder(RecorderStore& store, QWidget* parent);

    void refresh();

    QLabel* statusLabel() const { return status_; }
    ProblemLabel* firstIssueLabel() const { return firstIssue_; }
    QToolButton* evidenceToggle() const { return evidenceToggle_; }

private:
    struct CallBlock {
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QLabel* waiting = nullptr;
        std::string bundleID;
    };
    struct CandidateRow {
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
        QPushButton* allow = nullptr;
        std::string key;
    };

    void build();
    CallBlock& callBlock(std::size_t index);
    void refreshCalls();
    void refreshOccurrence();
    void refreshCandidates();
    void refreshEvidence();

    DetectionCoordinator& detection_;
    std::function<void()> openSetup_;
    std::function<void()> openSettings_;
    QLabel* status_ = nullptr;
    ProblemLabel* firstIssue_ = nullptr;
    QVBoxLayout* callsLayout_ = nullptr;
    std::vector<CallBlock> calls_;
    QLabel* occurrenceTitle_ = nullptr;
    QLabel* occurrenceReason_ = nullptr;
    ProblemLabel* countdown_ = nullptr;
    QWidget* problemRow_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* setupRow_ = nullptr;
    QLabel* waiting_ = nullptr;
    std::vector<CandidateRow> candidates_;
    QWidget* evidence_ = nullptr;
    QToolButton* evidenceToggle_ = nullptr;
    QWidget* evidenceContent_ = nullptr;
    std::vector<QLabel*> eventLines_;
    QLabel* summary_ = nullptr;
};

} // namespace mirvak
