#pragma once

#include "Mirvak/archive/ArchiveBrowserRules.h"
#include "Mirvak/archive/ArchivePresentation.h"
#include "Mirvak/archive/ArchiveTitleSearch.h"
#include "Mirvak/archive/ArchiveViewMode.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ArchiveEmptyStateView;
class ArchiveOrganizationSheets;
class ArchiveWorkspaceModel;
class ArchiveWorkspaceRegistry;
class CollectionsStore;
class ProblemLabel;
class RecorderStore;
class SavedNoteSearchResultsView;
class SemanticIndexStatusView;
class SemanticSearchModePicker;
class SemanticSearchResultsView;
class TranscriptMatchDelegate;

// The library page of the main window for "Browse Meetings" and for one
// collection: a header with the section's title, its count and the view
// mode picker, the search-mode and filters row and the organisation row,
// the workspace problem, the meaning index's status (in meaning mode) and
// the catalog problem, then the presentation of the current mode (or the
// meaning results, the collection's empty state, no results, no meetings)
// and the transcript and saved-note matches below.
//
// It derives everything from the recorder and its organisation model each
// time either changes (once per turn of the event loop), and changes them
// only through their operations. Opening a row asks the recorder for the
// review with the presentation's list as its sequence. GUI thread only.
class ArchiveBrowserView : public QWidget {
    Q_OBJECT

public:
    // The persisted view mode, read and written through its owner.
    struct ModeBinding {
        std::function<ArchiveViewMode()> get;
        std::function<void(ArchiveViewMode)> set;
    };

    ArchiveBrowserView(RecorderStore& store, ArchiveWorkspaceRegistry& workspaces, ModeBinding mode,
                       ArchivePresentations presentations = {}, QWidget* parent = nullptr);
    ~ArchiveBrowserView() override;

    ArchiveWorkspaceModel& workspace() const { return *workspace_; }
    const ArchiveBrowserLists& lists() const { return lists_; }
    ArchiveBrowserRules::Content content() const { return content_; }
    ArchivePresentation* presentation() const { return presentation_; }
    const ArchivePresentationBindings& bindings() const { return bindings_; }
    // Whether an organisation sheet (membership, tags, save search) is up,
    // for the search field's focus.
    bool organizationEditorPresented() const;
    ArchiveOrganizationSheets& organizationSheets() const { return *sheets_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* addMeetingsButton() const { return addMeetings_; }
    QAbstractButton* modeButton(ArchiveViewMode mode) const;
    QPushButton* filtersButton() const { return filters_; }
    QToolButton* favoritesButton() const { return favorites_; }
    QToolButton* reviewLaterButton() const { return reviewLater_; }
    QToolButton* tagChip() const { return tagChip_; }
    QPushButton* savedSearchesButton() const { return savedSearches_; }
    QLabel* truncationNote() const { return truncation_; }
    QWidget* problemRow() const { return problemRow_; }
    QPushButton* retryButton() const { return retry_; }
    QWidget* catalogCaption() const;
    ArchiveEmptyStateView* emptyState() const { return emptyState_; }
    QWidget* transcriptMatches() const { return matches_; }
    QListWidget* transcriptMatchList() const { return matchList_; }
    QWidget* membershipSheet() const { return membership_; }
    // The saved-note matches below the transcript matches.
    QWidget* savedNoteMatches() const { return savedNotes_; }
    SavedNoteSearchResultsView* savedNoteResults() const { return savedNoteResults_; }
    SemanticSearchModePicker* searchModePicker() const { return searchMode_; }
    SemanticIndexStatusView* indexStatus() const { return indexStatus_; }
    // Made the first time a meaning search is active.
    SemanticSearchResultsView* meaningResults() const { return meaningResults_; }

    // Opens the row with the list it belongs to (timeline, grid, table).
    void openEntryInSequence(const ArchiveEntry& entry, const SharedArchiveEntries& list);
    // Opens the row with the browser's own sequence (calendar).
    void openEntry(const ArchiveEntry& entry);
    // The collection's "Add Meetings" sheet.
    void showMembership();
    // Redraws from the recorder and the organisation model now.
    void refresh();

signals:
    void viewModeChosen(ArchiveViewMode mode);
    // An organisation sheet opened or closed.
    void organizationEditorChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showChosenLooks();
    void scheduleRefresh();
    void buildHeader(QVBoxLayout* column);
    void buildFilterRows(QVBoxLayout* column);
    void buildProblems(QVBoxLayout* column);
    void buildMatches(QVBoxLayout* column);
    void buildSavedNoteMatches(QVBoxLayout* column);
    void updateHeaderDirection();
    void updateContent();
    void updateMatches();
    void updateSavedNoteMatches();
    void chooseMode(ArchiveViewMode mode);
    void showFiltersPopover();
    void showSavedSearches();
    ArchivePresentationContext presentationContext() const;

    RecorderStore& store_;
    bool showingChosen_ = false;
    ModeBinding mode_;
    ArchivePresentations presentations_;
    ArchiveWorkspaceModel* workspace_ = nullptr;
    std::unique_ptr<CollectionsStore> collections_;
    ArchivePresentationBindings bindings_;
    ArchiveBrowserLists lists_;
    // The title search kept across updates, so that typing narrows it.
    ArchiveTitleSearch titles_;
    ArchiveBrowserRules::Content content_ = ArchiveBrowserRules::Content::presentation;

    QWidget* header_ = nullptr;
    QBoxLayout* headerLayout_ = nullptr;
    QWidget* titleBlock_ = nullptr;
    QWidget* controls_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* addMeetings_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    SemanticSearchModePicker* searchMode_ = nullptr;
    QPushButton* filters_ = nullptr;
    QToolButton* favorites_ = nullptr;
    QToolButton* reviewLater_ = nullptr;
    QToolButton* tagChip_ = nullptr;
    QProgressBar* saving_ = nullptr;
    QPushButton* savedSearches_ = nullptr;
    QLabel* truncation_ = nullptr;
    QWidget* problemRow_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QPushButton* retry_ = nullptr;
    ProblemLabel* catalogProblem_ = nullptr;
    QWidget* contentHost_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    ArchivePresentation* presentation_ = nullptr;
    ArchiveViewMode presentationMode_ = ArchiveViewMode::timeline;
    // The rows the presentation was last given.
    SharedArchiveEntries presented_;
    std::int64_t presentedRevision_ = -1;
    ArchiveEmptyStateView* emptyState_ = nullptr;
    SemanticIndexStatusView* indexStatus_ = nullptr;
    SemanticSearchResultsView* meaningResults_ = nullptr;
    QWidget* matches_ = nullptr;
    QLabel* matchesHeading_ = nullptr;
    QListWidget* matchList_ = nullptr;
    TranscriptMatchDelegate* matchRows_ = nullptr;
    std::vector<TranscriptSearchHit> shownMatches_;
    QWidget* savedNotes_ = nullptr;
    SavedNoteSearchResultsView* savedNoteResults_ = nullptr;
    QWidget* membership_ = nullptr;
    ArchiveOrganizationSheets* sheets_ = nullptr;
    bool refreshScheduled_ = false;
};

} // namespace mirvak
