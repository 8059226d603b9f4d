/*
 * Shows the topics of a snapshot as a filtered, searchable list beside a detail pane for the
 * selected one. The snapshot and the user's state go through visibleTopics() into fillList(),
 * which resets the list model; the selection is kept as a term and read by showSelectionInList()
 * and showDetail(). Pinning, hiding and tracking write to the user store, and its change signal
 * brings the page back through refresh(). The model holds plain pointers into the snapshot, so a
 * new snapshot must be followed at once by a refill or a rebuild. The filling_ flag keeps the
 * page's own changes to the current row from being read as the user's choice.
 */
#include "Mirvak/explore-views/ExploreTopicsView.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreFlowLayout.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePeopleRules.h"
#include "Mirvak/explore-views/ExploreSparkline.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreStatRow.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore-views/ExploreTopicsChart.h"
#include "Mirvak/explore-views/TrendBadge.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace mirvak {

namespace {

// sizeHint() and paint() share the paddings and the line gap, so the height asked for and the
// height used change together.
constexpr int rowPadding = 8;
constexpr int verticalPadding = 2;
constexpr int lineGap = 2;
constexpr int partGap = 6;
constexpr int sparklineWidth = 64;
constexpr int sparklineHeight = 20;
constexpr double hiddenOpacity = 0.5;

// The size is passed along because a string_view need not end in a zero byte.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One topic row, painted: the pin and the title over the trend badge and
// the meeting count, and the weekly sparkline at the end. A hidden topic's
// row is drawn at half opacity.
class TopicRowDelegate : public QStyledItemDelegate {
public:
    TopicRowDelegate(const Theme& theme, QObject* parent) : QStyledItemDelegate(parent), theme_(theme) {}

    // The cached pins are tinted with a colour of the former theme, so they must go when the theme
    // changes. The caller has to cause the repaint.
    void setTheme(const Theme& theme) {
        theme_ = theme;
        pins_.clear();
    }

    // The height depends on the font alone, which is what lets the list use uniform item sizes.
    // With two lines of 30 pixels in all it is max(20, 30) + 4 + 8 = 42; with a tiny font the
    // sparkline's 20 pixels set the floor, giving 32. The width of 0 claims no room of its own.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int lines = QFontMetrics(titleFont(option.font)).height() + lineGap +
                          static_cast<int>(std::ceil(ExploreBadge::size("Rising", badgeFont(option.font)).height()));
        return {0, std::max(sparklineHeight, lines) + 2 * verticalPadding + 8};
    }

    // Only the background panel comes from the style; the texts, the pin, the badge and the
    // sparkline are painted by hand from the model's roles. Without a widget there is no style to
    // ask and no panel is drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        base.icon = QIcon();
        const QWidget* widget = option.widget;
        if (QStyle* style = widget ? widget->style() : nullptr) {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& palette = option.palette;
        const QColor primary =
            selected ? palette.color(QPalette::HighlightedText) : roleColor(palette, ColorRole::primaryText);
        const QColor secondary =
            selected ? palette.color(QPalette::HighlightedText) : roleColor(palette, ColorRole::secondaryText);

        // The view hands the same painter to the next row, so opacity, font, pen and render hint
        // must be put back at the end. The panel is already drawn here, so the selection highlight
        // of a hidden topic keeps its full strength while its contents fade.
        painter->save();
        if (index.data(ExploreTopicsView::hiddenRole).toBool()) {
            painter->setOpacity(hiddenOpacity);
        }
        // QRect::right() is the last pixel inside, hence the + 1 below. For a row 300 wide
        // starting at 0, bounds runs from 8 to 291, the sparkline starts at 291 + 1 - 64 = 228,
        // and the texts must end by 218.
        const QRect bounds = option.rect.adjusted(rowPadding, verticalPadding, -rowPadding, -verticalPadding);

        // The sparkline at the end, centred vertically.
        const QRectF spark(bounds.right() + 1 - sparklineWidth, bounds.center().y() - sparklineHeight / 2.0 + 0.5,
                           sparklineWidth, sparklineHeight);
        std::vector<std::int64_t> weekly;
        // Unpacks the list of qlonglong values that the model's weeklyRole packs, in the same
        // order.
        for (const QVariant& value : index.data(ExploreTopicsView::weeklyRole).toList()) {
            weekly.push_back(value.toLongLong());
        }
        painter->setRenderHint(QPainter::Antialiasing);
        ExploreSparkline::paint(*painter, spark, weekly,
                                selected ? palette.color(QPalette::HighlightedText) : Theme::toQColor(theme_.accent()));

        const int textLeft = bounds.left();
        const int textRight = static_cast<int>(spark.left()) - 10;
        const QFont title = titleFont(option.font);
        const QFont caption = textFont(option.font, TextStyle::caption);
        const QFont badge = badgeFont(option.font);
        const QFontMetrics titleMetrics(title);
        const QFontMetrics captionMetrics(caption);
        const auto trend = static_cast<ExploreTopic::Trend>(index.data(ExploreTopicsView::trendRole).toInt());
        const QString trendText = TrendBadge::text(trend);
        const QSizeF badgeSize = ExploreBadge::size(trendText, badge);
        // The badge and the caption can differ in height; the line takes the taller, and both are
        // centred in it.
        const int secondLine = std::max(captionMetrics.height(), static_cast<int>(std::ceil(badgeSize.height())));
        const int block = titleMetrics.height() + lineGap + secondLine;
        // Centres the two lines as one block. With bounds 38 high from 0, center().y() is 18, and
        // a block of 30 starts at 18 - 15 + 1 = 4, leaving 4 pixels above and 4 below.
        const int top = bounds.center().y() - block / 2 + 1;

        // Line one: the orange pin of a pinned topic, then the title.
        int x = textLeft;
        // The title moves right by the pin's side and a gap even when the symbol could not be
        // drawn, so pinned titles line up with each other.
        if (index.data(ExploreTopicsView::pinnedRole).toBool()) {
            const int side = QFontMetrics(caption).height();
            drawPin(*painter, QPoint(x, top + (titleMetrics.height() - side) / 2), side, option);
            x += side + partGap;
        }
        painter->setFont(title);
        painter->setPen(primary);
        // In a very narrow row the sparkline can start left of the text; the room is then 0 rather
        // than negative.
        const int titleRoom = std::max(0, textRight - x);
        painter->drawText(QRect(x, top, titleRoom, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRoom));

        // Line two: the trend badge and the meeting count.
        const int lineTop = top + titleMetrics.height() + lineGap;
        const QRectF badgeRect(textLeft, lineTop + (secondLine - badgeSize.height()) / 2.0, badgeSize.width(),
                               badgeSize.height());
        ExploreBadge::paint(*painter, badgeRect, trendText,
                            selected ? palette.color(QPalette::HighlightedText) : TrendBadge::tint(theme_, trend),
                            badge);
        // The badge's fractional width is rounded up, so the count never starts on top of it.
        const int countLeft = textLeft + static_cast<int>(std::ceil(badgeSize.width())) + partGap;
        painter->setFont(caption);
        painter->setPen(secondary);
        const QRect countRect(countLeft, lineTop, std::max(0, textRight - countLeft), secondLine);
        painter->drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(index.data(ExploreTopicsView::captionRole).toString(),
                                                    Qt::ElideRight, countRect.width()));
        painter->restore();
    }

    // Measuring and painting both take their fonts from here; a font changed in only one of them
    // would make the texts miss the row's height.
    static QFont titleFont(const QFont& base) { return textFont(base, TextStyle::body, QFont::Medium); }
    static QFont badgeFont(const QFont& base) { return textFont(base, TextStyle::caption2, QFont::DemiBold); }

private:
    void drawPin(QPainter& painter, QPoint at, int side, const QStyleOptionViewItem& option) const {
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        const QString key = QString::number(side) + "@" + QString::number(ratio);
        auto found = pins_.find(key);
        if (found == pins_.end()) {
            found = pins_.emplace(key, SymbolIcon::tinted("pin.fill", side, ratio, roleColor(theme_, ColorRole::concern)))
                        .first;
        }
        if (!found->second.isNull()) {
            painter.drawPixmap(at, found->second);
        }
    }

    Theme theme_;
    // Mutable because paint() is const and fills it; emptied by setTheme().
    mutable std::map<QString, QPixmap> pins_;
};

// Stacks the parts from top to bottom. Adding them to the layout makes the holder their parent, so
// whoever takes the holder owns them as well. No parts give an empty holder, not null.
QWidget* column(const std::vector<QWidget*>& parts, int spacing) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    for (QWidget* part : parts) {
        stack->addWidget(part);
    }
    return holder;
}

} // namespace

// The topics the list shows, their row values read when drawn.
class ExploreTopicsListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The pointers are borrowed and must stay valid until the next reset, while the two sets are
    // copied. A pin toggled in the store therefore shows only after another reset. Resetting also
    // drops the view's current row, which fillList() puts back by term.
    void reset(std::vector<const ExploreTopic*> topics, const ExploreUserState& state) {
        beginResetModel();
        topics_ = std::move(topics);
        pinned_ = state.pinnedTopics;
        hidden_ = state.hiddenTopics;
        endResetModel();
    }

    const std::vector<const ExploreTopic*>& topics() const { return topics_; }

    // A list has no children, so a valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(topics_.size());
    }

    // Reads the topic on demand through the borrowed pointer. An index outside the rows, or a role
    // not handled below, gives an empty QVariant.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
            return {};
        }
        const ExploreTopic& topic = *topics_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(topic.title);
        // The term identifies a topic for selection, menus, pins and hiding; the title is only
        // what is displayed.
        case ExploreTopicsView::termRole: return QString::fromStdString(topic.term);
        case ExploreTopicsView::pinnedRole: return pinned_.count(topic.term) > 0;
        case ExploreTopicsView::hiddenRole: return hidden_.count(topic.term) > 0;
        case ExploreTopicsView::trendRole: return static_cast<int>(topic.trend);
        case ExploreTopicsView::captionRole:
            return QString::fromStdString(ExploreTopicsRules::meetingCountText(topic.meetingCount()));
        case ExploreTopicsView::weeklyRole: {
            QVariantList weekly;
            weekly.reserve(static_cast<qsizetype>(topic.weekly.size()));
            for (std::int64_t count : topic.weekly) {
                weekly.push_back(static_cast<qlonglong>(count));
            }
            return weekly;
        }
        case Qt::AccessibleTextRole: {
            // One element for assistive technology: the row's texts together.
            QStringList spoken;
            // "Pinned" comes first and "Hidden" after the meeting count. Both are spoken because
            // sight alone would otherwise tell them, by the pin and the faded row.
            if (pinned_.count(topic.term) > 0) {
                spoken << "Pinned";
            }
            spoken << QString::fromStdString(topic.title) << TrendBadge::text(topic.trend)
                   << QString::fromStdString(ExploreTopicsRules::meetingCountText(topic.meetingCount()));
            if (hidden_.count(topic.term) > 0) {
                spoken << "Hidden";
            }
            spoken << QString::fromStdString(ExploreSparkline::accessibleText(topic.weekly));
            return spoken.join(", ");
        }
        default: return {};
        }
    }

private:
    // Borrowed from the snapshot that the view holds.
    std::vector<const ExploreTopic*> topics_;
    std::set<std::string> pinned_;
    std::set<std::string> hidden_;
};

// The saved filter is read before build() runs, so the right segment starts out checked. No topic
// is selected yet; the first showEvent() does that, unless a caller has chosen one by then.
ExploreTopicsView::ExploreTopicsView(const Theme& theme, RecorderStore& store,
                                     std::shared_ptr<const ExploreSnapshot> snapshot, QUndoStack* undoStack,
                                     QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)),
      filter_(ExploreTopicsRules::filterOrDefault(store.defaults().string(ExploreTopicsRules::filterKey))) {
    setObjectName("exploreTopicsView");
    // A stack given here is used for the life of the page; without one, undo() looks for the
    // window's stack at each change.
    if (undoStack) {
        givenUndo_ = std::make_unique<ExploreUndoStack>(undoStack);
    }
    // Pins, hidden topics and trackers change here, on another page or by
    // an undo step: the page follows the user's state whoever changed it.
    connect(&store_.explore(), &ExploreModel::userStateChanged, this, &ExploreTopicsView::refresh);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    build();
}

// Defined here, where ExploreUndoStack is a complete type, as destroying the unique_ptr members
// requires.
ExploreTopicsView::~ExploreTopicsView() = default;

// Makes either the empty state or the split of list and detail, after discarding the former one.
// It runs from the constructor and when setSnapshot() goes from no topics to some or back. The
// filter, the hidden switch and the selection are members, so they outlive the widgets and are
// applied to the new ones.
void ExploreTopicsView::build() {
    if (empty_) {
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (split_) {
        split_->deleteLater();
        split_ = nullptr;
    }
    // These point at widgets and objects that go away with the split. Null is how fillList(),
    // showDetail(), setFilter() and the rest know that there is no list at present.
    column_ = nullptr;
    list_ = nullptr;
    model_ = nullptr;
    listStack_ = nullptr;
    filters_ = nullptr;
    more_ = nullptr;
    showHidden_ = nullptr;
    noResults_ = nullptr;
    detail_ = nullptr;
    actions_ = nullptr;
    chart_ = nullptr;
    related_.clear();
    links_.clear();

    // No snapshot and a snapshot without topics look the same to the user. Returning here leaves
    // the pointers above null.
    if (!snapshot_ || snapshot_->topics.empty()) {
        empty_ = new ExploreEmptyState("No Topics Yet", "number",
                                       "Topics appear when the same subject comes up in at least two transcribed "
                                       "meetings.",
                                       this);
        layout_->addWidget(empty_);
        return;
    }

    // The segmented trend filter and the "More options" menu, side by side.
    auto* accessory = new QWidget;
    auto* controls = new QHBoxLayout(accessory);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(6);
    auto* picker = new QWidget(accessory);
    picker->setObjectName("exploreTopicsFilter");
    picker->setAccessibleName("Show");
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    filters_ = new QButtonGroup(picker);
    filters_->setExclusive(true);
    // Button ids count up from 0 in the order of ExploreTopicsRules::filters. The click handler
    // uses the id as an index into that array, while setFilter() finds the button by the filter's
    // integer value, so the enum's values must match the positions in the array.
    int number = 0;
    for (Filter each : ExploreTopicsRules::filters) {
        auto* button = new QToolButton(picker);
        button->setText(qt(ExploreTopicsRules::title(each)));
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setChecked(each == filter_);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        filters_->addButton(button, number++);
        segments->addWidget(button);
    }
    // idClicked reports clicks, not calls to setChecked(), so setFilter() can check a button
    // without being called again.
    connect(filters_, &QButtonGroup::idClicked, this,
            [this](int id) { setFilter(ExploreTopicsRules::filters[static_cast<std::size_t>(id)]); });
    controls->addWidget(picker, 0, Qt::AlignVCenter);
    controls->addStretch(1);

    more_ = new QToolButton(accessory);
    more_->setObjectName("exploreTopicsMore");
    more_->setIcon(SymbolIcon::icon("ellipsis.circle"));
    more_->setText(QStringLiteral("\u2026"));
    // Where the symbol is not available, the ellipsis text set above is shown, so the button never
    // comes out blank.
    more_->setToolButtonStyle(more_->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    more_->setAccessibleName("More options");
    more_->setToolTip("More options");
    more_->setAutoRaise(true);
    more_->setPopupMode(QToolButton::InstantPopup);
    auto* moreMenu = new QMenu(more_);
    showHidden_ = moreMenu->addAction("Show Hidden Topics");
    showHidden_->setCheckable(true);
    // Set before the signal is connected, so putting back a kept choice is not handled as a new
    // one.
    showHidden_->setChecked(showsHidden_);
    connect(showHidden_, &QAction::toggled, this, [this](bool checked) { setShowsHidden(checked); });
    more_->setMenu(moreMenu);
    controls->addWidget(more_, 0, Qt::AlignVCenter);

    // The list, with the no-results view in its place when it is empty.
    list_ = new QListView;
    list_->setObjectName("exploreTopicsList");
    list_->setAccessibleName("Topics");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Holds only as long as the delegate's sizeHint() does not depend on the topic.
    list_->setUniformItemSizes(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view does not own its delegate; the list is made its parent so that it goes with the list.
    // setTheme() casts the delegate back to this type, so replacing it with another kind means
    // changing that cast too.
    list_->setItemDelegate(new TopicRowDelegate(theme_, list_));
    model_ = new ExploreTopicsListModel(list_);
    list_->setModel(model_);
    // Must come after setModel(), which gives the view its selection model. Moves made under
    // filling_ are the page showing its own state. An invalid index, as when a reset drops the
    // current row, must not clear the selection.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!filling_ && current.isValid()) {
            setSelection(current.data(termRole).toString().toStdString());
        }
    });
    // The position is in viewport coordinates, for indexAt() as well as for mapToGlobal(). popup()
    // returns at once, so the menu cannot be deleted here and deletes itself when closed. A click
    // below the last row opens nothing.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid()) {
            return;
        }
        QMenu* menu = topicMenu(index.data(termRole).toString().toStdString(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    noResults_ = new ArchiveEmptyStateView;
    noResults_->setObjectName("exploreTopicsNoResults");
    // The list column is narrow: the texts wrap inside it rather than
    // widen the view past its edges.
    for (QLabel* label : {noResults_->title(), noResults_->description()}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    listStack_ = new QStackedWidget;
    listStack_->addWidget(list_);
    listStack_->addWidget(noResults_);

    column_ = new ExploreListColumn(
        "Filter topics", [this](const std::string& text) { setSearch(text); }, accessory, listStack_);
    // A placeholder for the second place of the split; showDetail() below replaces the widget at
    // index 1.
    detail_ = new ExploreDetail(true, "Select a topic", "number", {});
    split_ = new ExploreSplit(column_, detail_, this);
    layout_->addWidget(split_);
    fillList();
    showDetail();
}

// Takes over a new snapshot with as little rebuilding as possible: the widgets are made anew only
// when the page gains its first topics or loses its last. Otherwise they stay and are refilled.
// The selection is a term, not a pointer, so it carries over; if the new snapshot lacks that term,
// the detail shows its placeholder.
void ExploreTopicsView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    const bool wasEmpty = !snapshot_ || snapshot_->topics.empty();
    snapshot_ = std::move(snapshot);
    const bool isEmpty = !snapshot_ || snapshot_->topics.empty();
    if (wasEmpty != isEmpty) {
        build();
        // showEvent() picks the first topic only once. If the page was first shown without topics,
        // that chance has passed, so the pick is made here when topics arrive.
        if (shown_ && !selection_ && !isEmpty) {
            const auto visible = visibleTopics();
            if (!visible.empty()) {
                setSelection(visible.front()->term);
            }
        }
        return;
    }
    if (!isEmpty) {
        // The model still points into the former snapshot, so it is refilled before anything else
        // reads it.
        fillList();
        showDetail();
    }
}

// While the page is empty the theme is only stored, and build() uses it later. Otherwise the
// delegate gets it, and the detail is made anew because its widgets took their colours when they
// were created.
void ExploreTopicsView::setTheme(const Theme& theme) {
    if (theme_ == theme) {
        return;
    }
    theme_ = theme;
    if (list_) {
        static_cast<TopicRowDelegate*>(list_->itemDelegate())->setTheme(theme_);
        fillList();
        showDetail();
    }
}

// Refills the list and leaves the detail as it is; the detail's topic menu reads the user's state
// each time it opens.
void ExploreTopicsView::refresh() {
    if (list_) {
        fillList();
    }
}

// The one place where filter, search and the hidden switch are combined, used for the rows and for
// picking a first topic. The pointers are good only while snapshot_ holds the same snapshot.
std::vector<const ExploreTopic*> ExploreTopicsView::visibleTopics() const {
    if (!snapshot_) {
        return {};
    }
    return ExploreTopicsRules::visibleTopics(snapshot_->topics, store_.explore().user().state(), filter_, search_,
                                             showsHidden_);
}

// The member is set first because both calls below read it. The term need not be in the list: a
// topic that the filter leaves out is still shown in the detail, with no row marked. An empty
// optional brings back the placeholder.
void ExploreTopicsView::setSelection(std::optional<std::string> term) {
    if (selection_ == term) {
        return;
    }
    selection_ = std::move(term);
    showSelectionInList();
    showDetail();
}

// The segment is checked even when the filter stays the same, so the control follows calls from
// code too. Saving and refilling happen only on a real change.
void ExploreTopicsView::setFilter(Filter filter) {
    if (filters_) {
        if (QAbstractButton* button = filters_->button(static_cast<int>(filter))) {
            button->setChecked(true);
        }
    }
    if (filter_ == filter) {
        return;
    }
    filter_ = filter;
    saveSetting(ExploreTopicsRules::rawValue(filter));
    fillList();
}

// Checking the action emits toggled, which calls this method again. Going from off to on, the
// inner call finds the action checked, stores true and refills the list; back in the outer call
// showsHidden_ equals shows, so the list is not filled twice.
void ExploreTopicsView::setShowsHidden(bool shows) {
    if (showHidden_ && showHidden_->isChecked() != shows) {
        showHidden_->setChecked(shows);
    }
    if (showsHidden_ == shows) {
        return;
    }
    showsHidden_ = shows;
    fillList();
}

// Typing arrives here through the column's callback, and text set from code is put into the field.
// Equal text stops before the refill.
void ExploreTopicsView::setSearch(const std::string& text) {
    if (column_) {
        column_->searchField()->update(text, "Filter topics");
    }
    if (search_ == text) {
        return;
    }
    search_ = text;
    fillList();
}

// Clears first, because the detail's menu is filled anew at each opening. A term that the snapshot
// does not have leaves the menu empty.
void ExploreTopicsView::fillTopicMenu(QMenu& menu, const std::string& term) {
    menu.clear();
    const ExploreTopic* shown = topic(term);
    if (!shown) {
        return;
    }
    const ExploreUserState& state = store_.explore().user().state();
    QPointer<ExploreTopicsView> self(this);
    auto add = [&](const ExploreTopicsRules::MenuItem& item, void (ExploreTopicsView::*change)(const std::string&)) {
        QAction* action = menu.addAction(SymbolIcon::icon(item.symbol), QString::fromStdString(item.title));
        // The term is captured by copy, since the reference ends with this call while the action
        // waits for its click.
        connect(action, &QAction::triggered, this, [self, term, change] {
            if (self) {
                ((*self).*change)(term);
            }
        });
        return action;
    };
    // The items are made from the state at this moment, so the wording for pinned and unpinned,
    // hidden and shown is settled when the menu is filled.
    add(ExploreTopicsRules::pinItem(state.pinnedTopics.count(term) > 0), &ExploreTopicsView::togglePinned);
    add(ExploreTopicsRules::hideItem(state.hiddenTopics.count(term) > 0), &ExploreTopicsView::toggleHidden);
    menu.addSeparator();
    QAction* track = add(ExploreTopicsRules::trackItem(), &ExploreTopicsView::trackKeyword);
    track->setEnabled(ExploreTopicsRules::canTrack(state, *shown));
}

// Filled once, unlike the detail's menu. The parent owns it, and a caller that wants it gone
// sooner must see to that, as the list's context menu does.
QMenu* ExploreTopicsView::topicMenu(const std::string& term, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("exploreTopicMenu");
    fillTopicMenu(*menu, term);
    return menu;
}

// The pointer returned is borrowed. A wrapper around the window's stack lasts only until the next
// call, which replaces it, so use it at once and do not keep it. It is null when the window has no
// stack.
ExploreUndoStack* ExploreTopicsView::undo() {
    if (givenUndo_) {
        return givenUndo_.get();
    }
    // The window's history: the page is made before it is placed in its
    // window, so it is looked up when a change is made.
    QWidget* top = window();
    // Only direct children of the window count, so a stack that belongs to some widget deeper
    // inside is not taken for the window's history.
    QUndoStack* stack = top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!stack) {
        windowUndo_.reset();
        return nullptr;
    }
    windowUndo_ = std::make_unique<ExploreUndoStack>(stack);
    return windowUndo_.get();
}

// Only the store is changed here; the list follows when userStateChanged calls refresh().
void ExploreTopicsView::togglePinned(const std::string& term) {
    ExploreTopicsRules::togglePinned(store_.explore().user(), undo(), term);
}

void ExploreTopicsView::toggleHidden(const std::string& term) {
    ExploreTopicsRules::toggleHidden(store_.explore().user(), undo(), term);
}

void ExploreTopicsView::trackKeyword(const std::string& term) {
    const ExploreTopic* shown = topic(term);
    // The menu item is disabled where tracking is not allowed; a stale
    // menu (the trackers changed while it was open) is checked again here.
    if (!shown || !ExploreTopicsRules::canTrack(store_.explore().user().state(), *shown)) {
        return;
    }
    // The new tracker's ID and time are supplied from here. The time comes from the model's clock,
    // the same one that the detail uses for "Last heard".
    ExploreTopicsRules::trackKeyword(store_.explore().user(), undo(), *shown, Uuid::random().text(),
                                     store_.explore().now());
}

// Selects the first visible topic the first time the page is shown, unless a topic was already
// chosen. Later shows change nothing, so coming back to the page keeps what was selected.
void ExploreTopicsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    if (!selection_) {
        const auto visible = visibleTopics();
        if (!visible.empty()) {
            setSelection(visible.front()->term);
        }
    }
}

// Brings the rows in line with snapshot, filter, search and user state, then marks the selected
// topic again, since the reset dropped the current row. The detail is not touched: a selected
// topic that drops out of the rows stays open beside the list.
void ExploreTopicsView::fillList() {
    if (!list_) {
        return;
    }
    const std::vector<const ExploreTopic*> visible = visibleTopics();
    filling_ = true;
    model_->reset(visible, store_.explore().user().state());
    filling_ = false;
    showSelectionInList();
    if (visible.empty()) {
        // A search for budget gives the title No Results for “budget”; when the filter alone
        // leaves nothing, it is plain "No Results".
        const QString title = search_.empty()
                                  ? QString("No Results")
                                  : "No Results for \u201C" + QString::fromStdString(search_) + "\u201D";
        noResults_->show("magnifyingglass", title.toStdString(), "Check the spelling or try a new search.", {}, {},
                         false, {});
        listStack_->setCurrentWidget(noResults_);
    } else {
        listStack_->setCurrentWidget(list_);
    }
}

int ExploreTopicsView::rowCount() const { return model_ ? model_->rowCount() : 0; }

// A row outside the list makes an invalid index, for which data() returns an empty value, so
// callers need not check the range.
QVariant ExploreTopicsView::rowData(int row, int role) const {
    return model_ ? model_->data(model_->index(row), role) : QVariant();
}

std::optional<int> ExploreTopicsView::currentRow() const {
    if (!list_ || !list_->currentIndex().isValid()) {
        return std::nullopt;
    }
    return list_->currentIndex().row();
}

// Finds the row by term, because row numbers change with each refill. filling_ is a plain flag,
// not a counter, so fillList() lowers it before calling this method, which raises it for itself.
void ExploreTopicsView::showSelectionInList() {
    if (!list_) {
        return;
    }
    filling_ = true;
    int found = -1;
    if (selection_) {
        const auto& topics = model_->topics();
        for (std::size_t row = 0; row < topics.size(); ++row) {
            if (topics[row]->term == *selection_) {
                found = static_cast<int>(row);
                break;
            }
        }
    }
    if (found >= 0) {
        list_->setCurrentIndex(model_->index(found));
    } else {
        // clear() drops the current index as well as the selection; clearing only the selection
        // would leave currentRow() reporting a row.
        list_->selectionModel()->clear();
    }
    filling_ = false;
}

// Searches the whole snapshot, not just the visible rows, so hidden and filtered topics can still
// be opened. Null when the term is gone.
const ExploreTopic* ExploreTopicsView::topic(const std::string& term) const {
    return snapshot_ ? ExploreTopicsRules::withTerm(snapshot_->topics, term) : nullptr;
}

// Replaces the whole detail pane rather than updating it. The members that point into the old pane
// are cleared first, and detailParts() fills them again for the new one.
void ExploreTopicsView::showDetail() {
    if (!split_) {
        return;
    }
    links_.clear();
    related_.clear();
    actions_ = nullptr;
    chart_ = nullptr;
    const ExploreTopic* shown = selection_ ? topic(*selection_) : nullptr;
    auto* next = new ExploreDetail(shown == nullptr, "Select a topic", "number",
                                   shown ? detailParts(*shown) : std::vector<QWidget*>{});
    next->setObjectName("exploreTopicDetail");
    QWidget* previous = split_->replaceWidget(1, next);
    detail_ = next;
    if (previous) {
        // A button of the old detail may be what is running now. Kept a
        // child until then, so that it never outlives the page and the store.
        previous->setParent(this);
        previous->hide();
        previous->deleteLater();
    }
}

// Makes the cards from top to bottom and hands them on without parents for the detail to take. On
// the way it sets actions_ and chart_ and appends to related_ and links_, so showDetail() must
// have cleared these, or pointers to old widgets would stay in them.
std::vector<QWidget*> ExploreTopicsView::detailParts(const ExploreTopic& topic) {
    // Copied because the menu's handler uses it long after the topic reference may have ended with
    // its snapshot.
    const std::string term = topic.term;
    const QColor secondary = roleColor(theme_, ColorRole::secondaryText);
    std::vector<QWidget*> parts;

    // The header: title, trend, where it came from, and the topic menu.
    auto* header = new QWidget;
    header->setObjectName("exploreTopicHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto* title = new QLabel(QString::fromStdString(topic.title));
    title->setObjectName("exploreTopicTitle");
    setTextStyle(title, TextStyle::title, QFont::DemiBold);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headerRow->addWidget(title, 0, Qt::AlignBaseline);
    headerRow->addWidget(new TrendBadge(theme_, topic.trend), 0, Qt::AlignVCenter);
    if (topic.fromSummary) {
        auto* summaries = new ExploreBadge("From summaries", Theme::toQColor(theme_.named(Theme::Named::purple)));
        summaries->setObjectName("exploreTopicFromSummaries");
        headerRow->addWidget(summaries, 0, Qt::AlignVCenter);
    }
    headerRow->addStretch(1);
    actions_ = new QToolButton(header);
    actions_->setObjectName("exploreTopicActions");
    actions_->setIcon(SymbolIcon::icon("ellipsis.circle"));
    actions_->setText("Actions");
    actions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actions_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(actions_);
    // Built when opened, so it shows the state of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, term] { fillTopicMenu(*menu, term); });
    // Filled now as well, so the menu has its actions before it is first opened.
    fillTopicMenu(*menu, term);
    actions_->setMenu(menu);
    headerRow->addWidget(actions_, 0, Qt::AlignVCenter);
    parts.push_back(header);

    // The four figures.
    auto* figures = new ExploreStatRow({
        new ExploreStatTile("Meetings", localizedWholeNumber(topic.meetingCount()), std::nullopt, std::nullopt,
                            secondary),
        new ExploreStatTile("Mentions", localizedWholeNumber(topic.mentions), std::nullopt, std::nullopt, secondary),
        new ExploreStatTile("First heard", ExploreMomentRules::shortDate(topic.firstSeen), std::nullopt,
                            std::nullopt, secondary),
        new ExploreStatTile("Last heard",
                            ExplorePeopleRules::relativeDate(topic.lastSeen, store_.explore().now(),
                                                             store_.explore().calendar()),
                            std::nullopt, std::nullopt, secondary),
    });
    figures->setObjectName("exploreTopicFigures");
    parts.push_back(figures);

    chart_ = new ExploreTopicsChart(theme_, topic);
    parts.push_back(new ExploreCard(std::string("Last 12 weeks"), std::string("Mentions per week"), chart_));

    // Without related topics the card is left out, whereas the cards for samples and meetings
    // appear even when empty.
    if (!topic.related.empty()) {
        auto* chips = new QWidget;
        auto* flow = new ExploreFlowLayout(6, chips);
        QPointer<ExploreTopicsView> self(this);
        for (const std::string& related : topic.related) {
            auto* button = new QPushButton(literalMnemonicText(related));
            button->setObjectName("exploreRelatedTopic");
            setTextStyle(button, TextStyle::callout);
            connect(button, &QPushButton::clicked, this, [self, related] {
                if (!self || !self->snapshot_) {
                    return;
                }
                // Related topics are stored as titles while the selection is a term, so the title
                // is looked up in the snapshot held at the time of the click. If it is no longer
                // there, the click does nothing.
                if (const ExploreTopic* found = ExploreTopicsRules::withTitle(self->snapshot_->topics, related)) {
                    self->setSelection(found->term);
                }
            });
            flow->addWidget(button);
            related_.push_back(button);
        }
        parts.push_back(new ExploreCard(std::string("Comes up with"),
                                        std::string("Topics discussed in the same meetings"), chips));
    }

    std::vector<QWidget*> samples;
    for (const ExploreMoment& sample : topic.samples) {
        samples.push_back(new ExploreMomentRow(theme_, store_, sample, {std::nullopt, std::nullopt, true, 3}));
    }
    parts.push_back(new ExploreCard(std::string("What was said"), std::string("One line per meeting, newest first"),
                                    column(samples, 10)));

    // The first meetings; each opens with all of the topic's meetings as
    // the order.
    std::vector<QWidget*> meetings;
    // If shownMeetings were 5, a topic with 12 meetings would get at most 5 links, each carrying
    // all 12 IDs, so the opened meeting can be placed among meetings that have no link here.
    const std::vector<std::string> sequence = topic.meetingIDs;
    const std::size_t count = std::min(topic.meetingIDs.size(), ExploreTopicsRules::shownMeetings);
    for (std::size_t index = 0; index < count; ++index) {
        const std::string meetingID = topic.meetingIDs[index];
        const ExploreMeeting* meeting = snapshot_->corpus.meeting(meetingID);
        // A meeting that the corpus does not have is passed over and not replaced by a later one,
        // so there may be fewer links than count.
        if (!meeting) {
            continue;
        }
        // Stays empty when the meeting's terms do not include this one, which keeps "not known"
        // apart from a count of 0.
        std::optional<std::int64_t> mentions;
        if (const auto found = meeting->features.terms.find(term); found != meeting->features.terms.end()) {
            mentions = found->second.count;
        }
        QPointer<ExploreTopicsView> self(this);
        auto* link = new ExploreMeetingLink(meeting->displayTitle(), meeting->startedAt,
                                            ExploreTopicsRules::mentionsText(mentions), [self, meetingID, sequence] {
                                                if (self) {
                                                    self->store_.openExploreMeeting(meetingID, sequence);
                                                }
                                            });
        links_.push_back(link);
        meetings.push_back(link);
    }
    parts.push_back(new ExploreCard(std::string("Meetings"), std::nullopt, column(meetings, 4)));
    return parts;
}

// Called after filter_ is set, so a failed write cannot undo the choice. The constructor reads the
// value back under the same key.
void ExploreTopicsView::saveSetting(std::string_view value) {
    try {
        store_.defaults().setString(ExploreTopicsRules::filterKey, value);
    } catch (const std::exception& error) {
        // The page goes on with the choice; it is only not kept for next time.
        SystemLog("ExploreTopics").error(std::string("Could not save ") + ExploreTopicsRules::filterKey + ": " + error.what());
    }
}

} // namespace mirvak
