/*
 * Lists the saved moments of one archive entry and lets the user edit and remove them, and play,
 * link to or export them where the host gave a callback. A load has two stages: the markers, shown
 * at once, then the transcripts, from which title suggestions are made. Edits and removals go
 * through the loaders and then load again, so the list shows what was stored. refresh() redraws
 * from the members and replaces the rows, in short timed batches, only if their content changed. A
 * random generation id decides which load may still write its result.
 */
#include "Mirvak/meeting/MarkedMomentsView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/meeting/MomentEditorView.h"
#include "Mirvak/meeting/MomentReviewModel.h"
#include "Mirvak/meeting/PanelParts.h"
#include "Mirvak/meeting/StartedCall.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/Error.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace mirvak {

namespace {

// Both prefixes end up in problem_, so a failed read and a failed removal share one label and the
// Reload button, and either one blocks editing and removing until a load succeeds.
constexpr const char* readProblemPrefix = "Moments could not be read: ";
// The time one batch of rows may take: several batches fit in a frame, and
// a note's row takes a fraction of a millisecond.
constexpr std::chrono::milliseconds rowBatchBudget{4};
constexpr const char* removeProblemPrefix = "Moment could not be removed: ";

} // namespace

// The functions hold the service by reference, so it must outlive the returned loaders and the
// view that takes them.
MarkedMomentsView::Loaders MarkedMomentsView::Loaders::of(CatalogService& service) {
    Loaders loaders;
    loaders.moments = [&service](const ArchiveEntry& entry) { return service.loadMoments(entry); };
    loaders.transcripts = [&service](const ArchiveEntry& entry) { return service.loadTranscripts(entry); };
    loaders.update = [&service](const MomentMarker& edited, const ArchiveEntry& entry,
                                const std::optional<MomentMarker>& base) {
        return service.updateMoment(edited, entry, base);
    };
    loaders.remove = [&service](const std::string& id, const ArchiveEntry& entry) {
        return service.deleteMoment(id, entry);
    };
    return loaders;
}

MarkedMomentsView::MarkedMomentsView(Inputs inputs, Loaders loaders, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), loaders_(std::move(loaders)), callbacks_(std::move(callbacks)) {
    setObjectName("markedMoments");
    review_ = new MomentReviewModel(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    section_ = new ReviewSection("Marked moments", "bookmark.fill", ColorRole::accent, this);
    section_->setObjectName("markedMomentsSection");
    outer->addWidget(section_);
    QVBoxLayout* column = section_->content();
    column->setSpacing(12);

    loadingLabel_ = panelText(loadingText, section_, TextStyle::callout, true);
    loadingLabel_->setObjectName("markedMomentsLoading");
    column->addWidget(loadingLabel_);

    problemLabel_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", section_);
    problemLabel_->setObjectName("markedMomentsProblem");
    problemLabel_->setSelectable(true);
    problemLabel_->setWrapping(true);
    column->addWidget(problemLabel_);
    reload_ = new QPushButton("Reload Moments", section_);
    reload_->setObjectName("markedMomentsReload");
    reload_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(reload_, &QPushButton::clicked, this, [this] { load(); });
    column->addWidget(reload_, 0, Qt::AlignLeft);

    reviewProblemLabel_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", section_);
    reviewProblemLabel_->setObjectName("markedMomentsReviewProblem");
    reviewProblemLabel_->setSelectable(true);
    reviewProblemLabel_->setWrapping(true);
    reviewProblemLabel_->setTextFont(textFont(font(), TextStyle::callout));
    column->addWidget(reviewProblemLabel_);

    // The play callback decides the wording here, and in makeRow() also whether a row has a play
    // button and a remark about missing media.
    empty_ = panelText(callbacks_.play ? reviewEmptyText : recordingEmptyText, section_, TextStyle::callout, true);
    empty_->setObjectName("markedMomentsEmpty");
    column->addWidget(empty_);

    rows_ = new QWidget(section_);
    rows_->setObjectName("markedMomentsRows");
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(12);
    column->addWidget(rows_);

    footnote_ = panelText(footnoteText, section_, TextStyle::caption, true);
    footnote_->setObjectName("markedMomentsFootnote");
    column->addWidget(footnote_);

    // With an interval of 0 the timer fires once the event loop has handled what is pending, so
    // input and painting get their turn between two batches. Being single-shot, it runs again only
    // when makeRows() or holdRows() starts it.
    rowBatches_ = new QTimer(this);
    rowBatches_->setSingleShot(true);
    rowBatches_->setInterval(0);
    connect(rowBatches_, &QTimer::timeout, this, [this] { makeRows(rowBatchBudget); });

    // Connected before the first load, because resolving the review request at the end of a read
    // is what may set off these signals.
    connect(review_, &MomentReviewModel::revealRequestChanged, this, &MarkedMomentsView::revealChanged);
    connect(review_, &MomentReviewModel::selectedMarkerIDChanged, this, &MarkedMomentsView::refresh);
    connect(review_, &MomentReviewModel::problemChanged, this, &MarkedMomentsView::refresh);
    refresh();
    startKeyedLoad();
}

// A host that was told an edit began is also told that it ended when the view goes away with the
// sheet still open.
MarkedMomentsView::~MarkedMomentsView() {
    keyedLoad_.request_stop();
    // Every load still in flight is dropped.
    loadGeneration_ = Uuid::random();
    if (editing_ && callbacks_.editingChanged) {
        callbacks_.editingChanged(false);
    }
}

void MarkedMomentsView::setInputs(Inputs inputs) {
    // The host hands its inputs on with each of its own changes; the same
    // inputs change nothing shown.
    if (inputs == inputs_) {
        return;
    }
    // A new entry id, revision or review request means reading the archive again. A changed entry
    // with the same id and revision, or another microphone, needs no reading: refresh() finds by
    // comparison whether the rows are affected.
    const bool identityChanged = inputs.entry.id() != inputs_.entry.id() || inputs.revision != inputs_.revision ||
                                 inputs.reviewRequest != inputs_.reviewRequest;
    const bool excludingChanged = inputs.excludingID != inputs_.excludingID;
    inputs_ = std::move(inputs);
    if (identityChanged) {
        startKeyedLoad();
        return;
    }
    // Hiding another marker can change what the review request resolves to, but the markers
    // already read are enough to work that out.
    if (excludingChanged) {
        review_->resolve(inputs_.reviewRequest, inputs_.entry.id(), markers_, inputs_.excludingID);
    }
    refresh();
}

// The excluded marker is left out of the rows only; it stays in markers_, so the host's list and
// the footnote still count it.
std::vector<MomentMarker> MarkedMomentsView::visibleMarkers() const {
    std::vector<MomentMarker> visible;
    for (const MomentMarker& marker : markers_) {
        if (!inputs_.excludingID || marker.id != *inputs_.excludingID) {
            visible.push_back(marker);
        }
    }
    return visible;
}

// --- Loading -------------------------------------------------------------------

void MarkedMomentsView::startKeyedLoad() {
    // The load for the previous inputs is stopped before the next one starts. The new stop source
    // is needed because a stop request cannot be taken back.
    keyedLoad_.request_stop();
    keyedLoad_ = std::stop_source();
    runLoad(keyedLoad_.get_token(), {});
}

// For reloads asked for by the button, an edit or a removal. The default token can never be
// stopped, so a load of this kind is dropped only when a newer one replaces the generation.
void MarkedMomentsView::load(std::function<void()> finished) {
    runLoad(std::stop_token(), std::move(finished));
}

// Runs both stages of a load. `finished`, if set, is called once on each path through the
// callbacks, be it success, failure or a result that came too late, because callers use it to end
// a waiting state: a removal clears deleting_ there.
void MarkedMomentsView::runLoad(std::stop_token stop, std::function<void()> finished) {
    const Uuid generation = Uuid::random();
    // From here on the results of earlier loads no longer match and are dropped on arrival.
    loadGeneration_ = generation;
    loading_ = true;
    refresh();
    // A copy, because setInputs() may replace the inputs while the read is still running; both
    // stages keep to the entry they began with.
    const ArchiveEntry entry = inputs_.entry;
    auto reading = startedCall<std::vector<MomentMarker>>([&] { return loaders_.moments(entry); });
    continueOnGuiThread(this, std::move(reading), [this, generation, stop, entry, finished](auto read) {
        std::vector<MomentMarker> loaded;
        try {
            loaded = read.get();
        } catch (...) {
            // Only the current load may report its failure. The markers already shown stay, but
            // the review model is given no request and no markers, and problem_ locks the rows.
            if (!stop.stop_requested() && loadGeneration_ == generation) {
                review_->resolve(std::nullopt, entry.id(), {}, std::nullopt);
                problem_ = readProblemPrefix + describe(std::current_exception());
            }
            // loading_ belongs to the newest load. If an older one cleared it, the text for an
            // empty list could appear while the newer read is still running.
            if (loadGeneration_ == generation) {
                loading_ = false;
            }
            refresh();
            if (finished) {
                finished();
            }
            return;
        }
        if (stop.stop_requested() || loadGeneration_ != generation) {
            if (loadGeneration_ == generation) {
                loading_ = false;
                refresh();
            }
            if (finished) {
                finished();
            }
            return;
        }
        // The markers and the cleared problem must be in place before resolve() below, since the
        // handlers of the review model's signals redraw from these members.
        markers_ = loaded;
        problem_.reset();
        if (callbacks_.markersLoaded) {
            callbacks_.markersLoaded(markers_);
        }
        // Uses the request and exclusion of this moment rather than those at the start, as the
        // exclusion can change during a read without starting a new load.
        review_->resolve(inputs_.reviewRequest, entry.id(), markers_, inputs_.excludingID);
        refresh();

        // The markers are on screen by now; this second stage only adds suggestions. loading_
        // stays true until it ends, so the text for an empty list waits for it too.
        auto transcripts = startedCall<std::vector<TranscriptDocument>>([&] { return loaders_.transcripts(entry); });
        // The titles are made by whoever waits for the revisions (a waiter
        // of `continueOnGuiThread`), which also frees them: the revisions of
        // a long meeting take milliseconds to walk and to free, too long for
        // the GUI thread.
        auto suggesting = std::async(
            std::launch::deferred, [transcripts = std::move(transcripts), loaded, meetingID = entry.id()]() mutable {
                const std::vector<TranscriptDocument> revisions = transcripts.get();
                std::map<std::string, MomentSuggestion> made;
                for (const MomentMarker& marker : loaded) {
                    // A marker without a suggestion gets no entry in the map, which the lookups
                    // elsewhere read as none.
                    if (std::optional<MomentSuggestion> suggestion =
                            MomentSuggestion::make(marker, meetingID, revisions)) {
                        made.emplace(marker.id, std::move(*suggestion));
                    }
                }
                return made;
            });
        continueOnGuiThread(this, std::move(suggesting), [this, generation, stop, finished](auto read) {
            // Checked again, because another load may have begun while the transcripts were read.
            const bool current = loadGeneration_ == generation;
            try {
                std::map<std::string, MomentSuggestion> made = read.get();
                if (!stop.stop_requested() && current) {
                    suggestions_ = std::move(made);
                    suggestionProblem_.reset();
                }
            } catch (...) {
                if (!stop.stop_requested() && current) {
                    // A failure here does not touch problem_: the moments remain editable, the old
                    // suggestions go, and the footnote tells of it instead.
                    suggestions_.clear();
                    suggestionProblem_ = suggestionProblemText;
                }
            }
            if (current) {
                loading_ = false;
                refresh();
            }
            if (finished) {
                finished();
            }
        });
    });
}

// --- Editing and removing ---------------------------------------------------------

void MarkedMomentsView::beginEditing(const MomentMarker& marker) {
    // One sheet at a time, and none while a problem stands, since the markers shown may then
    // differ from those stored.
    if (problem_ || editor_) {
        return;
    }
    std::optional<MomentSuggestion> suggestion;
    if (auto found = suggestions_.find(marker.id); found != suggestions_.end()) {
        suggestion = found->second;
    }
    // The marker as it was when the sheet opened goes along with the edit to the update call,
    // which so receives both the old and the new state.
    const MomentMarker base = marker;
    // The sheet is a child of the window, not of this view, and may outlive it; its save callback
    // therefore checks that the view still exists.
    QPointer<MarkedMomentsView> self(this);
    editor_ = new MomentEditorView(
        marker, suggestion,
        [self, base](MomentMarker edited, MomentEditorView::Done done) {
            if (self) {
                self->saveEdit(base, std::move(edited), std::move(done));
            }
        },
        window());
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    // Runs however the sheet was closed, so the host learns in each case that editing has ended.
    connect(editor_, &QDialog::finished, this, [this] {
        if (editor_) {
            editor_->deleteLater();
        }
        setEditing(std::nullopt);
    });
    setEditing(marker);
    editor_->open();
}

// A failed update passes its message to `done` and leaves the list alone. After a successful one
// the host is told first, and `done` gets its empty result only when the reload has finished. That
// holds even if the reload fails: the edit is stored by then, and the failed read shows as a
// problem in the section.
void MarkedMomentsView::saveEdit(const MomentMarker& base, MomentMarker edited,
                                 std::function<void(std::optional<std::string>)> done) {
    auto saving = startedCall<void>([&] { return loaders_.update(edited, inputs_.entry, base); });
    continueOnGuiThread(this, std::move(saving), [this, done](std::future<void> saved) {
        try {
            saved.get();
        } catch (...) {
            done(describe(std::current_exception()));
            return;
        }
        if (callbacks_.momentsChanged) {
            callbacks_.momentsChanged();
        }
        load([done] { done(std::nullopt); });
    });
}

void MarkedMomentsView::setEditing(std::optional<MomentMarker> marker) {
    // The host hears only of a change between editing and not editing. Going from a marker to none
    // sends false; setting none twice sends nothing.
    const bool was = editing_.has_value();
    editing_ = std::move(marker);
    if (was != editing_.has_value() && callbacks_.editingChanged) {
        callbacks_.editingChanged(editing_.has_value());
    }
}

void MarkedMomentsView::beginRemoving(const MomentMarker& marker) {
    // Refused while a problem stands, while an earlier removal or the load after it is running,
    // and while the question is already open.
    if (problem_ || deleting_ || removal_) {
        return;
    }
    removing_ = marker;
    removal_ = new QMessageBox(QMessageBox::Warning, "Remove this moment?", "Remove this moment?",
                               QMessageBox::NoButton, window());
    removal_->setObjectName("markedMomentsRemoval");
    removal_->setInformativeText("This removes the marker and its note. The recording stays in your archive.");
    QPushButton* remove = removal_->addButton("Remove Moment", QMessageBox::DestructiveRole);
    remove->setObjectName("markedMomentsRemoveConfirm");
    QPushButton* cancel = removal_->addButton("Cancel", QMessageBox::RejectRole);
    // Cancel is the answer to both Return and Escape, so a stray key press does not remove
    // anything.
    removal_->setDefaultButton(cancel);
    removal_->setEscapeButton(cancel);
    removal_->setWindowModality(Qt::WindowModal);
    removal_->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QPushButton> confirm(remove);
    connect(removal_, &QMessageBox::finished, this, [this, confirm] {
        // Only a press of the remove button counts as consent; closing the question in another way
        // leaves the moment alone.
        const bool confirmed = removal_ && confirm && removal_->clickedButton() == confirm;
        if (confirmed) {
            removeConfirmed();
        }
        // Cleared last, because removeConfirmed() takes its marker from here.
        removing_.reset();
    });
    removal_->open();
}

void MarkedMomentsView::removeConfirmed() {
    if (!removing_) {
        return;
    }
    // A copy, as the member is cleared as soon as this function returns, long before the removal
    // has finished.
    const MomentMarker marker = *removing_;
    // Stays set through the removal and the load that follows, which keeps the remove buttons
    // disabled until the list no longer shows the old state. The refresh makes the rows pick this
    // up.
    deleting_ = true;
    refresh();
    auto removing = startedCall<void>([&] { return loaders_.remove(marker.id, inputs_.entry); });
    continueOnGuiThread(this, std::move(removing), [this](std::future<void> removed) {
        try {
            removed.get();
        } catch (...) {
            // No load follows a failure. The message brings up the Reload button, and the rows
            // stay locked until that load succeeds.
            problem_ = removeProblemPrefix + describe(std::current_exception());
            deleting_ = false;
            refresh();
            return;
        }
        if (callbacks_.momentsChanged) {
            callbacks_.momentsChanged();
        }
        // The load ends later, when the view may be gone, so its callback holds a guarded pointer
        // instead of `this`.
        QPointer<MarkedMomentsView> self(this);
        load([self] {
            if (self) {
                self->deleting_ = false;
                self->refresh();
            }
        });
    });
}

// --- Review requests --------------------------------------------------------------

void MarkedMomentsView::revealChanged() {
    const std::optional<MomentReviewRequest>& reveal = review_->revealRequest();
    if (!reveal) {
        return;
    }
    // The row must exist before the host scrolls to it.
    refresh();
    // Only a reveal that answers the request in the current inputs reaches the host; one left from
    // an earlier request is ignored.
    if (inputs_.reviewRequest && *reveal == *inputs_.reviewRequest && callbacks_.revealMoment) {
        callbacks_.revealMoment(*reveal);
    }
}

QWidget* MarkedMomentsView::row(const MomentReviewAnchor& anchor) const {
    // The same marker id could turn up in another meeting, so an anchor for a different entry
    // finds no row.
    return anchor.meetingID == inputs_.entry.id() ? row(anchor.markerID) : nullptr;
}

QWidget* MarkedMomentsView::row(const std::string& markerID) const {
    // rowByID_ knows only the rows made so far. Without finishing them first, a marker far down
    // the list would seem to have no row while batches are still pending.
    finishRows();
    const auto found = rowByID_.find(markerID);
    return found == rowByID_.end() ? nullptr : found->second;
}

MomentEditorView* MarkedMomentsView::editor() const {
    return editor_;
}

QMessageBox* MarkedMomentsView::removalDialog() const {
    return removal_;
}

// --- Drawing ------------------------------------------------------------------------

void MarkedMomentsView::refresh() {
    const std::vector<MomentMarker> visible = visibleMarkers();
    // Shown only while there is nothing to display yet; a later load leaves the existing rows
    // standing without this text.
    loadingLabel_->setVisible(loading_ && markers_.empty());
    problemLabel_->setVisible(problem_.has_value());
    reload_->setVisible(problem_.has_value());
    if (problem_ && problemLabel_->text().toStdString() != *problem_) {
        problemLabel_->setText(QString::fromStdString(*problem_));
    }
    reviewProblemLabel_->setVisible(review_->problem().has_value());
    if (review_->problem() && reviewProblemLabel_->text().toStdString() != *review_->problem()) {
        reviewProblemLabel_->setText(QString::fromStdString(*review_->problem()));
    }
    // Goes by the visible markers, while the footnote below goes by all of them: if the only
    // marker is the excluded one, both texts show once loading is over.
    empty_->setVisible(!loading_ && visible.empty() && !problem_);
    if (suggestionProblem_) {
        footnote_->setText(suggestionProblemText);
        footnote_->show();
    } else {
        footnote_->setText(footnoteText);
        footnote_->setVisible(!markers_.empty());
    }
    rebuildRows();
    emit changed();
}

void MarkedMomentsView::rebuildRows() {
    // The rows are made again only when what they show changed, so that a
    // selection in a note or the keyboard focus survive the other updates.
    RowsShown shown;
    shown.markers = visibleMarkers();
    shown.suggestions = suggestions_;
    shown.selected = review_->selectedMarkerID();
    shown.problem = problem_.has_value();
    shown.deleting = deleting_;
    // The playbacks are part of the comparison because they also depend on the meeting and the
    // microphone. A change there replaces the rows even if the markers are the same.
    for (const MomentMarker& marker : shown.markers) {
        shown.playbacks.push_back(playbackOf(marker));
    }
    if (rowsShown_ && *rowsShown_ == shown) {
        return;
    }
    rowsShown_ = std::move(shown);
    rowByID_.clear();
    // Every row standing is replaced: those of the last change and those of
    // the change before that it had not replaced yet.
    staleRows_.clear();
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        if (QWidget* widget = rowsLayout_->itemAt(i)->widget()) {
            staleRows_.push_back(widget);
        }
    }
    // Starts the new set from the top, also when the previous set was only half made.
    nextRow_ = 0;
    if (!rowsShown_->markers.empty()) {
        // Shown before its rows arrive, so that each batch shows only its own.
        rows_->show();
    }
    // While held, the old rows stay in place and nothing new is made; holdRows(false) starts the
    // batches later.
    if (rowsHeld_) {
        rowBatches_->stop();
        return;
    }
    makeRows(rowBatchBudget);
}

// Pauses the making of rows and resumes it. Releasing goes through the timer, so the first batch
// comes from the event loop and not within this call. A row lookup does not respect the hold,
// since finishRows() calls makeRows() directly.
void MarkedMomentsView::holdRows(bool held) {
    if (held == rowsHeld_) {
        return;
    }
    rowsHeld_ = held;
    if (held) {
        rowBatches_->stop();
    } else if (makesRows()) {
        rowBatches_->start();
    }
}

// Makes rows until the budget is used up and replaces about one old row per new one, so that the
// list never goes blank in between. With old rows A, B, C and new ones X, Y the layout reads X B
// C, then X Y C, and the C left over goes after the loop.
void MarkedMomentsView::makeRows(std::chrono::nanoseconds budget) {
    rowBatches_->stop();
    QElapsedTimer elapsed;
    elapsed.start();
    const std::vector<MomentMarker>& markers = rowsShown_->markers;
    bool madeOne = false;
    // At least one row is made per call whatever the budget, so the work always moves on and
    // reserveRowsRoom() has a row to measure.
    while (nextRow_ < markers.size() && (!madeOne || std::chrono::nanoseconds(elapsed.nsecsElapsed()) < budget)) {
        const MomentMarker& marker = markers[nextRow_];
        QWidget* row = makeRow(marker, rows_);
        // Before the old rows, which start right after the new ones.
        rowsLayout_->insertWidget(static_cast<int>(nextRow_), row);
        // Shown now, within the batch, rather than all together when the
        // layout's own show comes round.
        row->show();
        rowByID_.emplace(marker.id, row);
        ++nextRow_;
        madeOne = true;
        if (!staleRows_.empty()) {
            QWidget* stale = staleRows_.front();
            staleRows_.erase(staleRows_.begin());
            rowsLayout_->removeWidget(stale);
            // Hidden at once, because deleteLater() frees the widget only when control is back in
            // the event loop.
            stale->hide();
            stale->deleteLater();
        }
    }
    if (nextRow_ < markers.size()) {
        reserveRowsRoom();
        rowBatches_->start();
        return;
    }
    for (QWidget* stale : staleRows_) {
        rowsLayout_->removeWidget(stale);
        stale->hide();
        stale->deleteLater();
    }
    staleRows_.clear();
    // The rows stand in full: they take the room they need, no more.
    if (rows_->minimumHeight() > 0) {
        rows_->setMinimumHeight(0);
        rowsLayout_->setAlignment(Qt::Alignment());
    }
    rows_->setVisible(!markers.empty());
}

void MarkedMomentsView::reserveRowsRoom() {
    // The rows still to come take about the room of those made so far:
    // reserving it from the first batch on keeps the section's height, and
    // with it the column's scroll range (whose bar then repaints whole),
    // from changing on every batch. The rows made stay packed at the top.
    const int count = static_cast<int>(rowsShown_->markers.size());
    const int made = static_cast<int>(nextRow_);
    const int width = rows_->width();
    int madeHeight = 0;
    for (int i = 0; i < made; ++i) {
        // The new rows fill the first `made` places of the layout, with the old ones behind them,
        // so this measures new rows only.
        QLayoutItem* item = rowsLayout_->itemAt(i);
        madeHeight += width > 0 && item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    const int spacing = rowsLayout_->spacing();
    // Takes the average height plus spacing for all rows, less the one spacing that does not
    // follow the last. Two rows made, 40 and 60 high, spacing 12 and 10 markers give (100 + 24) *
    // 10 / 2 - 12 = 608, which is ten rows of 50 and nine gaps of 12. The division needs `made` to
    // be at least 1.
    const int reserve = (madeHeight + made * spacing) * count / made - spacing;
    // The reserve only grows during a rebuild, so a batch of low rows does not make the section
    // shrink; makeRows() sets it back to 0 at the end.
    if (reserve > rows_->minimumHeight()) {
        rowsLayout_->setAlignment(Qt::AlignTop);
        rows_->setMinimumHeight(reserve);
    }
}

void MarkedMomentsView::finishRows() const {
    if (makesRows()) {
        // Logically const: the rows asked for are those the view already
        // stands for, only not all made yet. The view is never a const object.
        const_cast<MarkedMomentsView*>(this)->makeRows(std::chrono::nanoseconds::max());
    }
}

// Used both for the comparison in rebuildRows() and for the row itself, so the two cannot disagree
// about what a row plays.
MomentPlayback MarkedMomentsView::playbackOf(const MomentMarker& marker) const {
    std::optional<MomentSuggestion> suggestion;
    if (auto found = suggestions_.find(marker.id); found != suggestions_.end()) {
        suggestion = found->second;
    }
    return MomentPlayback(marker, suggestion, inputs_.entry.meeting, inputs_.microphone);
}

// Builds one row from the current members. The row does not update itself: its buttons keep copies
// of the marker and the playback, and a change in what it shows leads to a new row through
// rebuildRows(). The caller places it in the layout and shows it.
QWidget* MarkedMomentsView::makeRow(const MomentMarker& marker, QWidget* parent) {
    std::optional<MomentSuggestion> suggestion;
    if (auto found = suggestions_.find(marker.id); found != suggestions_.end()) {
        suggestion = found->second;
    }
    const bool selected = review_->selectedMarkerID() == marker.id;
    const ThemedColor tint(ColorRole::accent);
    auto* row = new HighlightedRow(selected, parent);
    row->setObjectName("markedMomentRow");
    row->setProperty("markerID", QString::fromStdString(marker.id));
    row->setProperty("meetingID", QString::fromStdString(inputs_.entry.id()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(12);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    if (selected) {
        auto* found = new QWidget(row);
        auto* foundLine = new QHBoxLayout(found);
        foundLine->setContentsMargins(0, 0, 0, 0);
        foundLine->setSpacing(4);
        auto* icon = new QLabel(found);
        const QFont caption = textFont(font(), TextStyle::caption, QFont::DemiBold);
        const int side = QFontMetrics(caption).height();
        icon->setVisible(SymbolIcon::showTinted(icon, "magnifyingglass", side, tint));
        auto* label = new QLabel("Found saved note", found);
        label->setObjectName("markedMomentFound");
        label->setFont(caption);
        tintText(label, tint);
        foundLine->addWidget(icon);
        foundLine->addWidget(label);
        foundLine->addStretch(1);
        texts->addWidget(found);
    }
    auto* heading = new QHBoxLayout();
    heading->setSpacing(10);
    auto* timestamp = new QLabel(QString::fromStdString(marker.timestamp()), row);
    timestamp->setObjectName("markedMomentTimestamp");
    timestamp->setFont(textFont(font(), TextStyle::headline));
    tintText(timestamp, tint);
    heading->addWidget(timestamp, 0, Qt::AlignTop);
    auto* title = fixedPanelText(QString::fromStdString(marker.displayTitle(suggestion)), row);
    title->setObjectName("markedMomentTitle");
    title->setFont(textFont(font(), TextStyle::body, QFont::Medium));
    // Both texts start at the top, so their first lines share a baseline.
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heading->addWidget(title, 1);
    texts->addLayout(heading);
    // Marks the title as a suggestion only when the user gave none. The quote below appears with
    // any suggestion, also beside a title of the user's own.
    if (marker.title.empty() && suggestion) {
        auto* suggested = fixedPanelText("Suggested from transcript", row, TextStyle::caption2, true);
        suggested->setObjectName("markedMomentSuggested");
        texts->addWidget(suggested);
    }
    if (suggestion) {
        auto* quote = fixedPanelText(QString::fromStdString(suggestion->quote), row, TextStyle::callout, true);
        quote->setObjectName("markedMomentQuote");
        quote->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // At most three lines.
        quote->setMaximumHeight(QFontMetrics(quote->font()).lineSpacing() * 3);
        texts->addWidget(quote);
    }
    if (!marker.note.empty()) {
        auto* note = fixedPanelText(QString::fromStdString(marker.note), row, TextStyle::callout);
        note->setObjectName("markedMomentNote");
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(note);
    }
    const MomentPlayback playback = playbackOf(marker);
    // Explains the disabled play button; without a play callback there is no button and so no need
    // for the text.
    if (callbacks_.play && !playback.hasMedia) {
        auto* noMedia = fixedPanelText(noMediaText, row, TextStyle::caption, true);
        noMedia->setObjectName("markedMomentNoMedia");
        texts->addWidget(noMedia);
    }
    line->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    if (callbacks_.play) {
        auto* play = panelIconButton("play.circle", "Play Moment",
                                     QString::fromStdString("Play " + marker.timestamp() + " with context"), row);
        play->setObjectName("markedMomentPlay");
        play->setEnabled(playback.hasMedia);
        connect(play, &QToolButton::clicked, this, [this, playback] {
            if (callbacks_.play) {
                callbacks_.play(playback);
            }
        });
        buttons->addWidget(play);
    }
    if (callbacks_.linkMenu) {
        auto* link = panelIconButton("link", "Copy link", "Copy a link to this moment", row);
        link->setObjectName("markedMomentLink");
        auto* menu = new QMenu(link);
        const double offset = marker.offset;
        // The entries are brought up to date each time the menu is about to open, as the row can
        // stand for long while the host's answer changes.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, offset] {
            if (callbacks_.linkMenu) {
                syncMenu(*menu, callbacks_.linkMenu(offset));
            }
        });
        syncMenu(*menu, callbacks_.linkMenu(offset));
        link->setMenu(menu);
        link->setPopupMode(QToolButton::InstantPopup);
        link->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
        buttons->addWidget(link);
    }
    if (callbacks_.exportClip) {
        auto* clip = panelIconButton("scissors", "Export Clip", "Export a clip from 15 seconds before this moment to 45 "
                                                                "seconds after",
                                     row);
        clip->setObjectName("markedMomentClip");
        connect(clip, &QToolButton::clicked, this, [this, marker] {
            if (callbacks_.exportClip) {
                callbacks_.exportClip(marker);
            }
        });
        buttons->addWidget(clip);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, marker](const QPoint& at) {
            QMenu menu(row);
            QAction* item = menu.addAction(SymbolIcon::icon("scissors"), "Export Clip\u2026");
            if (menu.exec(row->mapToGlobal(at)) == item && callbacks_.exportClip) {
                callbacks_.exportClip(marker);
            }
        });
    }
    auto* edit = panelIconButton("pencil", "Edit Moment", "Edit title and note", row);
    edit->setObjectName("markedMomentEdit");
    // The same conditions as in beginEditing() and beginRemoving(), which check them again. Rows
    // are replaced when problem_ or deleting_ changes, so the buttons follow.
    edit->setEnabled(!problem_);
    connect(edit, &QToolButton::clicked, this, [this, marker] { beginEditing(marker); });
    buttons->addWidget(edit);
    auto* remove = panelIconButton("trash", "Remove Moment", "Remove moment", row);
    remove->setObjectName("markedMomentRemove");
    remove->setEnabled(!deleting_ && !problem_);
    connect(remove, &QToolButton::clicked, this, [this, marker] { beginRemoving(marker); });
    buttons->addWidget(remove);
    line->addLayout(buttons);
    line->setAlignment(buttons, Qt::AlignTop);
    return row;
}

} // namespace mirvak
