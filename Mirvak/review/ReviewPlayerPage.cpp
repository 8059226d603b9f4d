#include "Mirvak/review/ReviewPlayerPage.h"

#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace mirvak {

ReviewPlayerPage::ReviewPlayerPage(RecorderStore& store, const ArchiveEntry& entry, QWidget* parent,
                                   std::filesystem::path fillerFolder)
    : QWidget(parent), store_(store), entry_(entry),
      assembly_(std::make_unique<PlayerItemAssembly>(fillerFolder.empty() ? PlaybackFillers::defaultFolder()
                                                                          : std::move(fillerFolder))) {
    setObjectName("reviewPlayerPage");
    setAutoFillBackground(true);
    playback_ = new ReviewPlaybackModel(std::make_unique<MpvMediaPlayer>(), {}, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 24);
    layout->setSpacing(14);

    // The window's header names the meeting above the page.
    playerView_ = new RecordingPlayerView(&playback_->player(), entry.hasSavedVideo, this);
    layout->addWidget(playerView_, entry.hasSavedVideo ? 1 : 0);

    speedControls_ = new ReviewPlaybackSpeedControls(*playback_, entry.meeting, {}, true,
                                                     std::make_shared<UserDefaults>(), this);
    layout->addWidget(speedControls_);
    // The silence plan needs the meeting's transcripts: the review hands
    // over those it loads.
    QPointer<ReviewPlaybackSpeedControls> row(speedControls_);
    continueOnGuiThread(this, store_.catalogService().reviewDerivedArtifacts(entry),
                        [row](std::future<DerivedArtifactReview> review) {
                            try {
                                DerivedArtifactReview loaded = review.get();
                                if (row) {
                                    row->setTranscripts(std::move(loaded.validTranscripts));
                                }
                            } catch (const std::exception&) {
                                // Without transcripts the row says skipping needs one.
                            }
                        });

    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setObjectName("reviewPlaybackProblem");
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    problem_->hide();
    layout->addWidget(problem_);
    if (!entry.hasSavedVideo) {
        layout->addStretch(1);
    }

    connect(playback_, &ReviewPlaybackModel::changed, this, &ReviewPlayerPage::refresh);
    connect(&store_, &RecorderStore::changed, this, &ReviewPlayerPage::storeChanged);
}

ReviewPlayerPage::~ReviewPlayerPage() {
    // The position is saved while the store is still there.
    playback_->deactivate();
}

void ReviewPlayerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (playback_->isActive()) {
        return;
    }
    // The keys go to the player (space plays and pauses), not to whatever
    // list of the window would take the focus otherwise.
    playerView_->setFocus(Qt::OtherFocusReason);
    lastRequest_ = store_.playbackRequest();
    lastMomentRequest_ = store_.momentReviewRequest();
    PlayerItemAssembly* assembly = assembly_.get();
    playback_->activate(entry_, &store_.playbackPositionStore(), lastRequest_, lastMomentRequest_,
                        [assembly](const ArchiveEntry& entry, const std::optional<std::string>& microphone) {
                            return assembly->make(entry, microphone);
                        });
}

void ReviewPlayerPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its review; a page taken off screen ends it.
    if (!event->spontaneous()) {
        playback_->deactivate();
    }
}

void ReviewPlayerPage::storeChanged() {
    if (!playback_->isActive()) {
        return;
    }
    if (store_.playbackRequest() != lastRequest_) {
        lastRequest_ = store_.playbackRequest();
        if (lastRequest_) {
            playback_->handle(*lastRequest_, false);
        }
    }
    if (store_.momentReviewRequest() != lastMomentRequest_) {
        lastMomentRequest_ = store_.momentReviewRequest();
        playback_->noteMomentRequest(lastMomentRequest_);
    }
}

void ReviewPlayerPage::refresh() {
    const auto& error = playback_->error();
    problem_->setVisible(error.has_value());
    problem_->setText(error ? QString::fromStdString(*error) : QString());
}

} // namespace mirvak
