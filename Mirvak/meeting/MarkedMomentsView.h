#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/meeting/MomentReviewAnchor.h"
#include "Mirvak/recorder/MomentReviewRequest.h"
#include "Mirvak/ui/MenuEntry.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/artifacts/MomentPlayback.h"
#include "MirvakCore/artifacts/MomentSuggestion.h"
#include "MirvakCore/platform/Uuid.h"

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QLabel;
class QMessageBox;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace mirvak {

class CatalogService;
class MomentEditorView;
class MomentReviewModel;
class ProblemLabel;
class ReviewSection;

// The "Marked moments" section of one meeting: its saved notes in stored
// order, each titled from nearby speech when the user gave no title, with
// play, link, clip, edit and remove. It also carries out a request to open
// one saved note: it selects the row, marks it "Found saved note" and asks
// the host to bring the row into view, or says why it cannot.
//
// The rows of a long list are made a few at a time, one batch per turn of
// the event loop, each new row taking the place of the old one at its
// position: opening a meeting with many notes never holds the GUI thread
// for the whole list. Asking for a row (`row`) makes the rest at once.
//
// Loads are keyed by the meeting, the host's revision and the review
// request: a new key cancels the running load and starts another. Loads
// started by the panel itself (Reload, after an edit or a removal) carry a
// generation, and only the newest load's results reach the screen, so a
// reload keeps the old rows on screen until it lands. Failures are inline
// texts, never alerts.
//
// Threading: GUI thread only; the reads and writes run on the catalog
// service's executor and come back through `continueOnGuiThread`.
class MarkedMomentsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* loadingText = "Loading moments\u2026";
    static constexpr const char* recordingEmptyText =
        "Click Mark moment or use your shortcut when something matters. Add a note here whenever you like.";
    static constexpr const char* reviewEmptyText =
        "No moments yet. Use Add note at playhead, or the bookmark on a transcript passage, to save one.";
    static constexpr const char* footnoteText =
        "Suggested titles are excerpts from nearby speech. They appear after transcription and can be edited.";
    static constexpr const char* suggestionProblemText =
        "Titles are unavailable because the transcript could not be read. Your markers and notes are saved.";
    static constexpr const char* noMediaText = "No saved media near this moment.";

    // What the host hands in; a change of meeting, revision or request
    // reloads, a change of `excludingID` only checks the request again.
    struct Inputs {
        explicit Inputs(ArchiveEntry meeting) : entry(std::move(meeting)) {}

        ArchiveEntry entry;
        std::int64_t revision = 0;
        // The note open in the host's own editor: left out of the list.
        std::optional<std::string> excludingID;
        // The microphone track to play when no suggestion names one.
        std::string microphone;
        std::optional<MomentReviewRequest> reviewRequest;

        bool operator==(const Inputs&) const = default;
    };

    struct Callbacks {
        std::function<void(bool)> editingChanged;
        std::function<void(const MomentReviewRequest&)> revealMoment;
        std::function<void()> momentsChanged;
        std::function<void(const std::vector<MomentMarker>&)> markersLoaded;
        // Absent: no clip export is offered.
        std::function<void(const MomentMarker&)> exportClip;
        // Absent (beside a running recording): no playback is offered and
        // missing media goes unmentioned.
        std::function<void(const MomentPlayback&)> play;
        // The link copies for a moment's offset; absent: no link menu.
        std::function<std::vector<MenuEntry>(double offset)> linkMenu;
    };

    // The catalog service's reads and writes unless a test scripts them.
    struct Loaders {
        std::function<std::future<std::vector<MomentMarker>>(const ArchiveEntry&)> moments;
        std::function<std::future<std::vector<TranscriptDocument>>(const ArchiveEntry&)> transcripts;
        std::function<std::future<void>(const MomentMarker& edited, const ArchiveEntry&,
                                        const std::optional<MomentMarker>& base)>
            update;
        std::function<std::future<void>(const std::string& id, const ArchiveEntry&)> remove;

        static Loaders of(CatalogService& service);
    };

    MarkedMomentsView(Inputs inputs, Loaders loaders, Callbacks callbacks, QWidget* parent = nullptr);
    ~MarkedMomentsView() override;

    const Inputs& inputs() const { return inputs_; }
    void setInputs(Inputs inputs);

    // Reads the moments, then the transcripts for the suggested titles;
    // `finished` is called when the load has ended, whatever its outcome.
    // A load whose generation is no longer the newest changes nothing.
    void load(std::function<void()> finished = {});

    const std::vector<MomentMarker>& markers() const { return markers_; }
    const std::map<std::string, MomentSuggestion>& suggestions() const { return suggestions_; }
    bool isLoading() const { return loading_; }
    bool isDeleting() const { return deleting_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& suggestionProblem() const { return suggestionProblem_; }
    MomentReviewModel& review() const { return *review_; }
    // The markers shown: all but the one open in the host's editor.
    std::vector<MomentMarker> visibleMarkers() const;

    // The row actions, as the row buttons call them.
    void beginEditing(const MomentMarker& marker);
    void beginRemoving(const MomentMarker& marker);
    // The confirmed removal of the moment the dialog was shown for.
    void removeConfirmed();

    // Pieces, for the host's scrolling, tests and the real-window checks.
    // A row asked for is there: the rows still to be made are made first.
    ReviewSection* section() const { return section_; }
    QWidget* row(const MomentReviewAnchor& anchor) const;
    QWidget* row(const std::string& markerID) const;
    // Rows of the last change still to be made on later turns.
    bool makesRows() const { return rowsShown_ && (nextRow_ < rowsShown_->markers.size() || !staleRows_.empty()); }
    // While held, a change of the rows waits to make them (a row asked for
    // is still made at once): a host whose screen has not drawn its first
    // frame yet keeps that frame's turn free of them. Released, the rows
    // still to make come over the next turns.
    void holdRows(bool held);
    bool holdsRows() const { return rowsHeld_; }
    MomentEditorView* editor() const;
    QMessageBox* removalDialog() const;
    QLabel* emptyLabel() const { return empty_; }
    QLabel* loadingLabel() const { return loadingLabel_; }
    QLabel* footnoteLabel() const { return footnote_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }
    ProblemLabel* reviewProblemLabel() const { return reviewProblemLabel_; }
    QPushButton* reloadButton() const { return reload_; }

signals:
    // Anything shown changed.
    void changed();

private:
    void startKeyedLoad();
    void runLoad(std::stop_token stop, std::function<void()> finished);
    void saveEdit(const MomentMarker& base, MomentMarker edited, std::function<void(std::optional<std::string>)> done);
    void setEditing(std::optional<MomentMarker> marker);
    void revealChanged();
    void refresh();
    void rebuildRows();
    // Makes the next rows, in place of the old ones at their positions,
    // until `budget` has passed (one row at least); the last batch removes
    // the old rows left over. `makesRows()` false: nothing to do.
    void makeRows(std::chrono::nanoseconds budget);
    void finishRows() const;
    // While rows are still to come: the rows' area holds the room they will
    // take once all are made.
    void reserveRowsRoom();
    QWidget* makeRow(const MomentMarker& marker, QWidget* parent);
    MomentPlayback playbackOf(const MomentMarker& marker) const;

    // What the rows show, to make them again only when it changed.
    struct RowsShown {
        std::vector<MomentMarker> markers;
        std::map<std::string, MomentSuggestion> suggestions;
        std::optional<std::string> selected;
        bool problem = false;
        bool deleting = false;
        std::vector<MomentPlayback> playbacks;
        bool operator==(const RowsShown&) const = default;
    };

    Inputs inputs_;
    Loaders loaders_;
    Callbacks callbacks_;

    std::vector<MomentMarker> markers_;
    std::map<std::string, MomentSuggestion> suggestions_;
    bool loading_ = true;
    std::optional<std::string> problem_;
    std::optional<std::string> suggestionProblem_;
    std::optional<MomentMarker> editing_;
    std::optional<MomentMarker> removing_;
    bool deleting_ = false;
    Uuid loadGeneration_ = Uuid::random();
    std::stop_source keyedLoad_;
    MomentReviewModel* review_ = nullptr;

    ReviewSection* section_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
    QPushButton* reload_ = nullptr;
    ProblemLabel* reviewProblemLabel_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* footnote_ = nullptr;
    std::map<std::string, QWidget*> rowByID_;
    std::optional<RowsShown> rowsShown_;
    // The rows being replaced, in their order, and the next marker of
    // `rowsShown_` to make a row for; a zero timer makes the next batch.
    std::vector<QWidget*> staleRows_;
    std::size_t nextRow_ = 0;
    QTimer* rowBatches_ = nullptr;
    bool rowsHeld_ = false;
    QPointer<MomentEditorView> editor_;
    QPointer<QMessageBox> removal_;
};

} // namespace mirvak
