/*
 * Shows the series as a filtered list beside a detail pane, or one empty state when the snapshot
 * has no series. The snapshot, the user's state, the search and the selected key are the sources;
 * recompute() derives the visible rows and the detail from them, and each edit ends by calling it.
 * Rows are pointers into the snapshot, so they are derived anew whenever it changes. Selection and
 * callbacks go by series key and look the series up again when needed. Widgets are thrown away and
 * rebuilt rather than updated, the old ones being deleted once the current event is over.
 */
#include "Mirvak/explore-views/ExploreSeriesView.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreCopy.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreFlowLayout.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreListRow.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreSeriesChart.h"
#include "Mirvak/explore-views/ExploreSeriesMeetings.h"
#include "Mirvak/explore-views/ExploreSeriesRenameDialog.h"
#include "Mirvak/explore-views/ExploreSeriesRules.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreStatRow.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

// Carries the series key from a row to the handlers. A row number would not do: it changes with
// each search, hide or new snapshot.
constexpr int keyRole = Qt::UserRole + 1;
constexpr double lineGap = 3;
constexpr double itemGap = 6;
constexpr double rowCorner = 6;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QColor secondaryOf(const Theme& theme) {
    return roleColor(theme, ColorRole::secondaryText);
}

// Blue comes from the theme's named colours while orange and the secondary tint are text roles;
// anything not blue or orange ends up secondary.
QColor tintOf(const Theme& theme, ExploreSeriesRules::Badge::Tint tint) {
    switch (tint) {
    case ExploreSeriesRules::Badge::Tint::blue:
        return Theme::toQColor(theme.named(Theme::Named::blue));
    case ExploreSeriesRules::Badge::Tint::orange:
        return roleColor(theme, ColorRole::concern);
    case ExploreSeriesRules::Badge::Tint::secondary:
        break;
    }
    return secondaryOf(theme);
}

// This font and the two below serve both measuring and painting in the delegate, so a change here
// keeps row height, capsule and text in step.
QFont nameFont(const QFont& base) {
    return textFont(base, TextStyle::body, QFont::Medium);
}
QFont captionFont(const QFont& base) {
    return textFont(base, TextStyle::caption);
}
QFont badgeFont(const QFont& base) {
    return textFont(base, TextStyle::caption2, QFont::DemiBold);
}

QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    // Names and words come from the user's meetings; as plain text, a "<b>" in one is shown as
    // typed instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
}

// The status capsule of a series, in the list and the detail's header.
ExploreBadge* statusBadge(const Theme& theme, const ExploreSeries::Status& status, QWidget* parent = nullptr) {
    const ExploreSeriesRules::Badge badge = ExploreSeriesRules::statusBadge(status);
    auto* made = new ExploreBadge(qt(badge.text), tintOf(theme, badge.tint), parent);
    made->setObjectName("exploreSeriesStatus");
    return made;
}

// Stacks the parts from top to bottom. The layout makes the holder their parent, so whoever places
// the holder owns them all; until then it has no parent of its own.
QWidget* stacked(const std::vector<QWidget*>& parts, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        layout->addWidget(part);
    }
    return holder;
}

} // namespace

// Holds no rows itself but reads the view's visible_ on every call. Whoever replaces visible_ must
// call reset() before the list asks again, or the list goes on with a stale row count.
class ExploreSeriesView::Model : public QAbstractListModel {
public:
    explicit Model(ExploreSeriesView& view) : QAbstractListModel(&view), view_(view) {}

    // Nothing happens between the two calls because visible_ has already been replaced. A reset
    // also drops the list's current row and selection, so the view follows it with
    // showSelectionInList().
    void reset() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: only the invalid root index has children.
        return parent.isValid() ? 0 : static_cast<int>(view_.visible_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // An index kept from a longer list may lie past the end; it gets an empty value instead of
        // a read outside visible_.
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const ExploreSeries& series = *view_.visible_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return qt(view_.displayName(series));
        // For "Standup", weekly with 6 meetings, this gives the name, a comma, then the cadence, a
        // dot and "6 meetings".
        case Qt::AccessibleTextRole:
            // The capsule is not read out: the cadence is, also where the
            // capsule shows it.
            return qt(view_.displayName(series) + ", " + std::string(title(series.cadence)) + " \u00B7 " +
                      ExploreSeriesRules::meetingCount(series.count()));
        case keyRole:
            return qt(series.key);
        default:
            return {};
        }
    }

    // Does not check the index, unlike data(): callers must pass a valid one from the current
    // rows.
    const ExploreSeries& at(const QModelIndex& index) const {
        return *view_.visible_[static_cast<std::size_t>(index.row())];
    }

private:
    ExploreSeriesView& view_;
};

// Every row is drawn, none is built of widgets: the display name on one
// line over the status capsule, the cadence and count, and at the far end
// the carry-over count in a capsule of its own.
class ExploreSeriesView::Delegate : public QStyledItemDelegate {
public:
    Delegate(ExploreSeriesView& view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

    // Adds up the two text lines, the gap between them and the padding, using the same fonts and
    // gap as paint(); change the two together. The "0" badge is measured for its height only.
    // Rounded up so that a fraction of a pixel is not cut off.
    static int height(const QFont& base) {
        const double captionLine =
            std::max(QFontMetricsF(captionFont(base)).height(), ExploreBadge::size("0", badgeFont(base)).height());
        return static_cast<int>(std::ceil(2 * ExploreListRow::padding + 4 + QFontMetricsF(nameFont(base)).height() +
                                          lineGap + captionLine));
    }

    // Works from the top line down and from both ends inward: name, status capsule at the left,
    // carry-over capsule at the right, and last the caption in whatever width is left between
    // them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ExploreSeries& series = view_.model_->at(index);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& palette = option.palette;
        // The painter is shared with the other rows; without the matching restore() its font, pen
        // and antialiasing would leak into the next one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(ExploreListRow::inset, 1, -ExploreListRow::inset, -1);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(row, rowCorner, rowCorner);
            painter->fillPath(path, palette.color(QPalette::Highlight));
        }
        const QColor primary = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        // On the highlight both text colours become the highlighted text colour, as the secondary
        // grey and the tints are chosen for the normal background.
        const QColor secondary =
            selected ? palette.color(QPalette::HighlightedText) : roleColor(palette, ColorRole::secondaryText);
        const QRectF inner = row.adjusted(ExploreListRow::inset, ExploreListRow::padding + 2, -ExploreListRow::inset,
                                          -ExploreListRow::padding - 2);

        const QFont name = nameFont(option.font);
        const QFontMetricsF nameMetrics(name);
        painter->setFont(name);
        painter->setPen(primary);
        const QRectF nameRect(inner.left(), inner.top(), inner.width(), nameMetrics.height());
        // Cut with an ellipsis at the row's width, because a name has one line here and the row's
        // height does not grow.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(qt(view_.displayName(series)), Qt::ElideRight, inner.width()));

        const QFont caption = captionFont(option.font);
        const QFont badge = badgeFont(option.font);
        const double top = nameRect.bottom() + lineGap;
        // Capsules and caption may differ in height. Each is centred in the taller of the two, so
        // they share one middle line.
        const double lineHeight =
            std::max(QFontMetricsF(caption).height(), ExploreBadge::size("0", badge).height());
        double x = inner.left();
        const ExploreSeriesRules::Badge status = ExploreSeriesRules::statusBadge(series.status);
        const QString statusText = qt(status.text);
        const QSizeF statusSize = ExploreBadge::size(statusText, badge);
        ExploreBadge::paint(*painter, QRectF(QPointF(x, top + (lineHeight - statusSize.height()) / 2), statusSize),
                            statusText, selected ? primary : tintOf(view_.theme_, status.tint), badge);
        x += statusSize.width() + itemGap;

        double right = inner.right();
        // The capsule's left edge, less a gap, becomes the caption's right limit; without
        // carry-over the caption runs to the edge of the row.
        if (const QRectF capsule = capsuleRect(option.rect, option.font, series); !capsule.isEmpty()) {
            QPainterPath path;
            path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter->fillPath(path, roleColor(palette, ColorRole::secondaryText, selected ? 0.35 : 0.18));
            painter->setFont(badge);
            painter->setPen(primary);
            painter->drawText(capsule, Qt::AlignCenter, carryText(series));
            right = capsule.left() - itemGap;
        }
        painter->setFont(caption);
        painter->setPen(secondary);
        const QFontMetricsF captionMetrics(caption);
        // In a narrow column the two capsules can meet: with x at 120 and right at 100 the width
        // would be -20, so it is held at 0 and no caption is drawn.
        painter->drawText(QRectF(x, top, std::max(0.0, right - x), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(qt(ExploreSeriesRules::rowCaption(series)), Qt::ElideRight,
                                                    std::max(0.0, right - x)));
        painter->restore();
    }

    // The height depends on the font alone, never on the series, which is what lets the list treat
    // all rows as equally tall.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), height(option.font)};
    }

    // Tests the same rectangle that paint() fills, so the tip shows over the carry-over capsule
    // only. Elsewhere in the row an open tip is hidden and the event still counts as handled.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event && index.isValid() && capsuleRect(option.rect, option.font, view_.model_->at(index)).contains(QPointF(event->pos()))) {
            QToolTip::showText(event->globalPos(), "Items to carry over", view);
            return true;
        }
        QToolTip::hideText();
        return event != nullptr;
    }

private:
    // Used for both measuring and drawing, so the capsule's width fits the number it holds.
    static QString carryText(const ExploreSeries& series) {
        return QString::number(series.carryOver.size());
    }

    // Where the carry-over capsule stands in a row; empty without carry-over.
    static QRectF capsuleRect(const QRect& rect, const QFont& base, const ExploreSeries& series) {
        if (series.carryOver.empty()) {
            return {};
        }
        // The same two insets as in paint(). If they drift apart, the capsule leaves the caption's
        // line and the tip its capsule.
        const QRectF row = QRectF(rect).adjusted(ExploreListRow::inset, 1, -ExploreListRow::inset, -1);
        const QRectF inner = row.adjusted(ExploreListRow::inset, ExploreListRow::padding + 2, -ExploreListRow::inset,
                                          -ExploreListRow::padding - 2);
        const QFontMetricsF metrics(badgeFont(base));
        // Leaves 6 pixels on either side of the centred number: a text 7 wide makes a capsule 19
        // wide.
        const double width = metrics.horizontalAdvance(carryText(series)) + 12;
        const double capsuleHeight = metrics.height() + 2;
        const double top = inner.top() + QFontMetricsF(nameFont(base)).height() + lineGap;
        const double lineHeight =
            std::max(QFontMetricsF(captionFont(base)).height(), ExploreBadge::size("0", badgeFont(base)).height());
        // Set against the right edge and centred in the line: a capsule 16 high in a line of 18
        // starts 1 pixel below the line's top.
        return {inner.right() - width, top + (lineHeight - capsuleHeight) / 2, width, capsuleHeight};
    }

    ExploreSeriesView& view_;
};

ExploreSeriesView::ExploreSeriesView(const Theme& theme, RecorderStore& store,
                                     std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)) {
    setObjectName("exploreSeriesView");
    // An empty snapshot stands in for a missing one, so snapshot_ is never null and the methods
    // read it without a test.
    if (!snapshot_) {
        snapshot_ = std::make_shared<const ExploreSnapshot>();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout made above, since it adds the page to layout().
    build();
}

ExploreSeriesView::~ExploreSeriesView() = default;

// Read from the store at each call and not kept, so names and hidden series are current after an
// undo as well.
const ExploreUserState& ExploreSeriesView::userState() const {
    return store_.explore().user().state();
}

const std::string& ExploreSeriesView::displayName(const ExploreSeries& series) const {
    return ExploreSeriesRules::displayName(series, userState());
}

// Looks through the whole snapshot, not the visible rows, so a series that is hidden or filtered
// out keeps its detail. Null when nothing is selected or a newer snapshot no longer has the key.
const ExploreSeries* ExploreSeriesView::selectedSeries() const {
    return selection_ ? ExploreSeriesRules::find(snapshot_->series, *selection_) : nullptr;
}

// The page has two forms, the empty state and the split. This switches between them when the
// snapshot calls for the other one, and otherwise only brings the standing form up to date.
void ExploreSeriesView::build() {
    const bool wholePageEmpty = snapshot_->series.empty();
    // The first half asks whether the form on screen is the right one, the second whether there is
    // a form at all. On the first call both pointers are null, so a snapshot with series passes
    // the first half but not the second, and the split is built.
    if (wholePageEmpty == (empty_ != nullptr) && (empty_ || split_)) {
        recompute();
        return;
    }
    // Deleting null does nothing, so both can go without a test. The pointers cleared below led
    // into the old page; several methods take a null one as a sign that there is nothing to
    // update.
    delete empty_;
    delete split_;
    empty_ = nullptr;
    split_ = nullptr;
    column_ = nullptr;
    list_ = nullptr;
    model_ = nullptr;
    noResults_ = nullptr;
    detailHolder_ = nullptr;
    detail_ = nullptr;
    actions_ = nullptr;
    checklist_ = nullptr;
    chart_ = nullptr;
    chartLinkHolder_ = nullptr;
    chartLink_ = nullptr;
    meetings_ = nullptr;
    if (wholePageEmpty) {
        // These pointers may lead into a snapshot that is already gone, and recompute() does not
        // refill them while there is no split.
        visible_.clear();
        empty_ = new ExploreEmptyState("No Recurring Meetings Yet", "repeat",
                                       "Meetings with the same name or calendar event form a series once there are "
                                       "two of them.",
                                       this);
        layout()->addWidget(empty_);
        return;
    }

    listStack_ = new QStackedWidget;
    list_ = new QListView(listStack_);
    list_->setObjectName("exploreSeriesList");
    list_->setFrameShape(QFrame::NoFrame);
    // Lets the list measure one row for all of them; it holds because the delegate's height comes
    // from the font alone.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAccessibleName("Series");
    list_->setMouseTracking(true);
    model_ = new Model(*this);
    // Has to come before the connection below: setting the model is what gives the list the
    // selection model that is connected.
    list_->setModel(model_);
    // The list does not take ownership of a delegate, so the delegate is made its child to go away
    // with it.
    list_->setItemDelegate(new Delegate(*this, list_));
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Only the user's own moves count. While showSelectionInList() runs, selecting_ is
                // set, and the changes it makes must not come back as a new selection.
                if (!selecting_ && current.isValid()) {
                    select(current.data(keyRole).toString().toStdString());
                }
            });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = list_->indexAt(point);
        if (!index.isValid()) {
            return;
        }
        // The menu lives in this scope: exec() returns when it closes, and then it is destroyed.
        // It stays empty for a key the snapshot lacks, and nothing pops up.
        auto menu = menuFor(index.data(keyRole).toString().toStdString());
        if (menu && !menu->isEmpty()) {
            menu->exec(list_->viewport()->mapToGlobal(point));
        }
    });
    listStack_->addWidget(list_);
    noResults_ = new ArchiveEmptyStateView(listStack_);
    noResults_->setObjectName("exploreSeriesNoResults");
    // The list column is narrower than a whole page: the sentence wraps
    // within the narrowest column rather than being cut.
    noResults_->description()->setFixedWidth(ExploreSplit::listLeast - 40);
    listStack_->addWidget(noResults_);

    column_ = new ExploreListColumn(
        "Filter series", [this](const std::string& text) { setSearch(text); }, nullptr, listStack_);
    // The search outlives the page: when the split is built again after an empty state, the new
    // field has to show the text that still filters the rows.
    column_->searchField()->update(search_, "Filter series");
    detailHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(detailHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    split_ = new ExploreSplit(column_, detailHolder_, this);
    layout()->addWidget(split_);
    // Fills the rows and the detail; it has to wait until split_ and detailHolder_ are set, or it
    // would return without doing anything.
    recompute();
    // The split coming on screen in place of the empty state is the list
    // appearing: it takes its first row when nothing is selected.
    if (isVisible() && !selection_ && !visible_.empty()) {
        select(visible_.front()->key);
    }
}

void ExploreSeriesView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    // Replacing the snapshot may free the old one while visible_ still points into it, so build()
    // follows at once and nothing may read the rows in between. Search and selected key are kept;
    // a key that is gone simply leaves no detail.
    snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<const ExploreSnapshot>();
    // The old detail holds pointers into the old snapshot only through its
    // own copies; a rename in progress keeps its own copy of the series.
    build();
}

void ExploreSeriesView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // On the empty page there are no rows or detail to redo; the theme kept above is used when the
    // split is built.
    if (!list_) {
        return;
    }
    // The rows take the theme's tints as they are painted; the detail
    // keeps those it was made with and is made again.
    list_->viewport()->update();
    rebuildDetail();
}

// Reads the user's state again over the same snapshot. It is the slot for the window's undo stack,
// where only names and hidden series have changed.
void ExploreSeriesView::refresh() {
    recompute();
}

// The order matters: new rows first, then the reset that tells the list, then the selection the
// reset has dropped, and last the detail. The search goes another way in setSearch(), which does
// the same except for the detail.
void ExploreSeriesView::recompute() {
    if (!split_) {
        return;
    }
    visible_ = ExploreSeriesRules::visibleSeries(snapshot_->series, userState(), search_);
    model_->reset();
    showSelectionInList();
    if (visible_.empty()) {
        // The list can be empty without a search, when every series is hidden; there is then no
        // text to quote.
        const QString title =
            search_.empty() ? QString("No Results") : "No Results for \u201C" + qt(search_) + "\u201D";
        noResults_->show("magnifyingglass", title.toStdString(), "Check the spelling or try a new search.", {}, {},
                         false, {});
        listStack_->setCurrentWidget(noResults_);
    } else {
        listStack_->setCurrentWidget(list_);
    }
    rebuildDetail();
}

// Puts the list's highlight where selection_ says. A selected series without a visible row leaves
// the list without a current row, but selection_ keeps its key, so the highlight returns once the
// filter lets the series through again.
void ExploreSeriesView::showSelectionInList() {
    // Both clear() and setCurrentIndex() can report a change of current row; this flag keeps the
    // handler from calling select() for them.
    selecting_ = true;
    list_->selectionModel()->clear();
    if (selection_) {
        for (std::size_t row = 0; row < visible_.size(); ++row) {
            if (visible_[row]->key == *selection_) {
                const QModelIndex index = model_->index(static_cast<int>(row));
                list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                break;
            }
        }
    }
    selecting_ = false;
}

void ExploreSeriesView::setSearch(const std::string& text) {
    // Also ends the round trip when the field reports the text it has just been given.
    if (text == search_) {
        return;
    }
    search_ = text;
    // On the empty page the text is only kept; build() puts it to use when the split appears.
    if (!split_) {
        return;
    }
    column_->searchField()->update(search_, "Filter series");
    // The search changes only the rows: the detail stays as it is.
    visible_ = ExploreSeriesRules::visibleSeries(snapshot_->series, userState(), search_);
    model_->reset();
    showSelectionInList();
    if (visible_.empty()) {
        const QString title =
            search_.empty() ? QString("No Results") : "No Results for \u201C" + qt(search_) + "\u201D";
        noResults_->show("magnifyingglass", title.toStdString(), "Check the spelling or try a new search.", {}, {},
                         false, {});
        listStack_->setCurrentWidget(noResults_);
    } else {
        listStack_->setCurrentWidget(list_);
    }
}

// Takes a key, or nothing to clear the selection. The key is not checked against the snapshot: an
// unknown one shows the detail without a series. Without a split it is only remembered, for the
// next build().
void ExploreSeriesView::select(const std::optional<std::string>& key) {
    if (key == selection_) {
        return;
    }
    selection_ = key;
    // A date picked on one series' chart never carries over to another.
    selectedDate_.reset();
    if (split_) {
        showSelectionInList();
        rebuildDetail();
    }
}

// Replaces only the link below the chart, not the whole detail: the date usually comes from that
// very chart, which has to stay in place while it is being used.
void ExploreSeriesView::setSelectedDate(std::optional<Date> date) {
    if (date == selectedDate_) {
        return;
    }
    selectedDate_ = date;
    if (chart_) {
        chart_->setSelectedDate(selectedDate_);
    }
    rebuildChartLink();
}

// Sets up the rename before the dialog exists: the dialog never reports its starting text, so
// newName_ must hold it in case the user presses Rename at once. The series is copied so that a
// new snapshot in the meantime cannot pull it away.
void ExploreSeriesView::startRename(const ExploreSeries& series) {
    newName_ = displayName(series);
    renaming_ = series;
    if (dialog_) {
        // The replaced dialog must not be heard any more: its finished handler would reset
        // renaming_, which by now belongs to the new rename.
        dialog_->disconnect(this);
        dialog_->deleteLater();
    }
    dialog_ = new ExploreSeriesRenameDialog(
        newName_, [this](const std::string& text) { newName_ = text; }, [this] { commitRename(); }, this);
    // The handler below compares against this pointer, so that a dialog finishing late does not
    // clear dialog_ when it already names another one.
    ExploreSeriesRenameDialog* shown = dialog_;
    connect(shown, &QDialog::finished, this, [this, shown] {
        // However the dialog closes, the rename is over.
        renaming_.reset();
        if (dialog_ == shown) {
            dialog_ = nullptr;
        }
        shown->deleteLater();
    });
    // Returns at once rather than waiting for an answer; the rest of the rename comes through the
    // callbacks and finished.
    dialog_->open();
}

void ExploreSeriesView::setNewName(const std::string& text) {
    newName_ = text;
    // Setting the same text again would move the cursor to the end, so the field is left alone
    // when it already agrees. A real change comes back through `edited` with the same text and
    // stops there.
    if (dialog_ && dialog_->nameField()->text().toStdString() != text) {
        dialog_->nameField()->setText(qt(text));
    }
}

// Looks only among the direct children of the window this page is in at the moment, so the answer
// can change when the page is moved. Null means that edits are made without an undo step.
QUndoStack* ExploreSeriesView::undoStack() const {
    QWidget* top = window();
    return top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Called when the page is shown and before each edit, as the stack may have appeared or changed
// since. The unique connection makes the repeats harmless: a second one to the same stack is
// refused, so one step brings one refresh. It works only with a member function as the slot, not
// with a lambda.
void ExploreSeriesView::watchUndoStack() {
    if (QUndoStack* stack = undoStack()) {
        // Undo and redo of the window restore the user state behind the
        // page's back; the list and the detail follow once the step is
        // over. Queued, so that a stack cleared while its window closes
        // never reaches a page half taken down.
        connect(stack, &QUndoStack::indexChanged, this, &ExploreSeriesView::refresh,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

void ExploreSeriesView::commitRename() {
    // Without a rename in progress newName_ belongs to no series, and there is no key to store it
    // under.
    if (!renaming_) {
        return;
    }
    const std::string key = renaming_->key;
    watchUndoStack();
    // Wraps the window's stack for this one edit. It stays empty when the window has none, and the
    // rule then gets null, which makes the change without an undo step.
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreSeriesRules::rename(store_.explore().user(), undo ? &*undo : nullptr, key, newName_);
    // The dialog closes right after this and resets it again, which does no harm; clearing it here
    // means that a second commit finds nothing to do.
    renaming_.reset();
    recompute();
}

void ExploreSeriesView::hideSeries(const ExploreSeries& series) {
    const std::string key = series.key;
    watchUndoStack();
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreSeriesRules::hide(store_.explore().user(), undo ? &*undo : nullptr, key);
    // The row goes, but selection_ is left as it is: a hidden series that was selected stays in
    // the detail, from whose menu the hidden ones can be brought back.
    recompute();
}

void ExploreSeriesView::showHiddenSeries() {
    watchUndoStack();
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreSeriesRules::showHiddenSeries(store_.explore().user(), undo ? &*undo : nullptr);
    // Brings the returned rows back into the list and, if the selected series was among them, its
    // highlight too.
    recompute();
}

void ExploreSeriesView::copyChecklist(const ExploreSeries& series) {
    // Without a locale or zone given, the dates are written in the user's own.
    exploreCopyText(ExploreSeriesRules::checklist(series));
}

void ExploreSeriesView::open(const ExploreSeries::Occurrence& occurrence, const ExploreSeries& series) {
    // The ids of the whole series go along with the chosen one, so that the review can step to the
    // meetings before and after it.
    store_.openExploreMeeting(occurrence.meetingID, ExploreSeriesRules::sequence(series));
}

// The caller owns the menu and must keep it alive while it is open; with an unknown key it comes
// back empty, not null.
std::unique_ptr<QMenu> ExploreSeriesView::menuFor(const std::string& key) {
    auto menu = std::make_unique<QMenu>(this);
    fillMenu(*menu, key);
    return menu;
}

// Shared by the list's context menu and the detail's Actions button, so both offer the same items.
// It only adds: a menu used more than once has to be cleared first.
void ExploreSeriesView::fillMenu(QMenu& menu, const std::string& key) {
    if (!ExploreSeriesRules::find(snapshot_->series, key)) {
        return;
    }
    for (const ExploreSeriesRules::MenuItem& item : ExploreSeriesRules::menu(userState())) {
        QAction* action = item.symbol ? menu.addAction(SymbolIcon::icon(*item.symbol), qt(item.title))
                                      : menu.addAction(qt(item.title));
        // Looked up again when chosen: the snapshot may be newer by then.
        connect(action, &QAction::triggered, this, [this, key, what = item.action] {
            const ExploreSeries* series = ExploreSeriesRules::find(snapshot_->series, key);
            switch (what) {
            case ExploreSeriesRules::MenuItem::Action::rename:
                if (series) {
                    startRename(*series);
                }
                break;
            case ExploreSeriesRules::MenuItem::Action::hide:
                if (series) {
                    hideSeries(*series);
                }
                break;
            // Needs no series, so it works even when the one the menu was opened for has gone.
            case ExploreSeriesRules::MenuItem::Action::showHidden:
                showHiddenSeries();
                break;
            }
        });
    }
}

// Called when the picked date changes and once while the detail is built. It leaves either one
// link in a visible holder or no link and a hidden holder, so that an empty holder takes no room
// in the card.
void ExploreSeriesView::rebuildChartLink() {
    if (!chartLinkHolder_) {
        return;
    }
    if (chartLink_) {
        // Hidden at once because the deletion waits for the event loop; otherwise the old link
        // would stand beside the new one until then.
        chartLink_->hide();
        chartLink_->deleteLater();
        chartLink_ = nullptr;
    }
    const ExploreSeries* series = selectedSeries();
    // Null without a series, without a picked date or without occurrences; all three end in the
    // same hidden holder.
    const ExploreSeries::Occurrence* nearest =
        series ? ExploreSeriesRules::selectedOccurrence(*series, selectedDate_) : nullptr;
    if (!nearest) {
        chartLinkHolder_->hide();
        return;
    }
    // Copied because the link's callback can run after a new snapshot has freed the one `nearest`
    // points into. Only the series is looked up again, and the click does nothing if that has
    // gone.
    const ExploreSeries::Occurrence occurrence = *nearest;
    const std::string key = series->key;
    chartLink_ = new ExploreMeetingLink(occurrence.title, occurrence.startedAt,
                                        exploreDurationText(occurrence.duration), [this, occurrence, key] {
                                            if (const ExploreSeries* current =
                                                    ExploreSeriesRules::find(snapshot_->series, key)) {
                                                open(occurrence, *current);
                                            }
                                        });
    chartLink_->setObjectName("exploreSeriesChartLink");
    chartLinkHolder_->layout()->addWidget(chartLink_);
    chartLinkHolder_->show();
}

// Makes the whole pane anew from the selected series, card by card from top to bottom, rather than
// changing the old one. Cards without content are left out, except for the carry-over card, which
// then says so. Without a selected series the pane shows its placeholder.
void ExploreSeriesView::rebuildDetail() {
    if (!detailHolder_) {
        return;
    }
    // The old pane may hold the menu or button being used: it goes once the
    // event is over.
    if (detail_) {
        detail_->hide();
        detail_->deleteLater();
        detail_ = nullptr;
    }
    // All of these were inside the old pane, which is deleted later. Cleared now, so that no
    // method reaches into it meanwhile and those not made again stay null.
    actions_ = nullptr;
    checklist_ = nullptr;
    chart_ = nullptr;
    chartLinkHolder_ = nullptr;
    chartLink_ = nullptr;
    meetings_ = nullptr;
    const ExploreSeries* series = selectedSeries();
    std::vector<QWidget*> parts;
    if (series) {
        // The callbacks below capture this copy and never `series`, which leads into a snapshot
        // that may be replaced while the pane is still on screen.
        const std::string key = series->key;
        const QColor secondary = secondaryOf(theme_);

        // Header: the shown name over the status and cadence; the Actions
        // menu at the far end.
        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(4);
        auto* name = plainLabel(qt(displayName(*series)), TextStyle::title, header);
        name->setObjectName("exploreSeriesTitle");
        setTextStyle(name, TextStyle::title, QFont::DemiBold);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setWordWrap(true);
        titles->addWidget(name);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(statusBadge(theme_, series->status, header), 0, Qt::AlignVCenter);
        if (const std::string cadenceName = ExploreSeriesRules::cadenceText(*series); !cadenceName.empty()) {
            auto* cadence = plainLabel(qt(cadenceName), TextStyle::body, header);
            cadence->setObjectName("exploreSeriesCadence");
            setTextColor(cadence, ColorRole::secondaryText);
            line->addWidget(cadence, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        titles->addLayout(line);
        headerRow->addLayout(titles, 1);
        actions_ = new QToolButton(header);
        actions_->setObjectName("exploreSeriesActions");
        actions_->setIcon(SymbolIcon::icon("ellipsis.circle"));
        actions_->setText("Actions");
        actions_->setAccessibleName("Actions");
        actions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        actions_->setPopupMode(QToolButton::InstantPopup);
        // The button does not take ownership in setMenu(), so the menu is made its child to be
        // deleted with it.
        auto* menu = new QMenu(actions_);
        // Filled when opened, so that it offers what holds at that moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, key] {
            // Without this each opening would add the items once more.
            menu->clear();
            fillMenu(*menu, key);
        });
        actions_->setMenu(menu);
        headerRow->addWidget(actions_, 0, Qt::AlignTop);
        parts.push_back(header);

        // The four figures.
        std::vector<QWidget*> tiles;
        for (const ExploreSeriesRules::Tile& tile : ExploreSeriesRules::tiles(*series)) {
            tiles.push_back(new ExploreStatTile(tile.title, tile.value, tile.detail, std::nullopt, secondary));
        }
        parts.push_back(new ExploreStatRow(std::move(tiles)));

        // Bring to the next one.
        std::vector<QWidget*> carry;
        // Stands in for the rows; the loop further down then runs zero times, no button is offered
        // and the card has no subtitle.
        if (series->carryOver.empty()) {
            auto* nothing = new QWidget;
            auto* nothingRow = new QHBoxLayout(nothing);
            nothingRow->setContentsMargins(0, 0, 0, 0);
            nothingRow->setSpacing(6);
            auto* symbol = new QLabel(nothing);
            // The symbol follows the height of the page's font, and the pixel ratio keeps it sharp
            // on scaled displays.
            const int side = QFontMetrics(font()).height();
            symbol->setPixmap(SymbolIcon::tinted("checkmark.circle", side, devicePixelRatioF(), secondary));
            nothingRow->addWidget(symbol);
            auto* text = plainLabel("Nothing left open.", TextStyle::body, nothing);
            text->setObjectName("exploreSeriesNothingOpen");
            setTextColor(text, ColorRole::secondaryText);
            nothingRow->addWidget(text);
            nothingRow->addStretch(1);
            carry.push_back(nothing);
        }
        const QColor blue = Theme::toQColor(theme_.named(Theme::Named::blue));
        const QColor orange = roleColor(theme_, ColorRole::concern);
        // The limit never exceeds the number of items, so the index is in range. With 15 items 12
        // rows are made; the rest show only in the tile's count and in the copied checklist.
        for (std::size_t index = 0; index < ExploreSeriesRules::carryOverRows(*series); ++index) {
            const ExploreSeries::Item& item = series->carryOver[index];
            ExploreMomentRow::Options options;
            const bool question = item.kind == ExploreSeries::Item::Kind::question;
            options.badge = question ? "Question" : "Action";
            options.badgeTint = question ? orange : blue;
            options.showsMeeting = true;
            options.lineLimit = 3;
            carry.push_back(new ExploreMomentRow(theme_, store_, item.moment, options));
        }
        // checklist_ stays null below two items, so code using it has to allow for that.
        if (ExploreSeriesRules::offersChecklist(*series)) {
            checklist_ = new QPushButton(SymbolIcon::icon("checklist"), "Copy as Checklist");
            checklist_->setObjectName("exploreSeriesCopyChecklist");
            setTextStyle(checklist_, TextStyle::callout);
            connect(checklist_, &QPushButton::clicked, this, [this, key] {
                // Copies from the series as it is at the click, not as it was when the button was
                // made.
                if (const ExploreSeries* current = ExploreSeriesRules::find(snapshot_->series, key)) {
                    copyChecklist(*current);
                }
            });
            auto* buttonRow = new QWidget;
            auto* buttons = new QHBoxLayout(buttonRow);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->addWidget(checklist_);
            buttons->addStretch(1);
            carry.push_back(buttonRow);
        }
        auto* carryCard =
            new ExploreCard(std::string("Bring to the next one"), ExploreSeriesRules::carryOverSubtitle(*series),
                            stacked(carry, 10));
        carryCard->setObjectName("exploreSeriesCarryOver");
        parts.push_back(carryCard);

        // Decided last time.
        if (!series->lastDecisions.empty()) {
            std::vector<QWidget*> decided;
            for (const ExploreSeries::Item& item : series->lastDecisions) {
                ExploreMomentRow::Options options;
                options.lineLimit = 3;
                decided.push_back(new ExploreMomentRow(theme_, store_, item.moment, options));
            }
            auto* card = new ExploreCard(std::string("Decided last time"), std::nullopt, stacked(decided, 10));
            card->setObjectName("exploreSeriesDecisions");
            parts.push_back(card);
        }

        // Length of each meeting, and the meeting nearest a picked date.
        chart_ = new ExploreSeriesChart(theme_, *series, store_.explore().calendar());
        // A refresh or a new theme rebuilds the pane while a date may be picked, so the new chart
        // has to take it over. Done before `picked` is set, so nothing can be reported back from
        // here.
        chart_->setSelectedDate(selectedDate_);
        chart_->picked = [this](std::optional<Date> date) { setSelectedDate(date); };
        // A fixed place in the card for a link that comes and goes: rebuildChartLink() fills and
        // empties it without touching the card or the chart.
        chartLinkHolder_ = new QWidget;
        auto* linkLayout = new QVBoxLayout(chartLinkHolder_);
        linkLayout->setContentsMargins(0, 0, 0, 0);
        auto* lengthCard = new ExploreCard(std::string("Length of each meeting"),
                                           std::string("The line marks the typical length"),
                                           stacked({chart_, chartLinkHolder_}, 8));
        lengthCard->setObjectName("exploreSeriesLengths");
        parts.push_back(lengthCard);
        // Waits until the holder has its layout, to which the link is added; it also hides the
        // holder when no date is picked.
        rebuildChartLink();

        // Keeps coming up.
        if (!series->recurringTopics.empty()) {
            auto* words = new QWidget;
            auto* flow = new ExploreFlowLayout(6, words);
            const QColor accent = Theme::toQColor(theme_.accent());
            for (const std::string& word : series->recurringTopics) {
                auto* badge = new ExploreBadge(qt(word), accent, words);
                setTextStyle(badge, TextStyle::callout, QFont::DemiBold);
                flow->addWidget(badge);
            }
            auto* card = new ExploreCard(std::string("Keeps coming up"),
                                         std::string("Words heard in at least half the meetings"), words);
            card->setObjectName("exploreSeriesTopics");
            parts.push_back(card);
        }

        // Who speaks.
        if (!series->participants.empty()) {
            std::vector<QWidget*> speakers;
            // With 11 participants the first 8 in stored order are shown, with 5 all of them.
            const std::size_t shown = std::min(series->participants.size(), ExploreSeriesRules::speakerLimit);
            for (std::size_t index = 0; index < shown; ++index) {
                const auto& [person, count] = series->participants[index];
                auto* speaker = new QWidget;
                auto* row = new QHBoxLayout(speaker);
                row->setContentsMargins(0, 0, 0, 0);
                row->addWidget(plainLabel(qt(person), TextStyle::body, speaker));
                row->addStretch(1);
                auto* figure =
                    plainLabel(qt(ExploreSeriesRules::speakerCount(count, series->count())), TextStyle::body, speaker);
                setTextColor(figure, ColorRole::secondaryText);
                row->addWidget(figure);
                speakers.push_back(speaker);
            }
            auto* card = new ExploreCard(std::string("Who speaks"), std::nullopt, stacked(speakers, 6));
            card->setObjectName("exploreSeriesSpeakers");
            parts.push_back(card);
        }

        // Meetings, newest first.
        meetings_ = new ExploreSeriesMeetings(*series, [this, key](const ExploreSeries::Occurrence& occurrence) {
            // The occurrence comes from the meetings list, but the sequence to step through is
            // taken from the current series; a click does nothing when that is gone.
            if (const ExploreSeries* current = ExploreSeriesRules::find(snapshot_->series, key)) {
                open(occurrence, *current);
            }
        });
        auto* meetingsCard = new ExploreCard(std::string("Meetings"), std::nullopt, meetings_);
        meetingsCard->setObjectName("exploreSeriesMeetings");
        parts.push_back(meetingsCard);
    }
    // Made in both cases: without a series `parts` is empty and the first argument asks for the
    // placeholder text and symbol.
    detail_ =
        new ExploreDetail(series == nullptr, "Select a series", "repeat", std::move(parts), detailHolder_);
    detailHolder_->layout()->addWidget(detail_);
}

// The page may not yet be in its window when it is constructed, so the undo stack is looked for
// here. The first row is also selected here, but only when no key is set, so showing the page
// again keeps the user's choice.
void ExploreSeriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchUndoStack();
    if (!selection_ && !visible_.empty()) {
        select(visible_.front()->key);
    }
}

} // namespace mirvak
