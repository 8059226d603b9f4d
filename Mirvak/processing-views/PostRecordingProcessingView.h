#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/PostRecordingProcessing.h"
#include "MirvakCore/processing/SummaryPreferences.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;

class QPushButton;

namespace mirvak {

class LoadingSpinner;
class ProblemLabel;
class RecorderStore;

// The panel with which the user processes one finished meeting from its
// saved audio when automatic processing has not: transcribe it, summarize
// it or both; it also follows the meeting's queued and running jobs, offers
// Retry for failed ones, explains when summaries are off and asks before a
// summary sends transcript text to the AI provider.
//
// What it offers follows the store, its processing coordinator and the
// inputs on every change; without a store, a coordinator or an offer the
// panel hides itself. Its actions go through the store's request and retry
// operations; a failed one shows its error below the content until the
// next action. Lives on the GUI thread.
class PostRecordingProcessingView : public QWidget {
    Q_OBJECT

public:
    PostRecordingProcessingView(ArchiveEntry entry, std::vector<TranscriptDocument> transcripts, bool hasSummary,
                                RecorderStore* store, QWidget* parent = nullptr);
    ~PostRecordingProcessingView() override;

    void setInputs(ArchiveEntry entry, std::vector<TranscriptDocument> transcripts, bool hasSummary);

    const std::optional<PostRecordingProcessing::Offer>& currentOffer() const { return offer_; }
    bool isRequesting() const { return requesting_; }
    const std::optional<std::string>& problem() const { return problem_; }
    // The consent dialog while it is open.
    QMessageBox* consentDialog() const { return consent_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* retryButton() const { return retry_; }

    // Recomputes the offer and redraws (done by itself on every change).
    void refresh();

signals:
    // The offer is another one (currentOffer).
    void offerChanged();

private:
    void request();
    void startRequest(std::optional<SummaryPreferences> confirmed);
    void retry();
    void finished(std::exception_ptr failure);
    void openProcessingSettings();
    // Holds the focus on the panel itself while the button that has it is
    // about to be disabled or hidden; `placeHeldFocus` then hands it on.
    // Before the panel hides with the focus inside it.
    void passFocusOn();
    void holdFocus();
    // Hands a focus held on the panel on once there is where: to the
    // work's progress as it shows, or back to the button after a refusal.
    void placeHeldFocus();

    ArchiveEntry entry_;
    std::vector<TranscriptDocument> transcripts_;
    bool hasSummary_;
    QPointer<RecorderStore> store_;
    std::size_t listener_ = 0;

    std::optional<PostRecordingProcessing::Offer> offer_;
    bool requesting_ = false;
    std::optional<std::string> problem_;
    QPointer<QMessageBox> consent_;

    ProblemLabel* failed_;
    QLabel* explanation_;
    QPushButton* action_;
    QPushButton* retry_;
    QWidget* progressRow_;
    LoadingSpinner* spinner_;
    QLabel* progressText_;
    // The progress text told last, as the row's name and as a notice.
    QString toldProgress_;
    // The panel holds the focus that the button starting the work had.
    bool focusHeld_ = false;
    ProblemLabel* queueProblem_;
    QLabel* coordinatorProblem_;
    QPushButton* settingsLink_;
    ProblemLabel* requestProblem_;
};

} // namespace mirvak
