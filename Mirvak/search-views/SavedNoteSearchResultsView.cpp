/*
 * Shows a copy of the search results and makes the row widgets in batches. setResults stores the
 * input, drops the rows if the hits differ and calls rebuild, which sets texts and visibility,
 * makes the first batch when there are no rows and sizes the list. Movements and range changes of
 * the scroll bar lead to makeRowsNearView, which appends further batches. The rows are a prefix of
 * the hits: rows_[i] shows results_.hits[i], and the click actions and the layout positions depend
 * on that.
 */
#include "Mirvak/search-views/SavedNoteSearchResultsView.h"

#include "Mirvak/search-views/SavedNoteSearchResultRow.h"
#include "Mirvak/search-views/SavedNoteSearchResultsRules.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

using Rules = SavedNoteSearchResultsRules;

// The size is passed along because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Rows made at a time: more than a 180 px list shows.
constexpr std::size_t rowBatch = 12;

} // namespace

// The fixed children are built once here; later updates change only their texts, their visibility
// and the list's height. Only the rows come and go.
SavedNoteSearchResultsView::SavedNoteSearchResultsView(Open open, QWidget* parent)
    : QWidget(parent), open_(std::move(open)) {
    setObjectName(qt(Rules::identifier));
    setAccessibleName("Saved notes");
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(20, 20, 20, 20);
    panel->setSpacing(10);

    auto* headerRow = new QHBoxLayout();
    headerRow->setSpacing(0);
    auto* symbol = new QLabel(this);
    header_ = new QLabel(this);
    header_->setObjectName("savedNotesHeader");
    header_->setFont(textFont(font(), TextStyle::headline));
    header_->setAccessibleDescription("heading");
    const int side = QFontMetrics(header_->font()).height();
    SymbolIcon::show(symbol, SymbolIcon::icon("note.text"), side);
    headerRow->addWidget(symbol);
    headerRow->addSpacing(6);
    headerRow->addWidget(header_);
    headerRow->addSpacing(8);
    headerRow->addStretch(1);
    searching_ = new QWidget(this);
    auto* busy = new QHBoxLayout(searching_);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(6);
    spinner_ = new LoadingSpinner(12, searching_);
    auto* busyText = new QLabel(qt(Rules::searching), searching_);
    busyText->setFont(textFont(font(), TextStyle::caption));
    busy->addWidget(spinner_);
    busy->addWidget(busyText);
    headerRow->addWidget(searching_);
    panel->addLayout(headerRow);

    noMatches_ = new QLabel(qt(Rules::noMatches), this);
    noMatches_->setObjectName("savedNotesNoMatches");
    noMatches_->setFont(textFont(font(), TextStyle::callout));
    noMatches_->setForegroundRole(QPalette::PlaceholderText);
    panel->addWidget(noMatches_);

    scroll_ = ScrollPane().named("savedNoteMatches").make(this);
    scroll_->setAccessibleName(qt(Rules::listName));
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget(scroll_);
    column_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(column_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(12);
    problems_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", column_);
    problems_->setObjectName("savedNoteProblems");
    problems_->setSelectable(true);
    problems_->setWrapping(true);
    problems_->setTextFont(textFont(font(), TextStyle::caption));
    // The problems label is added first, at layout index 0, and each row inserted at its hit index
    // pushes it further down.
    rowsLayout_->addWidget(problems_);
    // Rows keep the heights their texts need; a taller view leaves the
    // rest empty below them.
    rowsLayout_->addStretch(1);
    // The scroll area takes ownership of the column, which must already have its layout at this
    // point to be sized properly.
    scroll_->setWidget(column_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsNearView(); });
    // New rows change the range, so the check runs again after a batch and adds another if the end
    // is still near.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { makeRowsNearView(); });
    panel->addWidget(scroll_);

    footer_ = new QLabel(this);
    footer_->setObjectName("savedNotesFooter");
    footer_->setFont(textFont(font(), TextStyle::caption));
    footer_->setForegroundRole(QPalette::PlaceholderText);
    footer_->setWordWrap(true);
    panel->addWidget(footer_);

    // Draws the default results until the host passes its own. This also sets shownOnce_, so a
    // first setResults with equal input returns early.
    rebuild();
}

void SavedNoteSearchResultsView::setResults(const SavedNoteSearchResults& results, bool isSearching) {
    if (shownOnce_ && results == results_ && isSearching == isSearching_) {
        return;
    }
    // Compared before results_ is overwritten below, since afterwards the two would always be
    // equal.
    const bool sameHits = shownOnce_ && results.hits == results_.hits;
    results_ = results;
    isSearching_ = isSearching;
    if (sameHits) {
        // Only the flag or the problems changed: the rows (and where the
        // list was scrolled to) stay.
        const int kept = scroll_->verticalScrollBar()->value();
        rebuild();
        scroll_->verticalScrollBar()->setValue(kept);
        return;
    }
    // Deleting a row also removes it from the layout, so the problems label is back at index 0 and
    // new rows can again be inserted by hit index.
    for (SavedNoteSearchResultRow* row : rows_) {
        delete row;
    }
    // An empty vector is what tells rebuild to make the first batch for the new hits.
    rows_.clear();
    rebuild();
    scroll_->verticalScrollBar()->setValue(0);
}

// Brings all the children in line with results_ and isSearching_. Existing rows are left alone, so
// the caller must have cleared them if the hits changed.
void SavedNoteSearchResultsView::rebuild() {
    shownOnce_ = true;
    header_->setText(qt(Rules::header(results_.hits.size())));
    header_->setAccessibleName(header_->text());
    searching_->setVisible(isSearching_);
    const Rules::Body body = Rules::body(results_, isSearching_);
    noMatches_->setVisible(body == Rules::Body::noMatches);
    scroll_->setVisible(body == Rules::Body::list);
    const auto problems = Rules::problemText(results_);
    problems_->setVisible(problems.has_value());
    // Without problems the text is emptied as well as hidden, so no old message stays in the
    // label.
    problems_->setText(qt(problems.value_or("")));
    const auto footer = Rules::footer(results_);
    footer_->setVisible(footer.has_value());
    footer_->setText(qt(footer.value_or("")));
    if (rows_.empty()) {
        makeRows(rowBatch);
    }
    // Comes last because the height depends on which rows exist and whether the problems are
    // visible.
    fitList();
}

// Appends up to count rows after those already made. With 30 hits and batches of 12, the calls
// make rows 0 to 11, 12 to 23 and then 24 to 29, as the end is limited to the number of hits.
void SavedNoteSearchResultsView::makeRows(std::size_t count) {
    const std::size_t end = std::min(results_.hits.size(), rows_.size() + count);
    for (std::size_t index = rows_.size(); index < end; ++index) {
        const SavedNoteSearchHit& hit = results_.hits[index];
        // The action looks the hit up by index when the row is activated. That finds the hit the
        // row shows, because setResults deletes the rows whenever the hits change.
        auto* row = new SavedNoteSearchResultRow(
            hit, [this, index] {
                if (index < results_.hits.size() && open_) {
                    open_(results_.hits[index]);
                }
            },
            column_);
        // Rows go before the problems, which close the list.
        rowsLayout_->insertWidget(static_cast<int>(index), row);
        // A child added to a shown column would only be shown a turn later,
        // and until then the list would measure it as absent.
        row->show();
        rows_.push_back(row);
    }
}

void SavedNoteSearchResultsView::makeAllRows() {
    // Asks for more than remain if some rows exist; makeRows stops at the last hit.
    makeRows(results_.hits.size());
    fitList();
}

void SavedNoteSearchResultsView::makeRowsNearView() {
    if (rows_.size() >= results_.hits.size()) {
        return;
    }
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // Within a list height of the end of what was made: make the next
    // batch before the user reaches it.
    if (bar->maximum() - bar->value() <= Rules::listHeightCap) {
        // With a maximum of 600, a value of 400 leaves 200 px and makes nothing, while 420 leaves
        // 180 and gets here.
        makeRows(rowBatch);
        fitList();
    }
}

void SavedNoteSearchResultsView::fitList() {
    // The list is as high as its content, up to the cap; beyond it scrolls.
    const int width = std::max(1, scroll_->viewport()->width());
    // Wrapped texts need more height when narrow, so the height is asked for at the actual width
    // if the layout supports it.
    const int content = rowsLayout_->hasHeightForWidth() ? rowsLayout_->totalHeightForWidth(width)
                                                         : rowsLayout_->totalSizeHint().height();
    const int height = std::min(Rules::listHeightCap, content);
    // Setting the height only when it differs avoids needless layout passes, as this runs on every
    // resize and every batch.
    if (scroll_->height() != height || scroll_->minimumHeight() != height) {
        scroll_->setFixedHeight(height);
    }
}

void SavedNoteSearchResultsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can wrap the texts differently and so change the height of the content.
    fitList();
}

} // namespace mirvak
