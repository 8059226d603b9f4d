/*
 * Builds the Questions page: a filterable, searchable list beside a detail pane for the selected
 * question. `build` starts a worker thread that prepares the snapshot and lays out the widgets,
 * and `recompute` then derives `visible_` from the filter, "Asked by me", the search and the
 * resolved set. The list model, the copy button and the selection read `visible_`, whose raw
 * pointers lead into `snapshot_`, so a new snapshot has to go through `build` before the list is
 * used again. The selection is kept as an id and looked up in the current snapshot when needed,
 * which lets it outlive both a filter change and a new snapshot. Until the worker is done, lists
 * without a search and their group badges come straight from the snapshot.
 */
#include "Mirvak/explore-views/ExploreQuestionsView.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreContextView.h"
#include "Mirvak/explore-views/ExploreCopy.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreListRow.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentMenu.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreMomentRows.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace mirvak {

namespace {

// The model answers this role with the question's id, through which the selection and the context
// menu name a row.
constexpr int idRole = Qt::UserRole + 1;
// Used both for the height in `sizeHint` and for the lines in `Model::row`; the two must agree, or
// the text no longer matches the row's height.
constexpr int textLines = 2;

QColor orange(const Theme& theme) {
    return roleColor(theme, ColorRole::concern);
}
QColor green(const Theme& theme) {
    return Theme::toQColor(theme.named(Theme::Named::green));
}
QColor purple(const Theme& theme) {
    return Theme::toQColor(theme.named(Theme::Named::purple));
}
QColor secondary(const Theme& theme) {
    return roleColor(theme, ColorRole::secondaryText);
}

// Every row the same height: the list lays out only what is on screen.
class RowDelegate : public QStyledItemDelegate {
public:
    using Make = std::function<ExploreListRow(const QModelIndex&)>;

    RowDelegate(Make make, QObject* parent) : QStyledItemDelegate(parent), make_(std::move(make)) {}

    // The row is made anew for each paint, so a changed theme or resolved set shows after a plain
    // repaint, with no cache to clear.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        make_(index).paint(*painter, option.rect, option.font, option.palette,
                           option.state.testFlag(QStyle::State_Selected));
    }
    // Depends on the font and `textLines` but not on the index: the list is set to uniform item
    // sizes and applies one row's size to all of them.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), ExploreListRow::height(option.font, textLines)};
    }

private:
    Make make_;
};

// Plain text, so that markup characters in `text` show as they are typed.
QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, TextStyle::caption);
    setTextColor(label, ColorRole::secondaryText);
    return label;
}

} // namespace

// Keeps no rows of its own: row n is `view_.visible_[n]`. Whoever changes `visible_` must call
// `reset` before control returns to the event loop, or the list works with a stale row count.
class ExploreQuestionsView::Model : public QAbstractListModel {
public:
    explicit Model(ExploreQuestionsView& view) : QAbstractListModel(&view), view_(view) {}

    // Runs once `visible_` already holds the new rows. The reset makes the list drop its current
    // index and selection, which is why `recompute` restores the selection afterwards.
    void reset() {
        beginResetModel();
        endResetModel();
    }

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(view_.visible_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const ExploreQuestion& question = *view_.visible_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(question.moment->text);
        // The id is a hash worked out on request, so it has a role of its own instead of being
        // made for each row shown.
        case idRole:
            return QString::fromStdString(question.id());
        default:
            return {};
        }
    }

    // Makes what the delegate paints. Unlike `data` it does not check the index, which must be a
    // valid row of the current `visible_`.
    ExploreListRow row(const QModelIndex& index) const {
        const ExploreQuestion& question = *view_.visible_[static_cast<std::size_t>(index.row())];
        const bool resolved = view_.userState().resolvedQuestions.count(question.id()) > 0;
        ExploreListRow row;
        row.text = QString::fromStdString(question.moment->text);
        row.lines = textLines;
        // Resolved goes before answered: a question that is both gets the green check mark, not
        // the reply arrow.
        if (resolved) {
            row.symbol = "checkmark.circle.fill";
            row.symbolColor = green(view_.theme_);
        } else if (question.isAnswered()) {
            row.symbol = "arrowshape.turn.up.left.fill";
            row.symbolColor = secondary(view_.theme_);
        } else {
            row.symbol = "circle";
            row.symbolColor = orange(view_.theme_);
        }
        row.name = QString::fromStdString(ExploreQuestionsRules::speakerOrSummary(question));
        row.title = QString::fromStdString(question.moment->meetingTitle);
        row.day = QString::fromStdString(day(question.moment->meetingStartedAt));
        // `groupOf` gives nothing for a group of fewer than two, so the smallest badge reads "2×".
        if (const auto* group = view_.groupOf(question)) {
            row.trailingBadge = ExploreListRow::Badge{QString::number(group->size()) + "×", purple(view_.theme_)};
        }
        return row;
    }

private:
    // The formatter is made at the first row painted and reused, since a day is formatted for each
    // painted row. It keeps the time zone that was current at that moment.
    std::string day(Date date) const {
        if (!formatter_) {
            formatter_ = std::make_unique<SkeletonDateFormatter>(std::string(), ZonedCalendar::currentZoneID());
        }
        return formatter_->format("dMMM", date);
    }

    ExploreQuestionsView& view_;
    mutable std::unique_ptr<SkeletonDateFormatter> formatter_;
};

ExploreQuestionsView::ExploreQuestionsView(const Theme& theme, RecorderStore& store,
                                           std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)),
      filter_(ExploreQuestionsRules::filter(store.defaults())),
      onlyMine_(ExploreQuestionsRules::onlyMine(store.defaults())) {
    setObjectName("exploreQuestionsView");
    // From here on `snapshot_` is never null, here or in `setSnapshot`; the rest of the class
    // dereferences it unchecked.
    if (!snapshot_) {
        snapshot_ = std::make_shared<const ExploreSnapshot>();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

ExploreQuestionsView::~ExploreQuestionsView() = default;

// Read from the store at each use instead of being copied into the page, so that an undo made
// elsewhere in the window is seen at the next `recompute`.
const ExploreUserState& ExploreQuestionsView::userState() const {
    return store_.explore().user().state();
}

// Takes over the worker's result on the GUI thread. With `onlyIfReady` it polls with a zero
// timeout and never waits; without it, it blocks until the worker has finished. `get` empties the
// future, so later calls return at the first test, and it rethrows here what the worker caught.
void ExploreQuestionsView::finishPreparing(bool onlyIfReady) {
    if (!preparing_.valid() ||
        (onlyIfReady && preparing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
        return;
    }
    prepared_ = preparing_.get();
    isPrepared_ = true;
    // The prepared table answers for every question from now on, so the lookups remembered so far
    // are no longer needed.
    shownGroups_.clear();
}

// Finds the group from the prepared table once there is one, and until then from `shownGroups_`,
// filling a missing entry by a walk over the groups. It is called while rows are painted, so it
// never waits for the worker.
const ExploreQuestionsRules::Group* ExploreQuestionsView::groupOf(const ExploreQuestion& question) {
    finishPreparing(true);
    if (isPrepared_) {
        return ExploreQuestionsRules::group(*snapshot_, prepared_, question);
    }
    const ExploreQuestionsRules::GroupKey key{question.moment.get(), question.origin};
    if (shownGroups_.find(key) == shownGroups_.end()) {
        const auto found = ExploreQuestionsRules::groupIndex(*snapshot_, {&question});
        // A question without a group is remembered too, as the index one past the last group: with
        // 4 groups it stores 4, which `group` reads as none. Otherwise each repaint would walk the
        // groups again for it.
        shownGroups_.emplace(key, found.empty() ? snapshot_->recurringQuestions.size() : found.begin()->second);
    }
    return ExploreQuestionsRules::group(*snapshot_, shownGroups_, question);
}

// Starts the page over for the current `snapshot_`: stops the old worker, drops all that points
// into the old snapshot, starts a new worker, and then either keeps the widgets or makes them
// again.
void ExploreQuestionsView::build() {
    // A thread still folding the previous snapshot is stopped first.
    preparer_ = std::jthread();
    // The old future is dropped unread, after the old thread has been joined by the assignment
    // above. A stopped worker leaves its promise unfilled, and calling `get` on that would throw.
    preparing_ = {};
    prepared_ = {};
    isPrepared_ = false;
    // The keys are moment addresses, which a new snapshot may use again for other moments, so no
    // entry may be carried over.
    shownGroups_.clear();
    if (!snapshot_->questions.empty()) {
        // The future is taken before the promise moves into the thread. The thread also holds its
        // own share of the snapshot, so the questions it reads stay alive even when the page has
        // moved on to another.
        std::promise<ExploreQuestionsRules::Prepared> promise;
        preparing_ = promise.get_future();
        // Hundreds of thousands of items and a table of every grouped
        // question: none of it is made on the GUI thread.
        preparer_ = std::jthread([snapshot = snapshot_, promise = std::move(promise)](std::stop_token stop) mutable {
            // An exception leaving the thread function would end the program, so it travels
            // through the promise and comes out in `finishPreparing`.
            try {
                ExploreQuestionsRules::Prepared prepared = ExploreQuestionsRules::arrange(*snapshot);
                // `fold` returns false when stopped. Nothing is delivered then, so part-folded
                // items never reach a search.
                if (ExploreQuestionsRules::fold(prepared.questions, stop) &&
                    ExploreQuestionsRules::fold(prepared.groupHeads, stop)) {
                    promise.set_value(std::move(prepared));
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        });
    }
    const bool wholePageEmpty = snapshot_->questions.empty();
    // The widgets stay when the page is already of the right kind: going from 7 questions to 9
    // keeps the list and its controls, while going from 7 to 0 swaps them for the empty page. The
    // second test is for the first build, when neither widget exists yet and the first test alone
    // would hold.
    if (wholePageEmpty == (empty_ != nullptr) && (empty_ || split_)) {
        recompute();
        return;
    }
    delete empty_;
    delete split_;
    // These pointers also tell the other methods what the page shows: `recompute` does nothing
    // without `split_`, `setTheme` stops without `list_`, and `setSearch` then updates no field.
    empty_ = nullptr;
    split_ = nullptr;
    column_ = nullptr;
    list_ = nullptr;
    model_ = nullptr;
    detail_ = nullptr;
    resolve_ = nullptr;
    if (wholePageEmpty) {
        // `recompute` does not run for an empty page, so the pointers into the previous snapshot
        // are dropped here.
        visible_.clear();
        empty_ = new ExploreEmptyState("No Questions Yet", "questionmark.bubble",
                                       "Questions appear from transcripts and summaries once meetings are processed.",
                                       this);
        layout()->addWidget(empty_);
        return;
    }

    auto* accessory = new QWidget;
    auto* block = new QVBoxLayout(accessory);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    auto* picker = new QWidget(accessory);
    picker->setAccessibleName("Show");
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    filters_ = new QButtonGroup(picker);
    filters_->setExclusive(true);
    int number = 0;
    for (Filter each : ExploreQuestionsRules::filters) {
        auto* button = new QToolButton(picker);
        // The label is a `string_view`, which promises no closing zero, so its length is passed
        // along.
        button->setText(QString::fromUtf8(ExploreQuestionsRules::label(each).data(),
                                          static_cast<int>(ExploreQuestionsRules::label(each).size())));
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setChecked(each == filter_);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // A button's id is its position in `filters`, which is how the click handler below gets
        // from id 2 back to `Filter::resolved`. `setFilter` relies on the same numbering.
        filters_->addButton(button, number++);
        segments->addWidget(button);
    }
    segments->addStretch(1);
    connect(filters_, &QButtonGroup::idClicked, this,
            [this](int id) { setFilter(ExploreQuestionsRules::filters[static_cast<std::size_t>(id)]); });
    block->addWidget(picker);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    mine_ = new QCheckBox("Asked by me", accessory);
    // Set before the signal is connected, so that building the page does not write the setting
    // back.
    mine_->setChecked(onlyMine_);
    connect(mine_, &QCheckBox::toggled, this, [this](bool on) { setOnlyMine(on); });
    controls->addWidget(mine_);
    controls->addStretch(1);
    copy_ = new QPushButton(SymbolIcon::icon("doc.on.doc"), "Copy List", accessory);
    copy_->setToolTip("Copy these questions as a Markdown checklist");
    setTextStyle(copy_, TextStyle::callout);
    connect(copy_, &QPushButton::clicked, this, [this] { copyList(); });
    controls->addWidget(copy_);
    block->addLayout(controls);
    counts_ = captionLabel(QString(), accessory);
    counts_->setObjectName("exploreQuestionsCounts");
    block->addWidget(counts_);

    listStack_ = new QStackedWidget;
    list_ = new QListView(listStack_);
    list_->setObjectName("exploreQuestionsList");
    list_->setFrameShape(QFrame::NoFrame);
    // Lets the list measure one row instead of all; it holds because the delegate's height does
    // not depend on the row.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAccessibleName("Questions");
    model_ = new Model(*this);
    list_->setModel(model_);
    list_->setItemDelegate(new RowDelegate([this](const QModelIndex& index) { return model_->row(index); }, list_));
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // `selecting_` marks changes made by `showSelectionInList`, which must not come
                // back as the user's choice. An invalid current index is ignored as well, so a
                // list that empties does not clear the selection.
                if (!selecting_ && current.isValid()) {
                    select(current.data(idRole).toString().toStdString());
                }
            });
    connect(list_, &QListView::activated, this, [this](const QModelIndex&) { openSelected(); });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = list_->indexAt(point);
        if (!index.isValid()) {
            return;
        }
        // Null when the id is no longer in the snapshot. `exec` returns after the menu has closed,
        // and the menu is destroyed at the end of this block.
        if (auto menu = menuFor(index.data(idRole).toString().toStdString())) {
            menu->exec(list_->viewport()->mapToGlobal(point));
        }
    });
    listStack_->addWidget(list_);
    listPlaceholder_ = new ExploreEmptyState("No Open Questions", "questionmark.bubble", {}, listStack_);
    listStack_->addWidget(listPlaceholder_);

    column_ = new ExploreListColumn(
        "Search questions", [this](const std::string& text) { setSearch(text); }, accessory, listStack_);
    // The search text belongs to the page and not to the field, so a list that is built again
    // shows and applies the earlier search.
    column_->searchField()->update(search_, "Search questions");
    detailHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(detailHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    split_ = new ExploreSplit(column_, detailHolder_, this);
    layout()->addWidget(split_);
    recompute();
}

// Null counts as an empty snapshot. The selected id is kept: if the new snapshot has that
// question, it is shown again, and if not, the detail falls back to its placeholder.
void ExploreQuestionsView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<const ExploreSnapshot>();
    build();
}

void ExploreQuestionsView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    if (!list_) {
        return;
    }
    // The rows take the theme's tints as they are painted; the detail
    // keeps those it was made with and is made again.
    list_->viewport()->update();
    rebuildDetail();
}

// A member function rather than a lambda at the connection, because Qt's unique connections work
// only with member functions.
void ExploreQuestionsView::refresh() {
    recompute();
}

// Derives the list again from the settings, the search and the resolved set. With `everything`
// false the counts and the detail stay as they are: neither depends on the filter, "Asked by me"
// or the search, and making the detail again at each keystroke would be wasted work.
void ExploreQuestionsView::recompute(bool everything) {
    if (!split_) {
        return;
    }
    // Only a search needs the prepared items.
    finishPreparing(text::trimmed(search_).empty());
    const ExploreUserState& state = userState();
    if (isPrepared_) {
        visible_ = ExploreQuestionsRules::visible(prepared_, filter_, onlyMine_, search_, state.resolvedQuestions);
    } else {
        // This overload takes no search and needs none: a search that is not blank has waited for
        // the prepared items above.
        visible_ = ExploreQuestionsRules::visible(*snapshot_, filter_, onlyMine_, state.resolvedQuestions);
        // The rows' groups in one walk, rather than one walk each as they
        // are painted.
        std::vector<const ExploreQuestion*> unknown;
        // Questions already looked up are left out, so switching back to an earlier filter needs
        // no new search for their groups.
        for (const ExploreQuestion* question : visible_) {
            if (shownGroups_.find({question->moment.get(), question->origin}) == shownGroups_.end()) {
                unknown.push_back(question);
            }
        }
        const auto found = ExploreQuestionsRules::groupIndex(*snapshot_, unknown);
        for (const ExploreQuestion* question : unknown) {
            const ExploreQuestionsRules::GroupKey key{question->moment.get(), question->origin};
            const auto group = found.find(key);
            // Those found in no group get the index past the end, the same mark that `groupOf`
            // stores.
            shownGroups_.emplace(key, group == found.end() ? snapshot_->recurringQuestions.size() : group->second);
        }
    }
    model_->reset();
    showSelectionInList();
    const bool none = visible_.empty();
    listPlaceholder_->title()->setText(filter_ == Filter::open ? "No Open Questions" : "No Questions");
    // The cast gives both branches one type, which the conditional expression needs.
    listStack_->setCurrentWidget(none ? static_cast<QWidget*>(listPlaceholder_) : list_);
    copy_->setEnabled(!none);
    if (everything) {
        counts_->setText(QString::fromStdString(
            isPrepared_ ? ExploreQuestionsRules::countsLine(prepared_, snapshot_->recurringQuestions.size(),
                                                            state.resolvedQuestions)
                        : ExploreQuestionsRules::countsLine(*snapshot_, state.resolvedQuestions)));
        rebuildDetail();
    }
}

// Highlights the row of `selection_`, or none when the filter or search hides it. `selection_`
// itself stays, so the highlight returns once the question is listed again, and the detail goes on
// showing it meanwhile.
void ExploreQuestionsView::showSelectionInList() {
    selecting_ = true;
    list_->selectionModel()->clear();
    if (selection_) {
        for (std::size_t row = 0; row < visible_.size(); ++row) {
            // `hasID` compares the meeting and offset first, so up to `rowLimit` rows are passed
            // without hashing each text.
            if (ExploreQuestionsRules::hasID(*visible_[row], *selection_)) {
                const QModelIndex index = model_->index(static_cast<int>(row));
                list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                break;
            }
        }
    }
    selecting_ = false;
}

void ExploreQuestionsView::setSearch(const std::string& text) {
    if (text == search_) {
        return;
    }
    search_ = text;
    if (column_) {
        column_->searchField()->update(search_, "Search questions");
    }
    recompute(false);
}

// Writes the setting even when the filter is unchanged, which replaces a stored text that was no
// raw value.
void ExploreQuestionsView::setFilter(Filter filter) {
    store_.defaults().setString(ExploreQuestionsRules::filterKey, ExploreQuestionsRules::rawValue(filter));
    filter_ = filter;
    if (filters_) {
        for (std::size_t index = 0; index < std::size(ExploreQuestionsRules::filters); ++index) {
            if (ExploreQuestionsRules::filters[index] == filter) {
                // For calls that do not come from a click. `idClicked` is not emitted by
                // `setChecked`, so this does not lead back here.
                filters_->button(static_cast<int>(index))->setChecked(true);
            }
        }
    }
    recompute(false);
}

void ExploreQuestionsView::setOnlyMine(bool onlyMine) {
    store_.defaults().setBoolean(ExploreQuestionsRules::mineKey, onlyMine);
    onlyMine_ = onlyMine;
    // `setChecked` emits `toggled`, which calls this method once more; that inner call finds the
    // box already right and goes no deeper. Without the comparison the reason for stopping would
    // rest on Qt alone.
    if (mine_ && mine_->isChecked() != onlyMine) {
        mine_->setChecked(onlyMine);
    }
    recompute(false);
}

// An empty `id` clears the selection. An id that is not listed is accepted: no row is highlighted,
// and the detail shows the question if the snapshot has it.
void ExploreQuestionsView::select(const std::optional<std::string>& id) {
    if (id == selection_) {
        return;
    }
    selection_ = id;
    if (split_) {
        showSelectionInList();
        rebuildDetail();
    }
}

// Copies what the list shows, in its order and under its search, up to `copyLimit`: of 500 listed
// questions the first 100 are copied.
void ExploreQuestionsView::copyList() {
    if (!visible_.empty()) {
        exploreCopyText(ExploreQuestionsRules::copyList(visible_));
    }
}

// Looks among the direct children of the window, so a stack that belongs to some inner widget is
// not taken for the window's own. Null when the window has none.
QUndoStack* ExploreQuestionsView::undoStack() const {
    QWidget* top = window();
    return top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// May be called any number of times, as the connection is unique. It runs at each show and before
// each toggle, so a stack added to the window after the page was shown is still picked up.
void ExploreQuestionsView::watchUndoStack() {
    if (QUndoStack* stack = undoStack()) {
        // Undo and redo of the window restore the user state behind the
        // page's back; the list and the detail follow once the step is
        // over. Queued, so that a stack cleared while its window closes
        // never reaches a page half taken down.
        connect(stack, &QUndoStack::indexChanged, this, &ExploreQuestionsView::refresh,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

void ExploreQuestionsView::toggleResolved(const ExploreQuestion& question) {
    watchUndoStack();
    QUndoStack* stack = undoStack();
    // Lives until the end of this call, which covers the rule's use of it. In a window without a
    // stack the change is still made and saved, but leaves no undo step.
    std::optional<ExploreUndoStack> undo;
    if (stack) {
        undo.emplace(stack);
    }
    ExploreQuestionsRules::toggleResolved(store_.explore().user(), undo ? &*undo : nullptr, question);
    // Runs in full, since resolving changes the counts, the row's symbol, the detail's button and,
    // under some filters, whether the question is listed at all.
    recompute();
}

void ExploreQuestionsView::openSelected() {
    if (!selection_) {
        return;
    }
    // Nothing opens when the selected id is no longer in the snapshot.
    if (const ExploreQuestion* question = ExploreQuestionsRules::find(*snapshot_, *selection_)) {
        ExploreMomentActions::open(store_, *question->moment);
    }
}

std::unique_ptr<QMenu> ExploreQuestionsView::menuFor(const std::string& id) {
    const ExploreQuestion* found = ExploreQuestionsRules::find(*snapshot_, id);
    if (!found) {
        return nullptr;
    }
    const ExploreQuestion question = *found;
    auto menu = std::make_unique<ExploreMomentMenu>(store_, *question.moment, this);
    const bool resolved = userState().resolvedQuestions.count(id) > 0;
    // Both insertions go before the same action, giving toggle, separator, then the moment's own
    // actions. With a null `first` Qt appends instead, in the same order.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    auto* toggle = new QAction(SymbolIcon::icon(ExploreQuestionsRules::toggleSymbol(resolved)),
                               QString::fromStdString(ExploreQuestionsRules::toggleTitle(resolved)), menu.get());
    // Holds the id and not a pointer: the snapshot may be replaced while the menu is open, and the
    // question is then looked up in the new one or left alone.
    connect(toggle, &QAction::triggered, this, [this, id] {
        if (const ExploreQuestion* current = ExploreQuestionsRules::find(*snapshot_, id)) {
            toggleResolved(*current);
        }
    });
    menu->insertAction(first, toggle);
    menu->insertSeparator(first);
    return menu;
}

// Makes the right pane again from the selection, the user state and the theme. Without a question,
// either because none is selected or because its id is gone, it makes the pane with its
// placeholder.
void ExploreQuestionsView::rebuildDetail() {
    if (!detailHolder_) {
        return;
    }
    // The old pane may hold the button being clicked: it goes once the
    // click is over.
    if (detail_) {
        // `deleteLater` acts only back in the event loop. Hidden until then, the old pane takes no
        // room beside the new one, and its button no longer answers the shortcut that the new
        // button also has.
        detail_->hide();
        detail_->deleteLater();
        detail_ = nullptr;
        resolve_ = nullptr;
    }
    const ExploreQuestion* question = selection_ ? ExploreQuestionsRules::find(*snapshot_, *selection_) : nullptr;
    std::vector<QWidget*> parts;
    if (question) {
        const ExploreMoment& moment = *question->moment;
        const bool resolved = userState().resolvedQuestions.count(question->id()) > 0;

        auto* title = new QLabel(QString::fromStdString(moment.text));
        title->setObjectName("exploreQuestionTitle");
        // Transcript text may hold angle brackets, which automatic detection could read as markup.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextStyle(title, TextStyle::title2, QFont::DemiBold);
        parts.push_back(title);

        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new ExploreBadge(question->form == ExploreQuestion::Form::open ? "Open-ended"
                                                                                      : "Yes/no or specific",
                                        secondary(theme_), line),
                       0, Qt::AlignVCenter);
        if (question->origin == ExploreQuestion::Origin::summary) {
            row->addWidget(new ExploreBadge("Open in summary", purple(theme_), line), 0, Qt::AlignVCenter);
        }
        if (resolved) {
            row->addWidget(new ExploreBadge("Resolved", green(theme_), line), 0, Qt::AlignVCenter);
        }
        auto* meta = new QLabel(QString::fromStdString(ExploreQuestionsRules::speakerOrSummary(*question) + " · " +
                                                       moment.meetingTitle + " · " +
                                                       ExploreMomentRules::shortDate(moment.meetingStartedAt)),
                                line);
        meta->setObjectName("exploreQuestionMeta");
        meta->setTextFormat(Qt::PlainText);
        // Takes more lines in a narrow pane, leaving the button whole: a
        // wrapped label still asks for the width of its whole text unless
        // it is told it may be narrower.
        meta->setWordWrap(true);
        meta->setMinimumWidth(meta->fontMetrics().averageCharWidth() * 8);
        setTextStyle(meta, TextStyle::callout);
        setTextColor(meta, ColorRole::secondaryText);
        row->addWidget(meta, 1, Qt::AlignVCenter);
        resolve_ = new QPushButton(SymbolIcon::icon(ExploreQuestionsRules::toggleSymbol(resolved)),
                                   QString::fromStdString(ExploreQuestionsRules::toggleTitle(resolved)), line);
        resolve_->setObjectName("exploreQuestionResolve");
        resolve_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        // Copied for the handler, since `question` points into a snapshot that may be gone by the
        // time of the click.
        const std::string id = question->id();
        connect(resolve_, &QPushButton::clicked, this, [this, id] {
            if (const ExploreQuestion* current = ExploreQuestionsRules::find(*snapshot_, id)) {
                toggleResolved(*current);
            }
        });
        row->addWidget(resolve_, 0, Qt::AlignVCenter);
        parts.push_back(line);

        // Stays null without a reply; the card then has its title and subtitle but no row.
        QWidget* answer = nullptr;
        if (question->reply) {
            ExploreMomentRow::Options options;
            answer = new ExploreMomentRow(theme_, store_, *question->reply, options);
        }
        auto* answerCard =
            new ExploreCard(std::string(question->isAnswered() ? "Answer" : "No answer yet"),
                            std::string(question->isAnswered() ? "The other side's first substantive reply"
                                                               : "Nobody else replied with substance within 30 seconds."),
                            answer);
        answerCard->setObjectName("exploreQuestionAnswer");
        parts.push_back(answerCard);

        parts.push_back(new ExploreContextView(theme_, store_, snapshot_->corpus, moment, 3));

        if (const auto* group = groupOf(*question)) {
            std::vector<ExploreMomentRows::Entry> entries;
            // Caps the rows made, not the number told: the full group size still goes to the rows
            // widget and into the card's title.
            const std::size_t listed = std::min(group->size(), ExploreMomentRows::listLimit);
            entries.reserve(listed);
            for (std::size_t index = 0; index < listed; ++index) {
                // A group holds positions in the snapshot's `questions`, so it must be read with
                // the snapshot it came from. The selected question is a member of its own group
                // and can appear among the rows.
                const ExploreQuestion& similar = snapshot_->questions[(*group)[index]];
                ExploreMomentRow::Options options;
                options.badge = similar.isAnswered() ? "Answered" : "Open";
                options.showsMeeting = true;
                options.lineLimit = 2;
                entries.emplace_back(*similar.moment, std::move(options));
            }
            auto* rows = new ExploreMomentRows(theme_, store_, std::move(entries), nullptr, group->size());
            auto* card = new ExploreCard("Asked " + std::to_string(group->size()) + " times",
                                         std::string("Similar questions in other meetings"), rows);
            card->setObjectName("exploreQuestionGroup");
            parts.push_back(card);
        }
    }
    detail_ = new ExploreDetail(question == nullptr, "Select a question", "questionmark.bubble", std::move(parts),
                                detailHolder_);
    detailHolder_->layout()->addWidget(detail_);
}

// The window's undo stack is looked up here because the page may have been given its window only
// after it was made. The first listed question is selected when nothing is, so an earlier
// selection survives hiding and showing the page.
void ExploreQuestionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchUndoStack();
    if (!selection_ && !visible_.empty()) {
        select(visible_.front()->id());
    }
}

} // namespace mirvak
