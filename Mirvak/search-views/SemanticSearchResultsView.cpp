/*
 * Builds the results panel once in the constructor and then refreshes it from the model on each
 * changed signal. Two paths share the work: redraw() pulls header, body, groups and problems out
 * of the model, while restartIfNeeded() starts a search when the inputs no longer match
 * runningKey_. New inputs, a show event and model changes lead to restartIfNeeded(), so its
 * visibility and key checks are the single gate for searching. stop() closes the cycle by clearing
 * the key, which lets the same query run again at the next show.
 */
#include "Mirvak/search-views/SemanticSearchResultsView.h"

#include "Mirvak/search-views/SemanticResultGroupView.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHideEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirvak {

namespace {
// The length is passed along because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

// The model is held by reference and must outlive the view. The closing redraw() shows whatever
// the model already holds; no search starts before the panel is visible.
SemanticSearchResultsView::SemanticSearchResultsView(SemanticSearchModel& model, Open open,
                                                     std::function<void()> useExact, QWidget* parent)
    : QWidget(parent), model_(model), open_(std::move(open)), useExact_(std::move(useExact)) {
    setObjectName("semantic-search-results");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* headerRow = new QHBoxLayout();
    headerRow->setSpacing(8);
    symbol_ = new QLabel(this);
    const QFont headline = textFont(font(), TextStyle::headline);
    header_ = new QLabel(this);
    header_->setObjectName("semanticResultsHeader");
    header_->setFont(headline);
    header_->setAccessibleDescription("heading");
    // Must come after both labels exist and the headline font is set, since the symbol takes its
    // height from the header's font metrics.
    tintSymbol();
    headerRow->addWidget(symbol_);
    headerRow->addWidget(header_);
    headerRow->addStretch(1);
    headerRow->addSpacing(8);
    searching_ = new QWidget(this);
    searching_->setObjectName("semanticSearching");
    auto* searchingRow = new QHBoxLayout(searching_);
    searchingRow->setContentsMargins(0, 0, 0, 0);
    searchingRow->setSpacing(6);
    searchingRow->addWidget(new LoadingSpinner(12, searching_));
    auto* searchingText = new QLabel(qt(SemanticSearchViewRules::searchingText), searching_);
    searchingText->setFont(textFont(font(), TextStyle::caption));
    searchingText->setForegroundRole(QPalette::PlaceholderText);
    searchingRow->addWidget(searchingText);
    searching_->setAccessibleName(searchingText->text());
    headerRow->addWidget(searching_);
    column->addLayout(headerRow);

    bodies_ = new QStackedWidget(this);
    nothing_ = new QWidget(bodies_);
    emptyState_ = new ArchiveEmptyStateView(bodies_);
    emptyState_->setObjectName("semanticEmptyState");
    scroll_ = new QScrollArea(bodies_);
    scroll_->setObjectName("semanticPassages");
    scroll_->setAccessibleName("Passages by meaning");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_ = new QWidget(scroll_);
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 12, 0);
    listLayout_->setSpacing(18);
    // The stretch stays the last item of the list and pushes the groups to the top;
    // rebuildGroups() relies on it being there.
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    scroll_->viewport()->setAutoFillBackground(false);
    bodies_->addWidget(nothing_);
    bodies_->addWidget(emptyState_);
    bodies_->addWidget(scroll_);
    column->addWidget(bodies_, 1);

    problems_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problems_->setObjectName("semanticProblems");
    problems_->setTextFont(textFont(font(), TextStyle::caption));
    problems_->setSelectable(true);
    problems_->setWrapping(true);
    // Four caption lines plus 4 pixels, for example 64 pixels at a line spacing of 15, so that
    // many problems cannot crowd out the passages.
    problems_->setMaximumHeight(QFontMetrics(textFont(font(), TextStyle::caption)).lineSpacing() * 4 + 4);
    column->addWidget(problems_);

    // A change may also bring a new index generation, which makes the running key stale, so the
    // inputs are checked again after drawing.
    connect(&model_, &SemanticSearchModel::changed, this, [this] {
        redraw();
        restartIfNeeded();
    });
    redraw();
}

SemanticSearchResultsView::~SemanticSearchResultsView() { run_.request_stop(); }

// While the panel is hidden there is no running key, so the inputs are stored here and wait for
// showEvent().
void SemanticSearchResultsView::setInputs(const std::string& query, const SharedArchiveEntries& scope) {
    if (runningKey_ && runningKey_->matches(query, scope, model_.indexGeneration())) {
        return;
    }
    query_ = query;
    scope_ = scope;
    restartIfNeeded();
}

void SemanticSearchResultsView::setInputs(const std::string& query, std::vector<ArchiveEntry> scope) {
    setInputs(query, sharedArchiveEntries(std::move(scope)));
}

void SemanticSearchResultsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt already reports the widget as visible here, so inputs that arrived while it was hidden
    // are searched now.
    restartIfNeeded();
}

void SemanticSearchResultsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, for example when the window is minimised; the
    // search carries on through those.
    if (!event->spontaneous()) {
        stop();
    }
}

void SemanticSearchResultsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colour is baked into the pixmap, so it has to be rendered again when the palette
    // changes.
    if (event->type() == QEvent::PaletteChange) {
        tintSymbol();
    }
}

void SemanticSearchResultsView::tintSymbol() {
    symbol_->setPixmap(SymbolIcon::tinted("sparkle.magnifyingglass", header_->fontMetrics().height(),
                                          devicePixelRatioF(), palette().color(QPalette::WindowText)));
}

void SemanticSearchResultsView::restartIfNeeded() {
    if (!isVisible()) {
        return;
    }
    if (runningKey_ && runningKey_->matches(query_, scope_, model_.indexGeneration())) {
        return;
    }
    run_.request_stop();
    // A stop request cannot be withdrawn, so each search needs a fresh source; reusing the old one
    // would hand over a token that is already stopped.
    run_ = std::stop_source();
    // Stored before the search is started: should search() emit changed at once, the handler finds
    // a matching key and does not start another.
    runningKey_ = SemanticSearchViewRules::searchKey(query_, scope_, model_.indexGeneration());
    model_.search(query_, copiedArchiveEntries(scope_), debounce, run_.get_token());
}

void SemanticSearchResultsView::stop() {
    run_.request_stop();
    // Without this, showing the panel again with unchanged inputs would match the old key and
    // leave the stopped search unrepeated.
    runningKey_.reset();
}

void SemanticSearchResultsView::redraw() {
    using Rules = SemanticSearchViewRules;
    header_->setText(qt(Rules::headerText(model_.resultCount())));
    header_->setAccessibleName(header_->text());
    searching_->setVisible(model_.isSearching());
    body_ = Rules::body(model_.indexState(), !model_.groups().empty(), model_.searchedQuery().has_value(),
                        model_.isSearching());
    switch (body_) {
    case Rules::Body::unavailable:
    case Rules::Body::noTranscripts:
    case Rules::Body::noPassages: {
        const Rules::EmptyState state = Rules::emptyState(body_, model_.indexState());
        emptyState_->show(state.symbol, state.title, state.description,
                          state.offersExactSearch ? std::string(Rules::useExactTitle) : std::string(), {}, false,
                          [this] {
                              // Calling an empty std::function throws, so a view made without this
                              // callback ignores the button.
                              if (useExact_) {
                                  useExact_();
                              }
                          });
        bodies_->setCurrentWidget(emptyState_);
        break;
    }
    case Rules::Body::groups:
        // The other bodies leave the group views and shownGroups_ in place, so coming back to the
        // same groups rebuilds nothing.
        rebuildGroups();
        bodies_->setCurrentWidget(scroll_);
        break;
    case Rules::Body::nothing:
        bodies_->setCurrentWidget(nothing_);
        break;
    }
    QString problems;
    for (const std::string& problem : model_.problems()) {
        if (!problems.isEmpty()) {
            problems += '\n';
        }
        problems += QString::fromStdString(problem);
    }
    problems_->setText(problems);
    problems_->setVisible(!problems.isEmpty());
}

// Changed signals also arrive for progress or problems, so equal groups keep their widgets instead
// of being torn down and recreated.
void SemanticSearchResultsView::rebuildGroups() {
    if (model_.groups() == shownGroups_) {
        return;
    }
    shownGroups_ = model_.groups();
    for (SemanticResultGroupView* view : groupViews_) {
        // Deleting a widget also removes its item from the layout, which leaves just the stretch.
        delete view;
    }
    groupViews_.clear();
    for (const SemanticResultGroup& group : shownGroups_) {
        auto* view = new SemanticResultGroupView(group, SemanticSearchViewRules::startText(group.startedAt), open_, list_);
        // Inserts before the stretch: the first view goes to index 0 while the count is 1, the
        // second to index 1 while it is 2, which keeps the model's order.
        listLayout_->insertWidget(listLayout_->count() - 1, view);
        groupViews_.push_back(view);
    }
}

} // namespace mirvak
