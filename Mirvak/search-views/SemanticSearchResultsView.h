#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/search-views/SemanticSearchViewRules.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mirvak {

class ArchiveEmptyStateView;
class LoadingSpinner;
class ProblemLabel;
class SemanticResultGroupView;
class SemanticSearchModel;

// The panel shown in place of the archive's meetings while a meaning
// query is active: a header counting the passages (with "Searching by
// meaning…" while a search runs), then the first body that applies
// (unavailable, no transcripts, the passages by meeting, no passages,
// nothing), then the model's problems.
//
// It runs the search: when shown, and whenever its key (the query as
// typed, the scope's meeting ids in order, the index generation) changes
// while shown, it stops its previous search and asks the model anew with a
// 300 ms debounce; hiding it stops its search. GUI thread only.
class SemanticSearchResultsView : public QWidget {
    Q_OBJECT

public:
    using Open = std::function<void(const SemanticSearchResult&)>;
    static constexpr std::chrono::milliseconds debounce{300};

    SemanticSearchResultsView(SemanticSearchModel& model, Open open, std::function<void()> useExact,
                              QWidget* parent = nullptr);
    ~SemanticSearchResultsView() override;

    // The archive's search text and the meetings to search within, in the
    // browser's order: the browser's own rows, shared, so that a redraw of
    // the browser costs no copy of the library; the rows are copied for the
    // model only when the search key changed.
    void setInputs(const std::string& query, const SharedArchiveEntries& scope);
    // The same for rows held by value (a view shown on its own).
    void setInputs(const std::string& query, std::vector<ArchiveEntry> scope);

    SemanticSearchViewRules::Body body() const { return body_; }
    QLabel* headerLabel() const { return header_; }
    QWidget* searchingIndicator() const { return searching_; }
    ArchiveEmptyStateView* emptyState() const { return emptyState_; }
    const std::vector<SemanticResultGroupView*>& groupViews() const { return groupViews_; }
    ProblemLabel* problems() const { return problems_; }
    // The key of the search now running or last run while shown.
    const std::optional<SemanticSearchViewRules::SearchKey>& runningKey() const { return runningKey_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    void tintSymbol();
    void restartIfNeeded();
    void stop();
    void rebuildGroups();

    SemanticSearchModel& model_;
    Open open_;
    std::function<void()> useExact_;
    std::string query_;
    SharedArchiveEntries scope_;
    std::optional<SemanticSearchViewRules::SearchKey> runningKey_;
    std::stop_source run_;
    SemanticSearchViewRules::Body body_ = SemanticSearchViewRules::Body::nothing;
    std::vector<SemanticResultGroup> shownGroups_;

    QLabel* symbol_ = nullptr;
    QLabel* header_ = nullptr;
    QWidget* searching_ = nullptr;
    QStackedWidget* bodies_ = nullptr;
    QWidget* nothing_ = nullptr;
    ArchiveEmptyStateView* emptyState_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    std::vector<SemanticResultGroupView*> groupViews_;
    ProblemLabel* problems_ = nullptr;
};

} // namespace mirvak
