#pragma once

#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QMessageBox>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace mirvak {

class ProcessingCoordinator;
class RecorderStore;
class SpeakerReviewModel;

// The summary controls of one selected speaker in the review's "Speakers"
// section: with summaries disabled, the enable text and the "Processing
// settings…" link; otherwise "Summarize Speaker" (asking for consent first
// when the summary goes to an AI provider), the state of the matching job
// with "Retry Speaker Summary" after a failure, and the queue's status
// line. It reads the recorder's processing coordinator and redraws when
// the coordinator or the speaker model changes; without a coordinator it
// shows nothing.
//
// A request runs on the GUI thread; its answer is taken only while the
// request is still the view's own: `setProfile` with another profile (or
// none) and destruction let go of it, close the consent dialog and forget
// the job this view queued. The section shows the request's failure
// through `problem`, and clears its problem when a request starts.
class SpeakerSummaryControls : public QWidget {
    Q_OBJECT

public:
    using Problem = std::function<void(std::optional<std::string>)>;

    SpeakerSummaryControls(RecorderStore* store, SpeakerReviewModel& model, Problem problem,
                           QWidget* parent = nullptr);
    ~SpeakerSummaryControls() override;

    // The meeting and the selected individual profile; none hides the
    // controls. Another profile than before ends the running request.
    void setProfile(const ArchiveEntry& entry, const std::optional<std::string>& profileID);

    // Stops taking the running request's answer (the section left the
    // screen); the job it may have queued still shows once it matches.
    void abandonRequest();

    bool requesting() const { return requesting_; }
    const std::optional<std::string>& requestedJob() const { return requestedJob_; }

    // Pieces, for tests and the real-window checks.
    QLabel* disabledText() const { return disabled_; }
    QPushButton* settingsLink() const { return settings_; }
    QPushButton* summarizeButton() const { return summarize_; }
    QLabel* jobStatus() const { return jobStatus_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* retryNote() const { return retryNote_; }
    QLabel* queueStatus() const { return queueStatus_; }
    // The consent dialog while it is open.
    QMessageBox* consentDialog() const { return consent_; }

private:
    ProcessingCoordinator* coordinator() const;
    void refresh();
    void summarize();
    void askConsent();
    void request(bool confirmed);
    void retry();
    void letGo();

    QPointer<RecorderStore> store_;
    SpeakerReviewModel& model_;
    Problem problem_;
    std::size_t listener_ = 0;
    ProcessingCoordinator* listened_ = nullptr;

    std::optional<ArchiveEntry> entry_;
    std::optional<std::string> profileID_;
    bool requesting_ = false;
    // Set when the running request's answer is no longer wanted.
    std::shared_ptr<bool> abandoned_;
    std::optional<std::string> requestedJob_;
    std::optional<std::string> matchingJobID_;

    QLabel* disabled_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* summarize_ = nullptr;
    QLabel* jobStatus_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* retryNote_ = nullptr;
    QLabel* queueStatus_ = nullptr;
    QPointer<QMessageBox> consent_;
};

} // namespace mirvak
