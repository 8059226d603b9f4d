/*
 * Shows the people of a snapshot as a searchable list beside a detail of the selected one. A
 * change of filter, sort, search or visibility ends in fillList(), which hands the model pointers
 * into the snapshot; painted rows ask the model, and the model asks the view's rowFacts() for
 * texts worked out on first use. A click sets selection_, a key rather than a row, and
 * showDetail() then replaces the detail pane. Pointers and cached rows belong to one snapshot, so
 * setSnapshot() renews them together. The filling_ flag tells the user's choice of a row from the
 * code's own.
 */
#include "Mirvak/explore-views/ExplorePeopleView.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreAvatar.h"
#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreFlowLayout.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePeopleChart.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreStatRow.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore-views/RoleIcons.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <map>

namespace mirvak {

namespace {

// Used by both paint() and symbolRect(), so the room kept free of text and the place of the role
// symbols start from the same edge.
constexpr int rowPadding = 8;
constexpr int rowGap = 10;
constexpr int avatarSize = 30;
constexpr int headerAvatarSize = 52;
constexpr int symbolSide = 14;
// With its indent of 24 the bar takes 244 points of the detail's width.
constexpr int talkBarWidth = 220;

// One person row, painted: the avatar, the name with its "Fading" badge
// and hidden mark over the caption line, and the role symbols at the end.
// A list may hold thousands of people, so no row is made of widgets.
class PersonRowDelegate : public QStyledItemDelegate {
public:
    PersonRowDelegate(const Theme& theme, QObject* parent) : QStyledItemDelegate(parent), theme_(theme) {}

    // The symbol cache is keyed by colour, so pixmaps in the former theme's colours would not be
    // drawn wrongly, but they would pile up; clearing drops them.
    void setTheme(const Theme& theme) {
        theme_ = theme;
        symbols_.clear();
    }

    // The height is the taller of the avatar and the two text lines, plus 12 points of air: text
    // of 34 points gives 46, text of 28 gives 42 because the avatar's 30 wins. A font sized in
    // pixels reports a point size of -1, and then the avatar alone decides. The width is left at 0
    // for the list to set.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int lines = nameFont(option.font).pointSize() > 0
                              ? QFontMetrics(nameFont(option.font)).height() +
                                    QFontMetrics(captionFont(option.font)).height() + 2
                              : avatarSize;
        return {0, std::max(avatarSize, lines) + 2 * 2 + 8};
    }

    // Draws in a fixed order: the style's background, the avatar, the name with its marks, the
    // caption, the role symbols. The room for the symbols and marks is measured first, since the
    // texts must be elided to what remains.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // initStyleOption() has filled in the name as text. It is taken out again so that the
        // option describes an empty item and the style contributes just the background.
        base.text.clear();
        base.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& palette = option.palette;
        // On a selected row all three text colours become the selection's own, since the greys of
        // the theme are chosen for the normal background.
        const QColor primary = selected ? palette.color(QPalette::HighlightedText)
                                        : roleColor(palette, ColorRole::primaryText);
        const QColor secondary = selected ? palette.color(QPalette::HighlightedText)
                                          : roleColor(palette, ColorRole::secondaryText);
        const QColor tertiary = selected ? palette.color(QPalette::HighlightedText)
                                         : roleColor(palette, ColorRole::tertiaryText);

        const QRect bounds = option.rect.adjusted(rowPadding, 0, -rowPadding, 0);
        painter->save();
        // QRect::center() names a whole pixel, and the half moves to that pixel's middle. In a row
        // 45 high starting at 0 the centre is 22, so the avatar runs from 7.5 to 37.5 with 7.5
        // left on both sides.
        const QRectF avatar(bounds.left(), bounds.center().y() - avatarSize / 2.0 + 0.5, avatarSize, avatarSize);
        ExploreAvatar::paint(*painter, avatar, theme_, index.data(ExplorePeopleView::initialsRole).toString(),
                             index.data(ExplorePeopleView::colorRole).value<QColor>(), option.font);

        const std::vector<RoleIcons::Entry> roles = roleEntries(index);
        // There is one gap fewer than there are symbols: three symbols take 42 points and two
        // gaps. No roles must give 0 here, as the formula would yield a negative width.
        const int symbolsWidth = roles.empty() ? 0
                                               : static_cast<int>(roles.size()) * symbolSide +
                                                     (static_cast<int>(roles.size()) - 1) * RoleIcons::spacing;
        const int textLeft = bounds.left() + avatarSize + rowGap;
        // The extra 4 points part the text from the symbols and are left out when there are none,
        // so the text can use the row to its end.
        const int textRight = bounds.right() - symbolsWidth - (symbolsWidth > 0 ? 4 : 0);

        const QFont name = nameFont(option.font);
        const QFont caption = captionFont(option.font);
        const QFontMetrics nameMetrics(name);
        const QFontMetrics captionMetrics(caption);
        const int block = nameMetrics.height() + 2 + captionMetrics.height();
        const int top = bounds.center().y() - block / 2 + 1;

        // Line one: the name, then the badge and the hidden mark after it.
        const bool fading = index.data(ExplorePeopleView::fadingRole).toBool();
        const bool hidden = index.data(ExplorePeopleView::hiddenRole).toBool();
        const QFont badgeFont = textFont(option.font, TextStyle::caption2, QFont::DemiBold);
        const QSizeF badge = ExploreBadge::size("Fading", badgeFont);
        // The width the badge and the hidden mark take after the name, each with a gap of 6. A
        // hidden person who is not fading needs 20. It is taken off before the name is elided, so
        // a long name shortens instead of pushing the marks into the role symbols.
        int marks = 0;
        if (fading) {
            marks += 6 + static_cast<int>(std::ceil(badge.width()));
        }
        if (hidden) {
            marks += 6 + symbolSide;
        }
        // In a very narrow column the difference can fall below zero; the name then gets no room
        // at all.
        const int nameRoom = std::max(0, textRight - textLeft - marks);
        const QString shownName = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                         nameRoom);
        painter->setFont(name);
        painter->setPen(primary);
        const QRect nameRect(textLeft, top, nameRoom, nameMetrics.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shownName);
        // Measured on the shortened name, not on the room it had, so the marks follow directly
        // after a short name.
        int x = textLeft + nameMetrics.horizontalAdvance(shownName);
        const int nameMiddle = top + nameMetrics.height() / 2;
        if (fading) {
            x += 6;
            const QRectF badgeRect(x, nameMiddle - badge.height() / 2.0, badge.width(), badge.height());
            // On the selection's fill the concern tint would barely show:
            // the badge takes the selection's text colour, as the rest of
            // the row does.
            const QColor tint = selected ? palette.color(QPalette::HighlightedText)
                                         : roleColor(theme_, ColorRole::concern);
            ExploreBadge::paint(*painter, badgeRect, "Fading", tint, badgeFont);
            x += static_cast<int>(std::ceil(badge.width()));
        }
        if (hidden) {
            x += 6;
            drawSymbol(*painter, "eye.slash", QPoint(x, nameMiddle - symbolSide / 2), tertiary, option);
        }

        // Line two: the caption.
        painter->setFont(caption);
        painter->setPen(secondary);
        const QRect captionRect(textLeft, top + nameMetrics.height() + 2, std::max(0, textRight - textLeft),
                                captionMetrics.height());
        painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(index.data(ExplorePeopleView::captionRole).toString(),
                                                    Qt::ElideRight, captionRect.width()));

        // The role symbols at the end of the row.
        for (std::size_t role = 0; role < roles.size(); ++role) {
            // The place comes from symbolRect(), which helpEvent() also asks, so the tooltip areas
            // match what is drawn.
            drawSymbol(*painter, roles[role].symbol, symbolRect(option.rect, roles.size(), role).topLeft(),
                       secondary, option);
        }
        painter->restore();
    }

    // Hovering a role symbol shows its title.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            const std::vector<RoleIcons::Entry> roles = roleEntries(index);
            for (std::size_t role = 0; role < roles.size(); ++role) {
                if (symbolRect(option.rect, roles.size(), role).contains(event->pos())) {
                    QToolTip::showText(event->globalPos(), QString::fromStdString(roles[role].title), view);
                    return true;
                }
            }
            // Between the symbols a tooltip from a neighbouring symbol may still be open, so it is
            // closed. Returning true ends the event here and the base class shows no tooltip of
            // its own.
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    // Where the `role`-th of `count` symbols sits in a row.
    static QRect symbolRect(const QRect& row, std::size_t count, std::size_t role) {
        // Counts from the end of the row, so the last symbol touches the padding. In a row from 0
        // to 299, `right` is 291 and a single symbol covers 278 to 291; the first of two sits one
        // symbol and one gap further left. `role` must be below `count`, because the unsigned
        // subtraction would wrap.
        const int right = row.right() - rowPadding;
        const int fromEnd = static_cast<int>(count - 1 - role);
        const int left = right - symbolSide + 1 - fromEnd * (symbolSide + RoleIcons::spacing);
        return {left, row.center().y() - symbolSide / 2, symbolSide, symbolSide};
    }

    // sizeHint() and paint() take their fonts from these two functions; with differing fonts the
    // lines would no longer fit the height the list reserved.
    static QFont nameFont(const QFont& base) { return textFont(base, TextStyle::body, QFont::Medium); }
    static QFont captionFont(const QFont& base) { return textFont(base, TextStyle::caption); }

private:
    // The roles travel through the model as a plain number, and this turns them back into the
    // symbols and titles to show.
    static std::vector<RoleIcons::Entry> roleEntries(const QModelIndex& index) {
        return RoleIcons::entries(ExplorePerson::Role{index.data(ExplorePeopleView::rolesRole).toLongLong()});
    }

    // Pixmaps are tinted once and kept. The key joins symbol, colour with alpha, and pixel ratio,
    // so a selected row or a window moved to a screen of another density gets its own pixmap. A
    // symbol that yields a null pixmap is remembered too, and simply not drawn.
    void drawSymbol(QPainter& painter, const std::string& symbol, QPoint at, const QColor& color,
                    const QStyleOptionViewItem& option) const {
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        const QString key = QString::fromStdString(symbol) + color.name(QColor::HexArgb) + QString::number(ratio);
        auto found = symbols_.find(key);
        if (found == symbols_.end()) {
            found = symbols_.emplace(key, SymbolIcon::tinted(symbol, symbolSide, ratio, color)).first;
        }
        if (!found->second.isNull()) {
            painter.drawPixmap(at, found->second);
        }
    }

    Theme theme_;
    // Mutable because paint() is const and fills the cache while drawing.
    mutable std::map<QString, QPixmap> symbols_;
};

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame draws its line in the foreground role's colour, so this softens it from text
    // colour to the palette's middle tone.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// `child` indented by `indent` points from the leading edge.
QWidget* indented(QWidget* child, int indent) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    row->setSpacing(0);
    // Adding the child to the layout hands it to `holder`, so the caller needs to place and delete
    // only the holder.
    row->addWidget(child);
    // A child narrower than the row (the talk-share bar) stays at the
    // leading edge; a full-width one (a moment row) takes the row.
    if (child->maximumWidth() < QWIDGETSIZE_MAX) {
        row->addStretch(1);
    }
    return holder;
}

// Stacks the parts from top to bottom in the given order and becomes their parent. An empty list
// is allowed and gives an empty widget, as for a person without meetings.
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

// The people the list shows, their row values worked out when drawn.
class ExplorePeopleListModel : public QAbstractListModel {
public:
    // Keeps a reference to the view, whose rowFacts() supplies the derived texts, so the model
    // must not be asked for data once the view is gone.
    ExplorePeopleListModel(const ExplorePeopleView& view, QObject* parent)
        : QAbstractListModel(parent), view_(view) {}

    // Replaces the whole content in one step. `now` is stored with the people so that each row
    // judges fading against the same moment until the next fill. The pointers are not owned: the
    // snapshot they point into has to live until the next reset.
    void reset(std::vector<const ExplorePerson*> people, std::set<std::string> hidden, Date now) {
        beginResetModel();
        people_ = std::move(people);
        hidden_ = std::move(hidden);
        now_ = now;
        endResetModel();
    }

    const std::vector<const ExplorePerson*>& people() const { return people_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(people_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // rowData() passes on any row number it is given; one out of range arrives here as an
        // invalid index and yields an empty value.
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
            return {};
        }
        const ExplorePerson& person = *people_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(person.name);
        case ExplorePeopleView::keyRole: return QString::fromStdString(person.key);
        // Answered from the view's cache, so the caption is worked out just for rows that are
        // drawn or read out, not for thousands at once.
        case ExplorePeopleView::captionRole: return view_.rowFacts(person).caption;
        case ExplorePeopleView::fadingRole: return person.isFading(now_);
        case ExplorePeopleView::hiddenRole: return hidden_.count(person.key) > 0;
        // A plain number fits into a QVariant without registering a type; the delegate's
        // roleEntries() rebuilds the roles from it.
        case ExplorePeopleView::rolesRole: return static_cast<qlonglong>(person.roles.rawValue);
        case ExplorePeopleView::initialsRole: return view_.rowFacts(person).initials;
        case ExplorePeopleView::colorRole: return view_.rowFacts(person).color;
        case Qt::AccessibleTextRole: {
            // One element for assistive technology: the row's texts together.
            const auto& facts = view_.rowFacts(person);
            QStringList spoken{QString::fromStdString(person.name)};
            if (person.isFading(now_)) {
                spoken << "Fading";
            }
            if (hidden_.count(person.key) > 0) {
                spoken << "Hidden";
            }
            spoken << facts.caption;
            // On screen the roles are mere symbols, so their titles are added here. A person
            // without roles gets no trailing comma.
            if (!facts.roles.isEmpty()) {
                spoken << facts.roles;
            }
            return spoken.join(", ");
        }
        default: return {};
        }
    }

private:
    const ExplorePeopleView& view_;
    // Points into the people of the view's snapshot, in the order the list shows them.
    std::vector<const ExplorePerson*> people_;
    std::set<std::string> hidden_;
    Date now_;
};

// Filter and sort start from the saved settings, with a default where the stored text is no known
// choice. Snapshot and undo stack may both be null: the page then shows its empty state, or looks
// for the window's undo stack when one is needed.
ExplorePeopleView::ExplorePeopleView(const Theme& theme, RecorderStore& store,
                                     std::shared_ptr<const ExploreSnapshot> snapshot, QUndoStack* undoStack,
                                     QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)),
      filter_(ExplorePeopleRules::filterOrDefault(store.defaults().string(ExplorePeopleRules::filterKey))),
      sort_(ExplorePeopleRules::sortOrDefault(store.defaults().string(ExplorePeopleRules::sortKey))) {
    setObjectName("explorePeopleView");
    if (undoStack) {
        undo_ = std::make_unique<ExploreUndoStack>(undoStack);
    }
    if (snapshot_) {
        // Has to come before build(), which fills the list and passes these fields to the search.
        fields_ = ExplorePeopleRules::searchFields(snapshot_->people);
    }
    // Hidden people change here, on another window's page or by an undo
    // step: the page follows the user's state whoever changed it.
    connect(&store_.explore(), &ExploreModel::userStateChanged, this, &ExplorePeopleView::refresh);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    build();
}

// Defined here, where ExploreUndoStack is a complete type, as deleting it through undo_ requires.
ExplorePeopleView::~ExplorePeopleView() = default;

// Makes the whole page anew, either as the empty state or as list and detail. It runs at
// construction and when the snapshot turns from empty to filled or back. Filter, sort, hidden
// choice and selection live in members, so they carry over into the new widgets.
void ExplorePeopleView::build() {
    if (empty_) {
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (split_) {
        split_->deleteLater();
        split_ = nullptr;
    }
    // Each of these points to a widget, action or model of the old page. The other methods test
    // them for null to learn whether there is a list, so none may keep its old value when the
    // empty state is shown.
    column_ = nullptr;
    list_ = nullptr;
    model_ = nullptr;
    listStack_ = nullptr;
    filterPicker_ = nullptr;
    sortButton_ = nullptr;
    sortActions_.clear();
    showHidden_ = nullptr;
    noResults_ = nullptr;
    detail_ = nullptr;
    links_.clear();

    if (!snapshot_ || snapshot_->people.empty()) {
        empty_ = new ExploreEmptyState("No People Yet", "person.2",
                                       "People appear when transcripts name speakers, meetings have calendar "
                                       "attendees, or names come up in conversation.",
                                       this);
        layout_->addWidget(empty_);
        return;
    }

    // The filter picker and the sort menu above the list.
    auto* accessory = new QWidget;
    auto* controls = new QHBoxLayout(accessory);
    controls->setContentsMargins(0, 0, 0, 0);
    filterPicker_ = new QComboBox;
    filterPicker_->setObjectName("explorePeopleFilter");
    filterPicker_->setAccessibleName("Show");
    filterPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (Filter filter : ExplorePeopleRules::filters) {
        // The title is a string view, so its length is passed along and no terminating zero is
        // relied on.
        filterPicker_->addItem(QString::fromUtf8(ExplorePeopleRules::title(filter).data(),
                                                 static_cast<qsizetype>(ExplorePeopleRules::title(filter).size())),
                               static_cast<int>(filter));
    }
    // Uses the filter's numeric value as the row, while the handler below goes from row to filter
    // through the array. Both hold only while the enum's values count from 0 in the order of
    // ExplorePeopleRules::filters.
    filterPicker_->setCurrentIndex(static_cast<int>(filter_));
    // `activated` reports the user's choice alone, so setFilter() can move the picker without
    // being called back.
    connect(filterPicker_, &QComboBox::activated, this,
            [this](int index) { setFilter(ExplorePeopleRules::filters[index]); });
    controls->addWidget(filterPicker_, 0, Qt::AlignVCenter);
    controls->addStretch(1);

    sortButton_ = new QToolButton;
    sortButton_->setObjectName("explorePeopleSort");
    sortButton_->setText("Sort");
    sortButton_->setAccessibleName("Sort");
    sortButton_->setToolTip("Sort and visibility");
    sortButton_->setIcon(SymbolIcon::icon("arrow.up.arrow.down"));
    // If the symbol cannot be loaded, the button falls back to its text instead of staying blank.
    sortButton_->setToolButtonStyle(sortButton_->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    sortButton_->setAutoRaise(true);
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(sortButton_);
    menu->addSection("Sort By");
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (Sort sort : ExplorePeopleRules::sorts) {
        const std::string_view title = ExplorePeopleRules::title(sort);
        QAction* action = menu->addAction(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        action->setCheckable(true);
        // The sort the page starts with is ticked before anything is connected, and `triggered`
        // reacts to the user's choice but not to setChecked(), so setSort() may update the ticks
        // freely.
        action->setChecked(sort == sort_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, sort] { setSort(sort); });
        // Kept in the order of ExplorePeopleRules::sorts, which setSort() and sortAction() rely on
        // to find an action by position.
        sortActions_.push_back(action);
    }
    menu->addSeparator();
    showHidden_ = menu->addAction("Show Hidden People");
    showHidden_->setCheckable(true);
    // Set before the connection is made: `toggled` also fires for changes made in code and would
    // call setShowsHidden() in the middle of building.
    showHidden_->setChecked(showsHidden_);
    connect(showHidden_, &QAction::toggled, this, [this](bool checked) { setShowsHidden(checked); });
    sortButton_->setMenu(menu);
    controls->addWidget(sortButton_, 0, Qt::AlignVCenter);

    // The list, with the no-results view in its place when it is empty.
    list_ = new QListView;
    list_->setObjectName("explorePeopleList");
    list_->setAccessibleName("People");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the list ask the size of one row and use it for all, which keeps layout fast with
    // thousands of people. It holds because sizeHint() depends on the font, not on the person.
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // setTheme() casts the list's delegate back to this class without a check, so another kind of
    // delegate must not be set here without changing that cast.
    list_->setItemDelegate(new PersonRowDelegate(theme_, list_));
    model_ = new ExplorePeopleListModel(*this, list_);
    list_->setModel(model_);
    // Connected after setModel(), since that call gives the view its selection model. Changes made
    // while filling_ is set come from the code and are ignored, as is a current row that has
    // merely vanished; neither may alter selection_.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!filling_ && current.isValid()) {
            setSelection(current.data(keyRole).toString().toStdString());
        }
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid()) {
            return;
        }
        QMenu* menu = personMenu(index.data(keyRole).toString().toStdString(), this);
        // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    noResults_ = new ArchiveEmptyStateView;
    noResults_->setObjectName("explorePeopleNoResults");
    noResults_->description()->setWordWrap(true);
    noResults_->description()->setAlignment(Qt::AlignCenter);
    listStack_ = new QStackedWidget;
    listStack_->addWidget(list_);
    listStack_->addWidget(noResults_);

    column_ = new ExploreListColumn(
        "Search people or topics", [this](const std::string& text) { setSearch(text); }, accessory, listStack_);
    // A placeholder that gives the split its second pane. showDetail(), called below, exchanges it
    // at once for the detail of the selection.
    detail_ = new ExploreDetail(true, "Select a person", "person.crop.circle", {});
    split_ = new ExploreSplit(column_, detail_, this);
    layout_->addWidget(split_);
    fillList();
    showDetail();
}

// The cached rows and the search fields are matched to people by position, so both are renewed
// together with the snapshot. The selection stays as a key: if that person is missing now, the
// detail shows its placeholder, and a later snapshot that has them shows them again.
void ExplorePeopleView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    const bool wasEmpty = !snapshot_ || snapshot_->people.empty();
    snapshot_ = std::move(snapshot);
    rows_.clear();
    fields_ = snapshot_ ? ExplorePeopleRules::searchFields(snapshot_->people)
                        : std::vector<ExplorePeopleRules::SearchFields>{};
    const bool isEmpty = !snapshot_ || snapshot_->people.empty();
    // The widgets differ only between an empty and a filled page, so just that change needs
    // build(). Otherwise the list is refilled in place, and the picker and search field stay as
    // the user left them.
    if (wasEmpty != isEmpty) {
        build();
        // showEvent() picks the first person only once. A page that was empty at that time gets
        // its first selection here.
        if (shown_ && !selection_ && !isEmpty) {
            const auto visible = visiblePeople();
            if (!visible.empty()) {
                setSelection(visible.front()->key);
            }
        }
        return;
    }
    if (!isEmpty) {
        // Until fillList() has run, the model still holds pointers into the former snapshot, so
        // nothing that reads rows may be put before it.
        fillList();
        showDetail();
    }
}

void ExplorePeopleView::setTheme(const Theme& theme) {
    if (theme_ == theme) {
        return;
    }
    theme_ = theme;
    // The cached facts include the avatar colour, which depends on the theme.
    rows_.clear();
    if (list_) {
        static_cast<PersonRowDelegate*>(list_->itemDelegate())->setTheme(theme_);
        fillList();
        // The detail's widgets took their colours when they were made, so the pane is built again.
        showDetail();
    }
}

// Fills just the list; the detail pane is left standing, so an open detail does not jump when
// someone is hidden.
void ExplorePeopleView::refresh() {
    if (list_) {
        fillList();
    }
}

// Returns pointers into snapshot_, in list order, valid as long as that snapshot is held. fields_
// must match people position by position.
std::vector<const ExplorePerson*> ExplorePeopleView::visiblePeople() const {
    if (!snapshot_) {
        return {};
    }
    return ExplorePeopleRules::visiblePeople(snapshot_->people, fields_, store_.explore().user().state().hiddenPeople,
                                             filter_, sort_, search_, showsHidden_, store_.explore().now());
}

// Takes a key or, to clear the selection, no value. The key need not be visible: a person filtered
// out of the list still appears in the detail, with no row marked. The list is updated under
// filling_, so this does not call itself again.
void ExplorePeopleView::setSelection(std::optional<std::string> key) {
    if (selection_ == key) {
        return;
    }
    selection_ = std::move(key);
    showSelectionInList();
    showDetail();
}

void ExplorePeopleView::setFilter(Filter filter) {
    // The picker is set before the early return, so it agrees with filter_ whoever makes the call.
    if (filterPicker_ && filterPicker_->currentIndex() != static_cast<int>(filter)) {
        filterPicker_->setCurrentIndex(static_cast<int>(filter));
    }
    if (filter_ == filter) {
        return;
    }
    filter_ = filter;
    saveSetting(ExplorePeopleRules::filterKey, ExplorePeopleRules::rawValue(filter));
    fillList();
}

// The ticks are corrected even when the sort stays the same, so the menu cannot drift from sort_.
void ExplorePeopleView::setSort(Sort sort) {
    for (std::size_t index = 0; index < sortActions_.size(); ++index) {
        sortActions_[index]->setChecked(ExplorePeopleRules::sorts[index] == sort);
    }
    if (sort_ == sort) {
        return;
    }
    sort_ = sort;
    saveSetting(ExplorePeopleRules::sortKey, ExplorePeopleRules::rawValue(sort));
    fillList();
}

// Calling this from code runs it twice: setChecked() fires `toggled`, the nested call stores the
// value and fills the list, and the outer call then finds showsHidden_ equal and returns. The list
// is filled once either way. The choice is not saved in the settings.
void ExplorePeopleView::setShowsHidden(bool shows) {
    if (showHidden_ && showHidden_->isChecked() != shows) {
        showHidden_->setChecked(shows);
    }
    if (showsHidden_ == shows) {
        return;
    }
    showsHidden_ = shows;
    fillList();
}

// Serves both typing and calls from code: the field receives the text first, and an unchanged text
// ends there without another fill.
void ExplorePeopleView::setSearch(const std::string& text) {
    if (column_) {
        column_->searchField()->update(text, "Search people or topics");
    }
    if (search_ == text) {
        return;
    }
    search_ = text;
    fillList();
}

// Finds the action by the sort's numeric value, which must therefore be its position in
// ExplorePeopleRules::sorts. Null while the page shows its empty state.
QAction* ExplorePeopleView::sortAction(Sort sort) const {
    const auto index = static_cast<std::size_t>(sort);
    return index < sortActions_.size() ? sortActions_[index] : nullptr;
}

// The item's title and symbol follow from whether the person is hidden at this moment. `key` is
// copied into the action, because the caller's string may be gone when the user chooses.
QMenu* ExplorePeopleView::personMenu(const std::string& key, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("explorePersonMenu");
    const bool hidden = store_.explore().user().state().hiddenPeople.count(key) > 0;
    const ExplorePeopleRules::MenuItem item = ExplorePeopleRules::menuItem(hidden);
    QAction* action = menu->addAction(SymbolIcon::icon(item.symbol), QString::fromStdString(item.title));
    QPointer<ExplorePeopleView> self(this);
    connect(action, &QAction::triggered, this, [self, key] {
        if (self) {
            self->toggleHidden(key);
        }
    });
    return menu;
}

void ExplorePeopleView::toggleHidden(const std::string& key) {
    ExploreUserStore& user = store_.explore().user();
    // Read before the change, so the title given to the undo step names the action that is being
    // taken.
    const bool hidden = user.state().hiddenPeople.count(key) > 0;
    // The window's history when none was given: the page is made before it
    // is placed in its window.
    std::unique_ptr<ExploreUndoStack> windowUndo;
    // Looked up anew on each call and not stored in undo_, so a page moved to another window uses
    // that window's history. Just direct children count, which leaves out stacks belonging to
    // inner widgets.
    if (!undo_) {
        QWidget* top = window();
        if (auto* stack = top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr) {
            windowUndo = std::make_unique<ExploreUndoStack>(stack);
        }
    }
    ExploreUndoStack* undo = undo_ ? undo_.get() : windowUndo.get();
    // The list is not filled here; refresh() does that when the model reports the changed user
    // state.
    user.update(ExplorePeopleRules::menuItem(hidden).title, undo, [&](ExploreUserState& state) {
        ExploreUserStore::toggle(state, key, &ExploreUserState::hiddenPeople);
    });
}

// The first showing selects the first visible person, unless something was selected before. Later
// showings change nothing, so a selection that was cleared on purpose stays cleared.
void ExplorePeopleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    if (!selection_) {
        const auto visible = visiblePeople();
        if (!visible.empty()) {
            setSelection(visible.front()->key);
        }
    }
}

// Brings the list in line with snapshot, filter, sort, search and hidden people. Safe to call
// without a list, when it does nothing.
void ExplorePeopleView::fillList() {
    if (!list_) {
        return;
    }
    const std::vector<const ExplorePerson*> visible = visiblePeople();
    const std::set<std::string>& hidden = store_.explore().user().state().hiddenPeople;
    const Date now = store_.explore().now();
    // Sized for all people, not for the visible ones, because a row's facts are stored at the
    // person's position in the snapshot. Facts already worked out survive a change of filter or
    // sort.
    rows_.resize(snapshot_ ? snapshot_->people.size() : 0);
    filling_ = true;
    // A reset makes the list forget its current row. With filling_ set this does not reach
    // selection_, from which showSelectionInList() then marks the row again.
    model_->reset(visible, hidden, now);
    filling_ = false;
    showSelectionInList();
    if (visible.empty()) {
        // With the search "budget" the title reads No Results for “budget”; when the filter alone
        // leaves nobody, there is no text to quote.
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

int ExplorePeopleView::rowCount() const { return model_ ? model_->rowCount() : 0; }

QVariant ExplorePeopleView::rowData(int row, int role) const {
    return model_ ? model_->data(model_->index(row), role) : QVariant();
}

// The marked row, or no value when there is no list or the selected person is not among the
// visible ones.
std::optional<int> ExplorePeopleView::currentRow() const {
    if (!list_ || !list_->currentIndex().isValid()) {
        return std::nullopt;
    }
    return list_->currentIndex().row();
}

// Searches the visible people for the selected key, since the row changes with each sort or
// filter. It resets filling_ itself, so a caller cannot rely on the flag being set afterwards.
void ExplorePeopleView::showSelectionInList() {
    if (!list_) {
        return;
    }
    filling_ = true;
    int found = -1;
    if (selection_) {
        const auto& people = model_->people();
        for (std::size_t row = 0; row < people.size(); ++row) {
            if (people[row]->key == *selection_) {
                found = static_cast<int>(row);
                break;
            }
        }
    }
    if (found >= 0) {
        list_->setCurrentIndex(model_->index(found));
    } else {
        // Drops the marking and the current row together, while selection_ is kept: once the
        // filter lets the person through again, their row is marked again.
        list_->selectionModel()->clear();
    }
    filling_ = false;
}

const ExplorePeopleView::RowFacts& ExplorePeopleView::rowFacts(const ExplorePerson& person) const {
    // The distance from the first element is the person's position: the third person gives 2.
    // `person` must therefore be an element of snapshot_->people itself; a copy would give a
    // meaningless index.
    const auto at = static_cast<std::size_t>(&person - snapshot_->people.data());
    // setSnapshot() and setTheme() empty the cache, and a row may be asked for before it has been
    // sized again.
    if (rows_.size() != snapshot_->people.size()) {
        rows_.resize(snapshot_->people.size());
    }
    std::optional<RowFacts>& facts = rows_[at];
    if (!facts) {
        QStringList roles;
        for (const RoleIcons::Entry& role : RoleIcons::entries(person.roles)) {
            roles << QString::fromStdString(role.title);
        }
        facts = RowFacts{QString::fromStdString(ExploreAvatar::initialsOf(person.name)),
                         QString::fromStdString(ExplorePeopleRules::rowCaption(person, store_.explore().now(),
                                                                               store_.explore().calendar())),
                         Theme::toQColor(ExploreAvatar::color(theme_, person.key)), roles.join(", ")};
    }
    // The reference stays good until rows_ is cleared or resized, so callers use it at once and do
    // not store it.
    return *facts;
}

// Looks through all people of the snapshot, hidden and filtered ones included. The pointer lives
// as long as the snapshot; an unknown key gives null.
const ExplorePerson* ExplorePeopleView::person(const std::string& key) const {
    if (!snapshot_) {
        return nullptr;
    }
    for (const ExplorePerson& person : snapshot_->people) {
        if (person.key == key) {
            return &person;
        }
    }
    return nullptr;
}

// Builds a new pane for the selection and swaps it in, instead of updating widgets one by one. A
// missing selection and a key unknown to the snapshot both lead to the placeholder.
void ExplorePeopleView::showDetail() {
    if (!split_) {
        return;
    }
    // The old links go away with the old pane, and detailParts() adds the new ones, so the list
    // has to be emptied first.
    links_.clear();
    const ExplorePerson* shown = selection_ ? person(*selection_) : nullptr;
    auto* next = new ExploreDetail(shown == nullptr, "Select a person", "person.crop.circle",
                                   shown ? detailParts(*shown) : std::vector<QWidget*>{});
    next->setObjectName("explorePersonDetail");
    // Pane 1 is the detail and pane 0 the list column, in the order build() gave them to the
    // split.
    QWidget* previous = split_->replaceWidget(1, next);
    detail_ = next;
    if (previous) {
        // A link of the old detail may be what is running now. Kept a child
        // until then, so that it never outlives the page and the store.
        previous->setParent(this);
        previous->hide();
        previous->deleteLater();
    }
}

// Returns the sections from top to bottom, without parents, for ExploreDetail to take over. The
// header, figures, chart and meetings are made for everyone; the cards for terms, open items and
// mentions are left out when there is nothing to put in them. `person` must belong to snapshot_,
// because the meeting links keep a pointer to it.
std::vector<QWidget*> ExplorePeopleView::detailParts(const ExplorePerson& person) {
    const Date now = store_.explore().now();
    const ZonedCalendar calendar = store_.explore().calendar();
    const bool fading = person.isFading(now);
    const QColor secondary = roleColor(theme_, ColorRole::secondaryText);
    const QColor orange = roleColor(theme_, ColorRole::concern);
    std::vector<QWidget*> parts;

    // The header: avatar, name, e-mail address and roles.
    auto* header = new QWidget;
    header->setObjectName("explorePersonHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(14);
    headerRow->addWidget(new ExploreAvatar(theme_, person.name, person.key, headerAvatarSize), 0, Qt::AlignVCenter);
    auto* name = new QLabel(QString::fromStdString(person.name));
    name->setObjectName("explorePersonName");
    setTextStyle(name, TextStyle::title2, QFont::DemiBold);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* line = new QWidget;
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(8);
    if (person.email) {
        auto* email = new QLabel(QString::fromStdString(*person.email));
        email->setObjectName("explorePersonEmail");
        setTextStyle(email, TextStyle::callout);
        setTextColor(email, ColorRole::secondaryText);
        email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lineRow->addWidget(email, 0, Qt::AlignVCenter);
    }
    auto* roles = new RoleIcons(person.roles, true);
    setTextStyle(roles, TextStyle::callout);
    lineRow->addWidget(roles, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the e-mail address and roles stay together at the leading edge.
    lineRow->addStretch(1);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(name);
    names->addWidget(line);
    headerRow->addLayout(names, 1);
    parts.push_back(header);

    // The four figures.
    const auto firstSeen = person.firstSeen();
    const auto lastSeen = person.lastSeen();
    const ExplorePeopleRules::TalkShare share = ExplorePeopleRules::talkShare(person);
    auto* figures = new ExploreStatRow({
        new ExploreStatTile("Meetings", localizedWholeNumber(person.meetingCount()),
                            firstSeen ? std::optional<std::string>("since " + ExploreMomentRules::shortDate(*firstSeen))
                                      : std::nullopt,
                            std::nullopt, secondary),
        new ExploreStatTile("Last seen",
                            lastSeen ? ExplorePeopleRules::relativeDate(*lastSeen, now, calendar) : "\u2014",
                            fading ? std::optional<std::string>("Longer than usual") : std::nullopt, std::nullopt,
                            fading ? orange : secondary),
        new ExploreStatTile("Usual rhythm", ExplorePeopleRules::rhythmText(person.medianGap), std::nullopt,
                            std::nullopt, secondary),
        new ExploreStatTile("Their talk share", share.value, share.detail, std::nullopt, secondary),
    });
    figures->setObjectName("explorePersonFigures");
    parts.push_back(figures);

    // Meetings per month.
    const std::int64_t months = ExplorePeopleRules::chartMonths(firstSeen, now, calendar);
    parts.push_back(new ExploreCard(std::string("Meetings per month"), std::nullopt,
                                    new ExplorePeopleChart(theme_, person.monthly(now, calendar, months), calendar)));

    if (!person.topTerms.empty()) {
        auto* terms = new QWidget;
        auto* flow = new ExploreFlowLayout(6, terms);
        const QColor accent = Theme::toQColor(theme_.accent());
        for (const std::string& term : person.topTerms) {
            auto* badge = new ExploreBadge(QString::fromStdString(term), accent);
            setTextStyle(badge, TextStyle::callout, QFont::DemiBold);
            flow->addWidget(badge);
        }
        parts.push_back(new ExploreCard(std::string("Talks about"),
                                        std::string("Distinctive words in their lines and in lines that mention them"),
                                        terms));
    }

    if (!person.openItems.empty()) {
        std::vector<QWidget*> rows;
        for (const ExploreMoment& item : person.openItems) {
            rows.push_back(new ExploreMomentRow(theme_, store_, item, {std::string("To do"), std::nullopt, true, {}}));
        }
        parts.push_back(new ExploreCard(std::string("Open items"), "Action items assigned to " + person.name,
                                        column(rows, 10)));
    }

    if (!person.mentions.empty()) {
        std::vector<QWidget*> rows;
        // Caps the rows, as each is a real widget and a person may be mentioned very often.
        const std::size_t count = std::min(person.mentions.size(), ExplorePeopleRules::shownMentions);
        for (std::size_t index = 0; index < count; ++index) {
            rows.push_back(
                new ExploreMomentRow(theme_, store_, *person.mentions[index], {std::nullopt, std::nullopt, true, 3}));
        }
        parts.push_back(new ExploreCard(std::string("When they come up"), "Lines that mention " + person.name,
                                        column(rows, 10)));
    }

    // The meetings, newest first; each opens with all of them as the order.
    // The order is worked out when a meeting is opened, from the snapshot the
    // link keeps: a person of a large library has thousands of meetings, of
    // which the page shows a few.
    std::vector<QWidget*> meetings;
    const std::size_t count = std::min(person.appearances.size(), ExplorePeopleRules::shownMeetings);
    for (std::size_t index = 0; index < count; ++index) {
        const ExplorePerson::Appearance& appearance = person.appearances[index];
        std::vector<QWidget*> entry;
        QPointer<ExplorePeopleView> self(this);
        const std::string meetingID = appearance.meetingID;
        auto* link = new ExploreMeetingLink(appearance.meetingTitle, appearance.startedAt,
                                            ExplorePeopleRules::appearanceText(appearance),
                                            [self, meetingID, snapshot = snapshot_, shown = &person] {
                                                if (self) {
                                                    self->store_.openExploreMeeting(
                                                        meetingID, ExplorePeopleRules::meetingSequence(*shown));
                                                }
                                            });
        links_.push_back(link);
        entry.push_back(link);
        // The bar and the quoted line below are each added only if the meeting has one, so an
        // entry may consist of the link alone.
        if (appearance.talkShare) {
            auto* bar = new QProgressBar;
            bar->setObjectName("exploreTalkShare");
            bar->setRange(0, 1000);
            // The bar counts in thousandths, finer than its 220 points can show: a share of 0.42
            // becomes 420. Values outside 0 to 1 are held at the ends, so 1.2 fills the bar with
            // 1000.
            bar->setValue(static_cast<int>(std::lround(std::clamp(*appearance.talkShare, 0.0, 1.0) * 1000)));
            bar->setTextVisible(false);
            // The detail is never narrower than the bar and its indent.
            bar->setFixedWidth(talkBarWidth);
            bar->setFixedHeight(6);
            bar->setAccessibleName(
                QString::fromStdString("Talk share " + ExplorePeopleRules::percent(*appearance.talkShare)));
            entry.push_back(indented(bar, 24));
        }
        if (appearance.line) {
            entry.push_back(indented(
                new ExploreMomentRow(theme_, store_, *appearance.line, {std::nullopt, std::nullopt, false, 2}), 18));
        }
        meetings.push_back(column(entry, 4));
        meetings.push_back(divider());
    }
    // Added even without meetings, with an empty column inside.
    parts.push_back(new ExploreCard(std::string("Meetings"), std::nullopt, column(meetings, 8)));
    return parts;
}

// The callers store the new choice before saving and fill the list afterwards. An exception let
// through here would skip that fill and leave the list in its former order.
void ExplorePeopleView::saveSetting(const char* key, std::string_view value) {
    try {
        store_.defaults().setString(key, value);
    } catch (const std::exception& error) {
        // The page goes on with the choice; it is only not kept for next time.
        SystemLog("ExplorePeople").error(std::string("Could not save ") + key + ": " + error.what());
    }
}

} // namespace mirvak
