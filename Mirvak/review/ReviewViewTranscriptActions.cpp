// The review screen's transcript corrections and subtitle export: the
// correction sheet with the saved-correction flow, and the run of the
// subtitle export model with its destination chooser and writer.
#include "Mirvak/review/ReviewView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"

namespace mirvak {

namespace {

constexpr const char* subtitleDialogTitle = "Export subtitles";
constexpr const char* subtitleDialogMessage = "Choose where to save subtitles for the selected transcript revision.";
constexpr const char* correctionSavedNotice = "Correction saved. Enabled summaries will update from this revision.";

} // namespace

// --- Corrections ---------------------------------------------------------------

void ReviewView::openCorrection(TranscriptCorrectionDraft draft) {
    if (!inputs_.catalogService) {
        return;
    }
    for (const Source& source : inputs_.entry.meeting.sources) {
        if (source.id == draft.document.sourceID) {
            draft.sourceName = source.name;
            break;
        }
    }
    // A new draft is a fresh sheet; the one before goes unsaved.
    if (TranscriptCorrectionView* previous = correctionSheet_) {
        correctionSheet_ = nullptr;
        previous->disconnect(this);
        previous->hide();
        previous->deleteLater();
    }
    correction_ = std::move(draft);
    QPointer<ReviewView> self(this);
    auto* sheet = new TranscriptCorrectionView(
        *correction_, inputs_.entry.directory, *inputs_.catalogService,
        [self](const TranscriptCorrectionResult& result) {
            if (self) {
                self->correctionSaved(result);
            }
        },
        [self] { return self && self->documents_.transcriptHistoryComplete; }, this);
    correctionSheet_ = sheet;
    // Saved or cancelled, closing the sheet ends the correction.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (correctionSheet_ == sheet) {
            correctionSheet_ = nullptr;
            correction_.reset();
        }
        sheet->deleteLater();
        refresh();
    });
    sheet->open();
    refresh();
}

TranscriptCorrectionView* ReviewView::correctionSheet() const {
    return correctionSheet_;
}

void ReviewView::correctionSaved(const TranscriptCorrectionResult& result) {
    const std::string previousSelection = documents_.selectedTranscriptID;
    // A new list: the panes still share the old one.
    std::vector<TranscriptDocument> transcripts = documents_.transcripts;
    transcripts.push_back(result.document);
    documents_.transcripts = std::move(transcripts);
    documents_.selectedTranscriptID = result.document.id;
    correctionNotice_ = result.indexWarning.value_or(correctionSavedNotice);
    // The loads that read the revisions follow the new list; the host's
    // reload brings the rest in line.
    documentsReplaced(previousSelection);
    if (inputs_.artifactsChanged) {
        inputs_.artifactsChanged();
    }
}

// --- Subtitle export ------------------------------------------------------------

void ReviewView::subtitleExportChanged() {
    const std::optional<TranscriptSubtitleExportModel::Request>& request = subtitleExport_->request();
    const std::optional<Uuid> key = request ? std::optional(request->id) : std::nullopt;
    if (key != subtitleRunKey_) {
        // Another request, or none: the running export is cancelled and the
        // pending one, if any, starts.
        subtitleExport_->stopRun();
        subtitleRunKey_ = key;
        if (key && !left_) {
            QPointer<ReviewView> self(this);
            subtitleExport_->run(
                *key,
                [self](const std::string& filename, std::stop_token stop,
                       TranscriptSubtitleExportModel::Answer answer) {
                    if (!self) {
                        answer(std::nullopt);
                        return;
                    }
                    self->chooseSubtitleDestination(filename, std::move(stop), std::move(answer));
                },
                [service = inputs_.catalogService](const TranscriptDocument& document, const ArchiveEntry& entry,
                                                   const std::filesystem::path& destination, std::stop_token stop) {
                    if (!service) {
                        throw Error("The library is not available.");
                    }
                    return service->exportSubtitles(document, entry, destination, std::move(stop));
                });
        }
    }
    refresh();
}

void ReviewView::chooseSubtitleDestination(const std::string& filename, std::stop_token stop,
                                           TranscriptSubtitleExportModel::Answer answer) {
    if (inputs_.chooseSubtitleDestination) {
        inputs_.chooseSubtitleDestination(filename, std::move(stop), std::move(answer));
        return;
    }
    subtitleSavePanel_->choose(QString::fromStdString(filename), subtitleDialogTitle, subtitleDialogMessage,
                               MeetingExportSavePanel::ContentType{"WebVTT subtitles (*.vtt)", "vtt"},
                               std::move(stop), std::move(answer));
}

} // namespace mirvak
