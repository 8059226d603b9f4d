/*
 * Carries one meeting's export from reading its saved content to writing the Markdown file.
 * Preparing and exporting are chains of callbacks: the note check, then a snapshot read that
 * continues on the GUI thread, then, for an export, the write. They share the busy flags, so one
 * excludes the other, and a local `finish` clears the flag before telling the caller. The setters
 * store a field and emit `changed`, from which a view redraws. Callbacks hold the model through a
 * QPointer because it may be destroyed while a chain runs.
 */
#include "Mirvak/meeting/MeetingExportModel.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/meeting/StartedCall.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Error.h"

#include <utility>

namespace mirvak {

namespace fs = std::filesystem;

// The lambdas keep a reference to `service`, not a copy, so the service must outlive the loaders
// and any model that holds them.
MeetingExportModel::Loaders MeetingExportModel::Loaders::of(CatalogService& service) {
    Loaders loaders;
    loaders.snapshot = [&service](const ArchiveEntry& entry, std::stop_token stop) {
        return service.notesExportSnapshot(entry, std::move(stop));
    };
    loaders.exportNotes = [&service](const MeetingNotesExportSnapshot& snapshot,
                                     const MeetingNotesExportSelection& selection, const fs::path& destination,
                                     std::stop_token stop) {
        return service.exportNotes(snapshot, selection, destination, std::move(stop));
    };
    return loaders;
}

MeetingExportModel::MeetingExportModel(ArchiveEntry entry, CatalogService& service,
                                       RecordingNoteComposer* noteComposer, QObject* parent)
    : MeetingExportModel(std::move(entry), Loaders::of(service), noteComposer, parent) {}

MeetingExportModel::MeetingExportModel(ArchiveEntry entry, Loaders loaders, RecordingNoteComposer* noteComposer,
                                       QObject* parent)
    : QObject(parent), entry_(std::move(entry)), loaders_(std::move(loaders)), noteComposer_(noteComposer) {}

void MeetingExportModel::setSelection(const MeetingNotesExportSelection& selection) {
    if (selection_ == selection) {
        return;
    }
    selection_ = selection;
    emit changed();
}

// Every ticked section must be exportable, not just one of them. With notes and transcripts ticked
// and no transcripts in the snapshot, the last line gives false although the notes alone could be
// exported; unticking transcripts makes it true.
bool MeetingExportModel::canExport() const {
    if (!snapshot_ || isPreparing_ || isExporting_) {
        return false;
    }
    const MeetingNotesExportSelection& chosen = selection_;
    if (!chosen.includeNotes && !chosen.includeSummary && !chosen.includeTranscripts && !chosen.includeActionItems) {
        return false;
    }
    if (chosen.includeActionItems && !snapshot_->hasActionItems()) {
        return false;
    }
    // `noteSaveProblem_` is the result of the last note check, not the composer's present state;
    // `exportTo` checks again before it writes.
    if (chosen.includeNotes && (!snapshot_->hasNotes() || noteSaveProblem_)) {
        return false;
    }
    if (chosen.includeSummary && (snapshot_->summaryProblem || !snapshot_->summary)) {
        return false;
    }
    return !chosen.includeTranscripts || snapshot_->hasTranscripts();
}

// A section ticked here passes the matching test in `canExport`, so the default choice is not held
// up by an unavailable section. If nothing can be ticked, for example when there are only
// transcripts, `canExport` is false until the user makes a choice.
MeetingNotesExportSelection MeetingExportModel::defaultSelection(const MeetingNotesExportSnapshot& snapshot,
                                                                 bool noteSaveBlocked) {
    MeetingNotesExportSelection selection;
    selection.includeNotes = snapshot.hasNotes() && !noteSaveBlocked;
    selection.includeSummary = !snapshot.summaryProblem && snapshot.summary.has_value();
    // A transcript is long and often not what is shared: never by default.
    selection.includeTranscripts = false;
    selection.includeActionItems = snapshot.hasActionItems();
    return selection;
}

bool MeetingExportModel::prepare(std::stop_token stop, std::function<void()> done) {
    if (isPreparing_ || isExporting_ || stop.stop_requested()) {
        return false;
    }
    setPreparing(true);
    setProblem(std::nullopt);
    QPointer<MeetingExportModel> self(this);
    // The flag is cleared before `done` runs, so `done` may start the next run at once. If the
    // model is gone, `done` is not called.
    const auto finish = [self, done] {
        if (!self) {
            return;
        }
        self->setPreparing(false);
        if (done) {
            done();
        }
    };
    checkNotes([self, stop, finish] {
        if (stop.stop_requested()) {
            finish();
            return;
        }
        std::future<MeetingNotesExportSnapshot> read = startedCall<MeetingNotesExportSnapshot>(
            [&] { return self->loaders_.snapshot(self->entry_, stop); });
        continueOnGuiThread(self.data(), std::move(read),
                            [self, stop, finish](std::future<MeetingNotesExportSnapshot> ready) {
                                try {
                                    MeetingNotesExportSnapshot snapshot = ready.get();
                                    if (!stop.stop_requested()) {
                                        // The default is worked out before the snapshot is moved
                                        // from, and with the result of the note check that ran at
                                        // the start of this preparation.
                                        const MeetingNotesExportSelection selection =
                                            defaultSelection(snapshot, self->noteSaveProblem_.has_value());
                                        // The new snapshot is announced while the old choice is
                                        // still in place. That cannot enable an export, because
                                        // the preparing flag is still set and `canExport` stays
                                        // false until `finish`.
                                        self->setSnapshot(std::move(snapshot));
                                        self->setSelection(selection);
                                    }
                                } catch (...) {
                                    self->report(preparePrefix, std::current_exception(), stop);
                                }
                                finish();
                            });
    });
    return true;
}

bool MeetingExportModel::exportTo(fs::path destination, std::stop_token stop, std::function<void()> done) {
    if (isPreparing_ || isExporting_ || stop.stop_requested()) {
        return false;
    }
    // What is written is the choice as it is now, whatever the user ticks
    // while the export runs.
    const MeetingNotesExportSelection chosen = selection_;
    setExporting(true);
    setProblem(std::nullopt);
    // Clearing the earlier file first makes a second export to the same path count as a change:
    // the field goes from the path to empty and back, and `changed` is emitted both times.
    setSavedURL(std::nullopt);
    QPointer<MeetingExportModel> self(this);
    const auto finish = [self, done] {
        if (!self) {
            return;
        }
        self->setExporting(false);
        if (done) {
            done();
        }
    };
    checkNotes([self, stop, finish, chosen, destination = std::move(destination)] {
        if (stop.stop_requested()) {
            finish();
            return;
        }
        // The note check has just run again, so a draft begun since the preparation is caught
        // here. Only a choice that includes notes fails; the other sections can be written without
        // them.
        if (chosen.includeNotes && self->noteSaveProblem_) {
            self->report(exportPrefix, std::make_exception_ptr(CatalogError::invalid(*self->noteSaveProblem_)),
                         stop);
            finish();
            return;
        }
        std::future<MeetingNotesExportSnapshot> read = startedCall<MeetingNotesExportSnapshot>(
            [&] { return self->loaders_.snapshot(self->entry_, stop); });
        continueOnGuiThread(
            self.data(), std::move(read),
            [self, stop, finish, chosen, destination](std::future<MeetingNotesExportSnapshot> ready) {
                std::optional<MeetingNotesExportSnapshot> fresh;
                try {
                    fresh = ready.get();
                } catch (...) {
                    self->report(exportPrefix, std::current_exception(), stop);
                    finish();
                    return;
                }
                if (stop.stop_requested()) {
                    finish();
                    return;
                }
                // The model gets a copy, because `*fresh` is still needed as the content to write.
                // The user's choice is left alone, so a ticked section may turn out to be
                // unavailable in the new snapshot.
                self->setSnapshot(*fresh);
                std::future<void> written = startedCall<void>(
                    [&] { return self->loaders_.exportNotes(*fresh, chosen, destination, stop); });
                continueOnGuiThread(self.data(), std::move(written),
                                    [self, stop, finish, destination](std::future<void> ready) {
                                        try {
                                            ready.get();
                                            // The file is in place: say so even when the caller gave up
                                            // meanwhile, or a file would exist that nobody was told of.
                                            self->setSavedURL(destination);
                                        } catch (...) {
                                            self->report(exportPrefix, std::current_exception(), stop);
                                        }
                                        finish();
                                    });
            });
    });
    return true;
}

// Brings `noteSaveProblem_` up to date and only then calls `then`, whose code reads it. Without a
// composer this happens before `checkNotes` returns; with one it waits for the callback, and if
// the model is gone by that time `then` is dropped.
void MeetingExportModel::checkNotes(std::function<void()> then) {
    if (!noteComposer_) {
        setNoteSaveProblem(std::nullopt);
        then();
        return;
    }
    QPointer<MeetingExportModel> self(this);
    noteComposer_->whenSettled([self, then = std::move(then)] {
        if (!self) {
            return;
        }
        // The composer is looked up again after the wait, as it may have been destroyed meanwhile.
        // A null one blocks nothing.
        const RecordingNoteComposer* composer = self->noteComposer_.data();
        const bool unsafe =
            composer && (composer->isSaving() || composer->hasUnsavedChanges() || composer->problem().has_value());
        self->setNoteSaveProblem(unsafe ? std::optional<std::string>(noteSaveText) : std::nullopt);
        then();
    });
}

void MeetingExportModel::report(const char* prefix, std::exception_ptr error, const std::stop_token& stop) {
    if (isCancellation(error) || stop.stop_requested()) {
        return;
    }
    setProblem(prefix + describe(error));
}

void MeetingExportModel::setPreparing(bool preparing) {
    if (isPreparing_ != preparing) {
        isPreparing_ = preparing;
        emit changed();
    }
}

void MeetingExportModel::setExporting(bool exporting) {
    if (isExporting_ != exporting) {
        isExporting_ = exporting;
        emit changed();
    }
}

void MeetingExportModel::setProblem(std::optional<std::string> problem) {
    if (problem_ != problem) {
        problem_ = std::move(problem);
        emit changed();
    }
}

void MeetingExportModel::setNoteSaveProblem(std::optional<std::string> problem) {
    if (noteSaveProblem_ != problem) {
        noteSaveProblem_ = std::move(problem);
        emit changed();
    }
}

void MeetingExportModel::setSavedURL(std::optional<fs::path> url) {
    if (savedURL_ != url) {
        savedURL_ = std::move(url);
        emit changed();
    }
}

// Unlike the other setters this one does not compare, so `changed` follows even when the content
// is the same.
void MeetingExportModel::setSnapshot(MeetingNotesExportSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    emit changed();
}

} // namespace mirvak
