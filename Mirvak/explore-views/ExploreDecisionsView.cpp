/*
 * Shows the decisions of a snapshot as a searchable list grouped by month, beside a detail pane
 * for the selected one. The page keeps the snapshot, the settings and the selected id; `recompute`
 * turns them into `rows_`, which the list model reads by index, and `rebuildDetail` makes the pane
 * again from the id. Search text is folded on a worker thread that `build` starts, and until it is
 * done the rows of a blank search come straight from the snapshot. Status changes and hiding go
 * through the user store and end in `recompute`. Rows, items and the last found decision point
 * into the snapshot, so a new one must go through `setSnapshot`, which remakes them together.
 */
#include "Mirvak/explore-views/ExploreDecisionsView.h"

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
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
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
#include <cmath>

namespace mirvak {

namespace {

// Custom data roles of the list model: `idRole` gives a decision's id, and `headerRole` is true
// for a month heading. The view's slots test `headerRole` before using an id.
constexpr int idRole = Qt::UserRole + 1;
constexpr int headerRole = Qt::UserRole + 2;
// Used both for the lines a row draws and for the height the delegate reserves. The two must
// agree, or text is cut off or leaves a gap.
constexpr int textLines = 3;

QColor green(const Theme& theme) {
    return Theme::toQColor(theme.named(Theme::Named::green));
}
QColor purple(const Theme& theme) {
    return Theme::toQColor(theme.named(Theme::Named::purple));
}
QColor blue(const Theme& theme) {
    return Theme::toQColor(theme.named(Theme::Named::blue));
}
QColor secondary(const Theme& theme) {
    return roleColor(theme, ColorRole::secondaryText);
}

// Follows the user's status, unlike the two tints below, which follow the confidence of the
// decision itself.
QColor statusColor(const Theme& theme, ExploreDecisionsRules::Status status) {
    switch (status) {
    case ExploreDecisionsRules::Status::active:
        return green(theme);
    case ExploreDecisionsRules::Status::revisit:
        return roleColor(theme, ColorRole::concern);
    case ExploreDecisionsRules::Status::reversed:
        // The desktop's red, which the theme's named colours lack.
        return Theme::toQColor(theme.color(0xFF3B30, 0xFF453A));
    }
    // Reached only by a value outside the enumerators, which is then coloured as active.
    return green(theme);
}

// Differs from `detailTint` for a possible decision: secondary grey here, green in the detail.
QColor listTint(const Theme& theme, ExploreDecision::Confidence confidence) {
    switch (confidence) {
    case ExploreDecision::Confidence::possible:
        return secondary(theme);
    case ExploreDecision::Confidence::strong:
        return green(theme);
    case ExploreDecision::Confidence::summary:
        return purple(theme);
    }
    return secondary(theme);
}

// Tells summaries from the other confidences and nothing more, so possible and strong look alike
// here.
QColor detailTint(const Theme& theme, ExploreDecision::Confidence confidence) {
    return confidence == ExploreDecision::Confidence::summary ? purple(theme) : green(theme);
}

// Passes the length along because a view need not end in a zero byte.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Month headings are plain rows that cannot be selected; decision rows all
// have one height.
class RowDelegate : public QStyledItemDelegate {
public:
    using Make = std::function<ExploreListRow(const QModelIndex&)>;

    // `make` is asked for a fresh row at each paint, so a row shows the current status and theme
    // after a plain repaint. It is called for decision rows only, as headings are painted before
    // it is reached.
    RowDelegate(Make make, QObject* parent) : QStyledItemDelegate(parent), make_(std::move(make)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(headerRole).toBool()) {
            painter->save();
            const QFont font = textFont(option.font, TextStyle::subheadline, QFont::DemiBold);
            painter->setFont(font);
            // A heading is no item a user can pick, so its option carries the
            // disabled colours; it is read all the same, in the window's
            // secondary text.
            QPalette shown = option.palette;
            // Changes a copy, so the option the view passed in keeps its own colour group.
            shown.setCurrentColorGroup(QPalette::Active);
            painter->setPen(roleColor(shown, ColorRole::secondaryText));
            painter->drawText(QRectF(option.rect).adjusted(2 * ExploreListRow::inset, 0, -ExploreListRow::inset, 0),
                              Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, index.data().toString());
            painter->restore();
            return;
        }
        make_(index).paint(*painter, option.rect, option.font, option.palette,
                           option.state.testFlag(QStyle::State_Selected));
    }
    // Heights depend on the font and the kind of row, never on the text, so measuring a long list
    // does not lay out its statements.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(headerRole).toBool()) {
            const QFont font = textFont(option.font, TextStyle::subheadline, QFont::DemiBold);
            return {option.rect.width(), static_cast<int>(std::ceil(QFontMetricsF(font).height() + 10))};
        }
        return {option.rect.width(), ExploreListRow::height(option.font, textLines)};
    }

private:
    Make make_;
};

} // namespace

// Flattens the month sections into one list of headings and decision rows. It copies no decision:
// an entry holds an index into the view's `rows_`, so `reset` must follow each change of `rows_`
// before the list is painted or asked for data again.
class ExploreDecisionsView::Model : public QAbstractListModel {
public:
    explicit Model(ExploreDecisionsView& view) : QAbstractListModel(&view), view_(view) {}

    // Puts a heading before the rows of its month. With rows 0 and 2 in March and row 1 in
    // February, the entries are heading, 0, 2, heading, 1.
    void reset() {
        beginResetModel();
        entries_.clear();
        for (const ExploreDecisionsRules::Section& section : ExploreDecisionsRules::sections(view_.rows_)) {
            entries_.push_back({true, section.month, 0});
            for (std::size_t row : section.rows) {
                entries_.push_back({false, section.month, row});
            }
        }
        endResetModel();
    }

    // The list row showing the decision row `row`.
    int entryOf(std::size_t row) const {
        for (std::size_t index = 0; index < entries_.size(); ++index) {
            // The heading test matters because headings carry row 0 too: without it `entryOf(0)`
            // would return the first heading. In the example of `reset`, `entryOf(1)` is 4.
            if (!entries_[index].header && entries_[index].row == row) {
                return static_cast<int>(index);
            }
        }
        // A row without an entry gives -1, for which `index` makes an invalid model index.
        return -1;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }

    // A heading has no flags at all, so neither the mouse nor the keyboard can select it.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || entries_[static_cast<std::size_t>(index.row())].header) {
            return Qt::NoItemFlags;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
        if (role == headerRole) {
            return entry.header;
        }
        // Must come before the lookup below: a heading's `row` is only a default and names no
        // decision. Roles other than its text, `idRole` among them, are empty for a heading.
        if (entry.header) {
            return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QString::fromStdString(month(entry.month))
                                                                             : QVariant();
        }
        const ExploreDecision& decision = *view_.rows_[entry.row].decision;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(decision.moment->text);
        case idRole:
            return QString::fromStdString(decision.id());
        default:
            return {};
        }
    }

    // Builds what the delegate paints. The index must be valid and belong to a decision, because
    // neither is checked here; the delegate sees to headings first.
    ExploreListRow row(const QModelIndex& index) const {
        const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
        const Row& shown = view_.rows_[entry.row];
        const ExploreDecision& decision = *shown.decision;
        const Status status = view_.status(decision);
        ExploreListRow row;
        row.text = QString::fromStdString(decision.moment->text);
        row.lines = textLines;
        row.symbol = qtext(ExploreDecisionsRules::symbol(status));
        row.symbolColor = statusColor(view_.theme_, status);
        row.badge = ExploreListRow::Badge{qtext(title(decision.confidence)), listTint(view_.theme_, decision.confidence)};
        row.title = QString::fromStdString(decision.moment->meetingTitle);
        row.day = QString::fromStdString(formatter().format("dMMM", decision.moment->meetingStartedAt));
        // The count covers the thread's decisions that passed the filters, so the badge can change
        // or vanish with the source picker or a search.
        if (const auto badge = ExploreDecisionsRules::restatedBadge(shown.count)) {
            row.trailingBadge = ExploreListRow::Badge{QString::fromStdString(*badge), blue(view_.theme_)};
        }
        return row;
    }

private:
    // One line of the list. `row` has a meaning only when `header` is false.
    struct Entry {
        bool header = false;
        Date month;
        std::size_t row = 0;
    };

    // Made on first use and kept for the model's life, since each painted row formats a day. The
    // member is mutable because `data` and `row` are const.
    const SkeletonDateFormatter& formatter() const {
        if (!formatter_) {
            formatter_ = std::make_unique<SkeletonDateFormatter>(std::string(), ZonedCalendar::currentZoneID());
        }
        return *formatter_;
    }
    std::string month(Date date) const { return formatter().format("MMMMy", date); }

    ExploreDecisionsView& view_;
    std::vector<Entry> entries_;
    mutable std::unique_ptr<SkeletonDateFormatter> formatter_;
};

ExploreDecisionsView::ExploreDecisionsView(const Theme& theme, RecorderStore& store,
                                           std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)),
      source_(ExploreDecisionsRules::source(store.defaults())),
      showsPossible_(ExploreDecisionsRules::showsPossible(store.defaults())) {
    setObjectName("exploreDecisionsView");
    // From here on `snapshot_` is never null, which the other methods rely on when they
    // dereference it unchecked.
    if (!snapshot_) {
        snapshot_ = std::make_shared<const ExploreSnapshot>();
    }
    // The layout has to exist before `build`, which adds its widgets through `layout()`.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

// Destroying `preparer_` asks a running worker to stop and joins it. The wait covers the whole of
// `arrange`, which takes no stop token, and then `fold` until it heeds the stop.
ExploreDecisionsView::~ExploreDecisionsView() = default;

// Remembers the last hit, since a selection asks for the same id several times in a row. The
// result points into the current snapshot and is null for an id the snapshot lacks, as can happen
// after a new snapshot.
const ExploreDecision* ExploreDecisionsView::findDecision(const std::string& id) const {
    if (lastFound_ && lastFound_->id() == id) {
        return lastFound_;
    }
    // An id begins with its meeting's id and "@": a meeting's decisions
    // come together and share that text, so the walk asks it once per run
    // and works out ids only in the one meeting that may hold it.
    const SharedText* meeting = nullptr;
    bool mayHold = false;
    for (const ExploreDecision& decision : snapshot_->decisions) {
        const SharedText& own = decision.moment->meetingID;
        if (!meeting || !meeting->sharesWith(own)) {
            meeting = &own;
            // The "@" test keeps one id from matching a longer or shorter one. For "m1@12" the
            // meeting "m1" passes, as position 2 holds "@"; "m10" fails, as position 3 holds "1".
            // The size test comes first so that the position exists.
            mayHold = id.size() > own.size() && id[own.size()] == '@' && id.compare(0, own.size(), own.str()) == 0;
        }
        if (mayHold && decision.id() == id) {
            lastFound_ = &decision;
            return lastFound_;
        }
    }
    return nullptr;
}

// Moves the worker's result into `items_`. With `onlyIfReady` it returns at once when the worker
// is still busy; otherwise it blocks the calling thread until the folding is done.
void ExploreDecisionsView::finishPreparing(bool onlyIfReady) const {
    if (!preparing_.valid() ||
        (onlyIfReady && preparing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
        return;
    }
    // `get` leaves the future invalid, so later calls return at the first test. It also rethrows
    // here whatever the worker caught.
    items_ = preparing_.get();
    isPrepared_ = true;
}

const ExploreUserState& ExploreDecisionsView::userState() const {
    return store_.explore().user().state();
}

ExploreDecisionsView::Status ExploreDecisionsView::status(const ExploreDecision& decision) const {
    return ExploreDecisionsRules::status(userState(), decision);
}

// Starts over for the current snapshot: stops the old worker, drops what points into the old
// snapshot, starts a new worker and then either reuses the widgets or makes them anew. The search,
// the selection and the settings survive, because they are held as values and not as pointers.
void ExploreDecisionsView::build() {
    // A thread still folding the previous snapshot is stopped first.
    preparer_ = std::jthread();
    // The assignment above has already joined the old worker, so nothing can still write to the
    // future dropped here.
    preparing_ = {};
    lastFound_ = nullptr;
    calendar_ = store_.explore().calendar();
    items_ = {};
    isPrepared_ = false;
    if (!snapshot_->decisions.empty()) {
        std::promise<ExploreDecisionsRules::Items> promise;
        // The future is taken before the promise moves into the thread. The worker gets its own
        // copy of the calendar and a share of the snapshot, so it never reads members the GUI
        // thread may change.
        preparing_ = promise.get_future();
        // Hundreds of thousands of items: none of them is made on the GUI
        // thread.
        preparer_ = std::jthread([calendar = *calendar_, snapshot = snapshot_,
                                  promise = std::move(promise)](std::stop_token stop) mutable {
            // An exception leaving a thread's function would end the program, so it is handed to
            // the future instead.
            try {
                ExploreDecisionsRules::Items items = ExploreDecisionsRules::arrange(*snapshot, calendar);
                if (!ExploreDecisionsRules::fold(items, stop)) {
                    // Leaves the promise without a value. A stop comes only from replacing or
                    // destroying `preparer_`, and nobody waits on this future after that.
                    return;
                }
                promise.set_value(std::move(items));
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        });
    }
    const bool wholePageEmpty = snapshot_->decisions.empty();
    // Keeps the widgets when the kind of page is unchanged: empty again with `empty_` there, or
    // filled again with `split_` there. On the first call both are null, and the second half of
    // the test forces a build even where the first half holds.
    if (wholePageEmpty == (empty_ != nullptr) && (empty_ || split_)) {
        recompute();
        return;
    }
    // One of the two is null, which delete accepts. The members cleared below pointed into the
    // deleted widgets, and other methods test `split_`, `list_` and `detailHolder_` for null to
    // tell that there is no list page.
    delete empty_;
    delete split_;
    empty_ = nullptr;
    split_ = nullptr;
    column_ = nullptr;
    list_ = nullptr;
    model_ = nullptr;
    detail_ = nullptr;
    statuses_ = nullptr;
    hide_ = nullptr;
    detailHolder_ = nullptr;
    if (wholePageEmpty) {
        // The rows may still point into the snapshot just replaced. With none left,
        // `copyDecisionLog` and `showEvent` do nothing on an empty page.
        rows_.clear();
        empty_ = new ExploreEmptyState(
            "No Decisions Yet", "checkmark.seal",
            "Decisions come from meeting summaries and from phrases like “we decided” or “ficou combinado”.", this);
        layout()->addWidget(empty_);
        return;
    }

    auto* accessory = new QWidget;
    auto* block = new QVBoxLayout(accessory);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    auto* picker = new QWidget(accessory);
    picker->setAccessibleName("Source");
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    sources_ = new QButtonGroup(picker);
    sources_->setExclusive(true);
    // The button ids are positions in `ExploreDecisionsRules::sources`. The click handler and
    // `setSource` both index by them, so buttons must be added in the order of that array.
    int number = 0;
    for (Source each : ExploreDecisionsRules::sources) {
        auto* button = new QToolButton(picker);
        button->setText(qtext(ExploreDecisionsRules::title(each)));
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setChecked(each == source_);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        sources_->addButton(button, number++);
        segments->addWidget(button);
    }
    segments->addStretch(1);
    connect(sources_, &QButtonGroup::idClicked, this,
            [this](int id) { setSource(ExploreDecisionsRules::sources[static_cast<std::size_t>(id)]); });
    block->addWidget(picker);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    possible_ = new QCheckBox("Include possible decisions", accessory);
    possible_->setToolTip("Generic phrasings such as “I decided to”, which are often not team decisions");
    possible_->setChecked(showsPossible_);
    // Connected after the box has its first state, so building the page does not write the setting
    // back.
    connect(possible_, &QCheckBox::toggled, this, [this](bool on) { setShowsPossible(on); });
    controls->addWidget(possible_);
    controls->addStretch(1);
    export_ = new QPushButton(SymbolIcon::icon("square.and.arrow.up"), "Export", accessory);
    export_->setToolTip("Copy as a Markdown decision log");
    setTextStyle(export_, TextStyle::callout);
    connect(export_, &QPushButton::clicked, this, [this] { copyDecisionLog(); });
    controls->addWidget(export_);
    block->addLayout(controls);

    listStack_ = new QStackedWidget;
    list_ = new QListView(listStack_);
    list_->setObjectName("exploreDecisionsList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAccessibleName("Decisions");
    model_ = new Model(*this);
    // `setModel` gives the list a new selection model, so the connection to `currentChanged` below
    // has to come after it.
    list_->setModel(model_);
    list_->setItemDelegate(new RowDelegate([this](const QModelIndex& index) { return model_->row(index); }, list_));
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // `selecting_` is true while `showSelectionInList` moves the current row itself.
                // Without the test, clearing or restoring the highlight would come back as a
                // choice by the user.
                if (!selecting_ && current.isValid() && !current.data(headerRole).toBool()) {
                    select(current.data(idRole).toString().toStdString());
                }
            });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (const ExploreDecision* decision =
                findDecision(index.data(idRole).toString().toStdString())) {
            open(*decision);
        }
    });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = list_->indexAt(point);
        if (!index.isValid() || index.data(headerRole).toBool()) {
            return;
        }
        // `exec` returns once the menu has closed, and the menu is then deleted as the pointer
        // leaves scope.
        if (auto menu = menuFor(index.data(idRole).toString().toStdString())) {
            menu->exec(list_->viewport()->mapToGlobal(point));
        }
    });
    listStack_->addWidget(list_);
    listPlaceholder_ = new ExploreEmptyState("No Decisions", "checkmark.seal", {}, listStack_);
    listStack_->addWidget(listPlaceholder_);

    column_ = new ExploreListColumn(
        "Search decisions", [this](const std::string& text) { setSearch(text); }, accessory, listStack_);
    // A rebuilt column starts with a blank field while `search_` still filters the rows, so the
    // text is put back.
    column_->searchField()->update(search_, "Search decisions");
    detailHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(detailHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    split_ = new ExploreSplit(column_, detailHolder_, this);
    layout()->addWidget(split_);
    // Has to be last: it fills the model, switches the list stack and puts the detail into its
    // holder, so those must exist.
    recompute();
}

// The selected id is kept even when the new snapshot lacks it. The detail then shows its
// placeholder, and the decision is selected again if a later snapshot has it.
void ExploreDecisionsView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<const ExploreSnapshot>();
    build();
}

void ExploreDecisionsView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // On an empty page storing the theme is enough, as a list page built later reads it from
    // `theme_`.
    if (!list_) {
        return;
    }
    // The rows take the theme's tints as they are painted; the detail
    // keeps those it was made with and is made again.
    list_->viewport()->update();
    rebuildDetail();
}

// Takes no argument, so the index sent by `QUndoStack::indexChanged` is dropped. Connected to
// `recompute` directly, that number would convert to `everything`, and index 0 would skip the
// detail.
void ExploreDecisionsView::refresh() {
    recompute();
}

// Brings rows, list, placeholder and export button in line with the state. `everything` also
// remakes the detail, which changes of search, source or possible decisions do not need, as the
// detail depends on none of them.
void ExploreDecisionsView::recompute(bool everything) {
    if (!split_) {
        return;
    }
    // Only a search needs the prepared items.
    finishPreparing(text::trimmed(search_).empty());
    // The second form knows no search. It is reached only with a blank one, because a search of
    // "budget" makes `finishPreparing` wait for the items, while "  " trims to nothing and does
    // not.
    rows_ = isPrepared_ ? ExploreDecisionsRules::rows(items_, userState(), source_, showsPossible_, search_)
                        : ExploreDecisionsRules::rows(*snapshot_, *calendar_, userState(), source_, showsPossible_);
    // The model's entries index the old `rows_` until this call, so nothing that paints or reads
    // the list may come between the two lines. The reset also loses the highlight, which the next
    // call restores.
    model_->reset();
    showSelectionInList();
    const bool none = rows_.empty();
    listStack_->setCurrentWidget(none ? static_cast<QWidget*>(listPlaceholder_) : list_);
    export_->setEnabled(!none);
    if (everything) {
        rebuildDetail();
    }
}

// Makes the list's highlight follow `selection_`, never the other way round.
void ExploreDecisionsView::showSelectionInList() {
    selecting_ = true;
    list_->selectionModel()->clear();
    const ExploreDecision* selected = selection_ ? findDecision(*selection_) : nullptr;
    // A decision that is filtered out, or that is not the one standing for its thread, has no row.
    // The list then shows no highlight, while `selection_` and the detail stay as they are.
    if (selected) {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (rows_[row].decision == selected) {
                const QModelIndex index = model_->index(model_->entryOf(row));
                list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                break;
            }
        }
    }
    selecting_ = false;
}

// `search_` is set before the field is updated, so if the field reports the same text back, the
// call ends at the comparison.
void ExploreDecisionsView::setSearch(const std::string& text) {
    if (text == search_) {
        return;
    }
    search_ = text;
    if (column_) {
        column_->searchField()->update(search_, "Search decisions");
    }
    recompute(false);
}

void ExploreDecisionsView::setSource(Source source) {
    // Written even when the source is unchanged, so a pick also replaces a stored text that is no
    // raw value.
    store_.defaults().setString(ExploreDecisionsRules::sourceKey, ExploreDecisionsRules::rawValue(source));
    source_ = source;
    if (sources_) {
        for (std::size_t index = 0; index < std::size(ExploreDecisionsRules::sources); ++index) {
            if (ExploreDecisionsRules::sources[index] == source) {
                // Checking a button from code does not emit `idClicked`, so this does not call
                // `setSource` again.
                sources_->button(static_cast<int>(index))->setChecked(true);
            }
        }
    }
    recompute(false);
}

void ExploreDecisionsView::setShowsPossible(bool shows) {
    store_.defaults().setBoolean(ExploreDecisionsRules::possibleKey, shows);
    showsPossible_ = shows;
    if (possible_ && possible_->isChecked() != shows) {
        // Emits `toggled`, which calls this method once more. That inner call finds the box
        // already right and goes on to `recompute`, so the recursion ends after one step.
        possible_->setChecked(shows);
    }
    recompute(false);
}

// Serves both the list and callers in code; an empty optional clears the selection. An unknown id
// is kept too, and the detail then shows its placeholder.
void ExploreDecisionsView::select(const std::optional<std::string>& id) {
    if (id == selection_) {
        return;
    }
    selection_ = id;
    if (split_) {
        showSelectionInList();
        rebuildDetail();
    }
}

// Looks only at direct children of the window, so a stack owned by some inner widget is not taken.
// Null when the window has none.
QUndoStack* ExploreDecisionsView::undoStack() const {
    QWidget* top = window();
    return top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Called when the page is shown and before each change, since the window, and with it the stack,
// can differ from the last time. `UniqueConnection` keeps repeated calls from adding up; it needs
// a member function as the slot, as a lambda would be connected anew each time.
void ExploreDecisionsView::watchUndoStack() {
    if (QUndoStack* stack = undoStack()) {
        // Undo and redo of the window restore the user state behind the
        // page's back; the list and the detail follow once the step is
        // over. Queued, so that a stack cleared while its window closes
        // never reaches a page half taken down.
        connect(stack, &QUndoStack::indexChanged, this, &ExploreDecisionsView::refresh,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

// Watches the stack before the change, so that a later undo of this very step reaches the page.
// Without a stack the status is changed all the same, only with no step to undo.
void ExploreDecisionsView::setStatus(Status status, const ExploreDecision& decision) {
    watchUndoStack();
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreDecisionsRules::setStatus(store_.explore().user(), undo ? &*undo : nullptr, status, decision);
    recompute();
}

// The row leaves the list, but `selection_` still names the decision and `findDecision` ignores
// hiding, so the detail stays. Pressing its button a second time shows the thread again.
void ExploreDecisionsView::hide(const ExploreDecision& decision) {
    watchUndoStack();
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreDecisionsRules::hide(store_.explore().user(), undo ? &*undo : nullptr, decision);
    recompute();
}

void ExploreDecisionsView::open(const ExploreDecision& decision) {
    ExploreMomentActions::open(store_, *decision.moment);
}

// Copies what the list currently shows: one decision for each row, in the order of `rows_` and not
// by month. Further restatements in a thread are left out.
void ExploreDecisionsView::copyDecisionLog() {
    if (rows_.empty()) {
        return;
    }
    std::vector<const ExploreDecision*> decisions;
    decisions.reserve(rows_.size());
    for (const Row& row : rows_) {
        decisions.push_back(row.decision);
    }
    exploreCopyText(ExploreDecisionsRules::decisionLog(decisions, userState(), snapshot_->corpus));
}

// The caller owns the menu; null for an id not in the snapshot. The page's two entries go above
// those that `ExploreMomentMenu` brings.
std::unique_ptr<QMenu> ExploreDecisionsView::menuFor(const std::string& id) {
    const ExploreDecision* found = findDecision(id);
    if (!found) {
        return nullptr;
    }
    const ExploreDecision decision = *found;
    auto menu = std::make_unique<ExploreMomentMenu>(store_, *decision.moment, this);
    // With a null `first` the inserts below append instead, so the order is Status, "Not a
    // Decision" and the separator either way.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    auto* statusMenu = new QMenu("Status", menu.get());
    auto* choices = new QActionGroup(statusMenu);
    choices->setExclusive(true);
    const Status current = status(decision);
    for (Status each : ExploreDecisionsRules::statuses) {
        QAction* choice = statusMenu->addAction(SymbolIcon::icon(ExploreDecisionsRules::symbol(each)),
                                                qtext(ExploreDecisionsRules::title(each)));
        choice->setCheckable(true);
        choice->setChecked(each == current);
        choices->addAction(choice);
        // Keeps the id and not a pointer: the snapshot may be replaced while the menu is open, and
        // the decision is looked up again when the choice is made. If it is gone, nothing happens.
        connect(choice, &QAction::triggered, this, [this, id, each] {
            if (const ExploreDecision* now = findDecision(id)) {
                setStatus(each, *now);
            }
        });
    }
    menu->insertMenu(first, statusMenu);
    auto* hideAction = new QAction(SymbolIcon::icon("eye.slash"), "Not a Decision", menu.get());
    connect(hideAction, &QAction::triggered, this, [this, id] {
        if (const ExploreDecision* now = findDecision(id)) {
            hide(*now);
        }
    });
    menu->insertAction(first, hideAction);
    menu->insertSeparator(first);
    return menu;
}

// Makes the pane from nothing for the selected id, or with its placeholder when there is none. Its
// buttons lead back here through `setStatus` or `hide` and `recompute`.
void ExploreDecisionsView::rebuildDetail() {
    if (!detailHolder_) {
        return;
    }
    // The old pane may hold the button being clicked: it goes once the
    // click is over.
    if (detail_) {
        detail_->hide();
        detail_->deleteLater();
        detail_ = nullptr;
        statuses_ = nullptr;
        hide_ = nullptr;
    }
    const ExploreDecision* decision = selection_ ? findDecision(*selection_) : nullptr;
    std::vector<QWidget*> parts;
    if (decision) {
        const ExploreMoment& moment = *decision->moment;
        // Copied for the button handlers below, which look the decision up again at each click and
        // so hold no pointer into the snapshot.
        const std::string id = decision->id();

        auto* title = new QLabel(QString::fromStdString(moment.text));
        title->setObjectName("exploreDecisionTitle");
        // Keeps spoken or summarised text that contains "<" or "&" from being read as rich text.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextStyle(title, TextStyle::title2, QFont::DemiBold);
        parts.push_back(title);

        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The qualified name is needed because the label `title` above hides the function of that
        // name.
        row->addWidget(new ExploreBadge(qtext(mirvak::title(decision->confidence)),
                                        detailTint(theme_, decision->confidence), line),
                       0, Qt::AlignVCenter);
        auto* meta = new QLabel(QString::fromStdString(ExploreDecisionsRules::ownerOrSpeaker(*decision) + " · " +
                                                       moment.meetingTitle + " · " +
                                                       ExploreMomentRules::shortDate(moment.meetingStartedAt)),
                                line);
        meta->setObjectName("exploreDecisionMeta");
        meta->setTextFormat(Qt::PlainText);
        setTextStyle(meta, TextStyle::callout);
        setTextColor(meta, ColorRole::secondaryText);
        row->addWidget(meta, 0, Qt::AlignVCenter);
        row->addStretch(1);
        parts.push_back(line);

        auto* actions = new QWidget;
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel("Status", actions);
        actionRow->addWidget(label);
        auto* segments = new QWidget(actions);
        segments->setAccessibleName("Status");
        auto* segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(0, 0, 0, 0);
        segmentRow->setSpacing(0);
        statuses_ = new QButtonGroup(segments);
        statuses_->setExclusive(true);
        const Status current = status(*decision);
        int number = 0;
        for (Status each : ExploreDecisionsRules::statuses) {
            auto* button = new QToolButton(segments);
            button->setText(qtext(ExploreDecisionsRules::title(each)));
            button->setCheckable(true);
            CheckableButtonAccessible::install(button);
            button->setChecked(each == current);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            // The id is the position in `ExploreDecisionsRules::statuses`, by which the handler
            // below finds the status again.
            statuses_->addButton(button, number++);
            segmentRow->addWidget(button);
        }
        connect(statuses_, &QButtonGroup::idClicked, this, [this, id](int index) {
            if (const ExploreDecision* now = findDecision(id)) {
                setStatus(ExploreDecisionsRules::statuses[static_cast<std::size_t>(index)], *now);
            }
        });
        actionRow->addWidget(segments);
        actionRow->addStretch(1);
        hide_ = new QPushButton(SymbolIcon::icon("eye.slash"), "Not a Decision", actions);
        hide_->setObjectName("exploreDecisionHide");
        connect(hide_, &QPushButton::clicked, this, [this, id] {
            if (const ExploreDecision* now = findDecision(id)) {
                hide(*now);
            }
        });
        actionRow->addWidget(hide_);
        parts.push_back(actions);

        parts.push_back(new ExploreContextView(theme_, store_, snapshot_->corpus, moment, 3));

        // Takes in hidden and filtered decisions too, so the card may say "Restated 5 times" where
        // the list's badge counts 3.
        const std::vector<const ExploreDecision*> thread = ExploreDecisionsRules::thread(*snapshot_, *decision->threadID);
        // The thread holds the selected decision itself, so a size of 1 means that it was never
        // restated.
        if (thread.size() > 1) {
            std::vector<ExploreMomentRows::Entry> entries;
            // Caps the rows made for a long thread. The full size is still passed on and named in
            // the card's heading.
            const std::size_t listed = std::min(thread.size(), ExploreMomentRows::listLimit);
            entries.reserve(listed);
            for (std::size_t index = 0; index < listed; ++index) {
                const ExploreDecision* member = thread[index];
                ExploreMomentRow::Options options;
                options.showsMeeting = true;
                options.lineLimit = 3;
                entries.emplace_back(*member->moment, std::move(options));
            }
            auto* rows = new ExploreMomentRows(theme_, store_, std::move(entries), nullptr, thread.size());
            auto* card = new ExploreCard("Restated " + std::to_string(thread.size()) + " times",
                                         std::string("The same decision in other meetings, newest first"), rows);
            card->setObjectName("exploreDecisionThread");
            parts.push_back(card);
        }
    }
    detail_ = new ExploreDetail(decision == nullptr, "Select a decision", "checkmark.seal", std::move(parts),
                                detailHolder_);
    // The old pane can still be in this layout until its deferred deletion; being hidden, it takes
    // no room beside the new one.
    detailHolder_->layout()->addWidget(detail_);
}

void ExploreDecisionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchUndoStack();
    // Picks the first row only when nothing is selected, so showing the page again keeps the
    // user's choice. Setting `lastFound_` first spares `findDecision` its walk through the
    // snapshot.
    if (!selection_ && !rows_.empty()) {
        lastFound_ = rows_.front().decision;
        select(rows_.front().decision->id());
    }
}

} // namespace mirvak
