#pragma once

#include "Mirvak/search/SavedNoteSearchHit.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mirvak {

class LoadingSpinner;
class ProblemLabel;
class SavedNoteSearchResultRow;

// The outcome of a saved-note search as a panel: "Saved notes (N)" with a
// spinner while a search runs, then either "No saved notes match." or a
// list at most 180 px high that scrolls inside the panel (the matches, then
// the problems met), and a note when the hits were cut at the limit.
//
// It keeps no state of its own: its host passes the results, whether a
// search runs and the action that opens a match, and it redraws from them.
// Rows are made as the list is scrolled towards them, so a long list costs
// only what is shown. GUI thread only.
class SavedNoteSearchResultsView : public QWidget {
    Q_OBJECT

public:
    using Open = std::function<void(const SavedNoteSearchHit&)>;

    explicit SavedNoteSearchResultsView(Open open, QWidget* parent = nullptr);

    // Shows these results; unchanged inputs change nothing.
    void setResults(const SavedNoteSearchResults& results, bool isSearching);
    const SavedNoteSearchResults& results() const { return results_; }
    bool isSearching() const { return isSearching_; }

    QLabel* headerLabel() const { return header_; }
    QWidget* spinnerGroup() const { return searching_; }
    QLabel* noMatchesLabel() const { return noMatches_; }
    QScrollArea* list() const { return scroll_; }
    ProblemLabel* problems() const { return problems_; }
    QLabel* footerLabel() const { return footer_; }
    // The rows made so far, in hit order.
    const std::vector<SavedNoteSearchResultRow*>& rows() const { return rows_; }
    // Makes every remaining row now (a test's or a key press's need).
    void makeAllRows();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void makeRows(std::size_t count);
    void makeRowsNearView();
    void fitList();

    Open open_;
    SavedNoteSearchResults results_;
    bool isSearching_ = false;
    bool shownOnce_ = false;

    QLabel* header_ = nullptr;
    QWidget* searching_ = nullptr;
    LoadingSpinner* spinner_ = nullptr;
    QLabel* noMatches_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    ProblemLabel* problems_ = nullptr;
    QLabel* footer_ = nullptr;
    std::vector<SavedNoteSearchResultRow*> rows_;
};

} // namespace mirvak
