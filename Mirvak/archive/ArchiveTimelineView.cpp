/*
 * Shows the meetings as a scrolling list of cards, newest first, with a footer row that grows the
 * page. update() takes in a new context, orders it and tells the model; the model and delegate
 * hold no rows and ask the view for texts, heights and painting. What a row has gathered (card,
 * heading, frame, description) is kept by meeting id, so it survives a change of order. Scrolling,
 * resizing and page changes queue one visibility check, which requests frames and descriptions
 * near the viewport, releases the rest and loads more once the footer is in view.
 */
#include "Mirvak/archive/ArchiveTimelineView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveThumbnailView.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ItemViewAccessible.h"
#include "Mirvak/archive/ArchiveTimelineRules.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

constexpr int maximumColumnWidth = 1000;
constexpr int sideInset = 30;
constexpr int verticalInset = 24;
// With a width of 2 the rail is centred at 8, the middle of the heading's 16-pixel dot and of the
// smaller dot beside a card.
constexpr int railInset = 7;
constexpr int railWidth = 2;
constexpr int railTopInset = 14;
constexpr int dotBox = 16;
// Equals the heading's dotSize plus gap, 16 + 18, so the weekday and the card start at the same
// left edge.
constexpr int cardLeading = 34; // the dot's box and the gap after it
constexpr int ringGap = 3;      // between a focused card and its ring
constexpr int rowGap = 20;
constexpr int footerTop = 4;
constexpr int footerBottom = 12;
constexpr int footerHeight = 32;

} // namespace

// The page's rows and the footer row after them, described by the view.
class ArchiveTimelineModel : public QAbstractListModel {
public:
    explicit ArchiveTimelineModel(ArchiveTimelineView* view) : QAbstractListModel(view), view_(view) {}

    // The list is flat, so a valid parent has no children. The extra row is the footer, which
    // exists even without meetings.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(view_->shownRows()) + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const int row = index.row();
        // The row equal to shownRows() is the footer and still valid; it has no entry, so each
        // role tests for it before calling entryAt().
        if (row < 0 || row > view_->shownRows()) {
            return {};
        }
        const bool footer = row == view_->shownRows();
        switch (role) {
        case Qt::DisplayRole:
            return footer ? QVariant() : QString::fromStdString(view_->entryAt(row).displayTitle());
        case Qt::AccessibleTextRole:
            // Assistive technology finds a meeting by its title; the card's
            // other texts are its description, before the hint.
            return footer ? QVariant() : QString::fromStdString(view_->entryAt(row).displayTitle());
        case Qt::AccessibleDescriptionRole:
            return footer ? QVariant()
                          : view_->accessibleText(row) + ". " + QString(ArchiveEntryPresentation::openHint);
        case Qt::UserRole:
            return footer ? QVariant() : QString::fromStdString(view_->entryAt(row).id());
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The footer cannot be selected, but being enabled it can still become the current row,
        // which is why the key and menu handling compare the row with shownRows().
        if (index.row() == view_->shownRows()) {
            return Qt::ItemIsEnabled;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // `change` runs between the two signals the list relies on. A reset also drops the list's
    // index widgets, so the footer has to be built again afterwards.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    // `first` and `last` are inclusive, and `change` must raise the row count by exactly that
    // many. Unlike a reset, this keeps the current row and the footer widget, which moves down
    // with its index.
    void insertPageRows(int first, int last, const std::function<void()>& change) {
        beginInsertRows(QModelIndex(), first, last);
        change();
        endInsertRows();
    }
    void changedAll() {
        if (rowCount(QModelIndex()) > 0) {
            emit dataChanged(index(0), index(rowCount(QModelIndex()) - 1));
        }
    }

private:
    ArchiveTimelineView* view_;
};

class ArchiveTimelineDelegate : public QStyledItemDelegate {
public:
    explicit ArchiveTimelineDelegate(ArchiveTimelineView* view) : QStyledItemDelegate(view), view_(view) {}

    // Measured at the viewport's width, the width paintRow() later gets through its rectangle; a
    // different width here would give cards of another height than the row reserved.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_->list()->viewport()->width();
        return QSize(width, view_->rowHeight(index.row(), width));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        view_->paintRow(*painter, option.rect, index.row(),
                        option.state.testFlag(QStyle::State_HasFocus) && view_->list()->hasFocus());
    }
    // The list answers this signal by laying out its rows again, so a change that leaves the
    // height alone should only repaint.
    void sizeChanged(const QModelIndex& index) { emit sizeHintChanged(index); }

private:
    ArchiveTimelineView* view_;
};

// The order matters near the end: the footer is placed in the list at the model's last row, so
// list and model must be connected before rebuildFooter() runs.
ArchiveTimelineView::ArchiveTimelineView(QWidget* parent, ArchivePreviewLoader* loader)
    : ArchivePresentation(parent), loader_(loader),
      calendar_(ZonedCalendar::current()) {
    setObjectName("archiveTimeline");
    fonts_ = ArchiveTimelineCard::Fonts::of(font());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new QListView(this);
    list_->setObjectName("archiveTimelineRows");
    list_->setAccessibleName(ArchiveTimelineRules::accessibleName);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width independent of the content. Otherwise
    // taller rows could bring the bar in, narrow the cards and change their heights again.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setResizeMode(QListView::Adjust);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, moves arrive only while a button is held, and the hover tint would not
    // follow the pointer.
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->viewport()->setBackgroundRole(QPalette::Window);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet("QListView { background: transparent; }");
    model_ = new ArchiveTimelineModel(this);
    delegate_ = new ArchiveTimelineDelegate(this);
    list_->setItemDelegate(delegate_);
    list_->setModel(model_);
    // Each card's drawn poster frame, and the footer set on the last row,
    // reachable by assistive technologies.
    ItemViewAccessible::install(list_, [this](const QModelIndex& index) {
        const int row = index.row();
        if (row < 0 || row >= shownRows()) {
            return std::vector<ItemViewAccessible::Part>{};
        }
        const ArchiveEntry& entry = entryAt(row);
        const QRect card = cardRect(row);
        // The same offset and size as the frame drawn by the card's paint(), moved to the card's
        // place in the viewport.
        const QRect frame(card.left() + ArchiveTimelineCard::padding, card.top() + ArchiveTimelineCard::padding,
                          ArchiveTimelineCard::thumbnailWidth, ArchiveTimelineCard::thumbnailHeight);
        return std::vector<ItemViewAccessible::Part>{
            {QAccessible::Graphic,
             QString::fromStdString(ArchiveThumbnailView::accessibleLabel(entry, holdsThumbnail(entry.id()),
                                                                          thumbnailLoaded(entry.id()))),
             frame,
             true,
             {}}};
    });
    column->addWidget(list_);
    // Mouse, tooltip and resize events arrive at the viewport, key and show events at the list
    // itself, so both are watched.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ArchiveTimelineView::scheduleVisibleCheck);
    // The range changes when rows are added or resized, which can bring other rows into view while
    // the scroll value stays the same.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ArchiveTimelineView::scheduleVisibleCheck);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        int row = cardRowAt(point);
        // The current row is used only when the pointer is outside the viewport. A right click
        // between two cards also finds no card, and must not open the menu of some other meeting.
        if (row < 0 && list_->currentIndex().isValid() && list_->currentIndex().row() < shownRows() && !list_->viewport()->underMouse()) {
            row = list_->currentIndex().row(); // the menu key
        }
        if (row < 0) {
            return;
        }
        QMenu* menu = makeContextMenu(row, this);
        // A menu is made for each request, so it deletes itself on closing instead of piling up
        // under this widget.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The pointer moved while the menu held it.
        connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &ArchiveTimelineView::followPointer); });
        menu->popup(list_->viewport()->mapToGlobal(point));
    });
    rebuildFooter();
}

ArchiveTimelineView::~ArchiveTimelineView() {
    // Stops the requests still running, since their answers have no row left to go to.
    for (auto& [id, row] : rows_) {
        release(row);
    }
}

void ArchiveTimelineView::update(const ArchivePresentationContext& context) {
    // A context without a loader keeps the one already in use.
    if (context.previews) {
        loader_ = context.previews;
    }
    // Collected before the context and order are replaced, since the ids of the old page decide
    // later whether the model needs a reset.
    std::vector<std::string> oldPage;
    for (std::int64_t row = 0; row < shownRows(); ++row) {
        oldPage.push_back(entryAt(row).id());
    }
    // The old connection goes first, also when the new context has no workspace; otherwise marks
    // of the former workspace would keep clearing cards.
    if (context_.workspace != context.workspace) {
        disconnect(workspaceChanges_);
    }
    if (context_.workspace != context.workspace && context.workspace) {
        workspaceChanges_ = connect(context.workspace, &ArchiveWorkspaceModel::changed, this, [this] {
            // card() does not compare workspace marks, so each card has to be dropped here. The
            // marks row can come or go, so the layout is done again too.
            for (auto& [id, row] : rows_) {
                row.card.reset();
            }
            model_->changedAll();
            list_->doItemsLayout();
        });
    }
    CloudUploadCoordinator* cloud = context.store ? &context.store->cloudUploads() : nullptr;
    if (cloud != cloud_) {
        disconnect(cloudChanges_);
        cloud_ = cloud;
        if (cloud_) {
            // A card whose upload lines change is made again on its next
            // measure.
            cloudChanges_ = connect(cloud_, &CloudUploadCoordinator::changed, this, [this] {
                // No card is dropped here because card() compares the upload jobs itself and
                // rebuilds just the cards whose jobs differ.
                model_->changedAll();
                list_->doItemsLayout();
            });
        }
    }
    context_ = context;
    calendar_ = ZonedCalendar::current(); // the zone read afresh
    // order_ holds positions in context_.entries, so it is computed right after the entries are
    // replaced and is meaningless for any other list.
    order_ = ArchiveTimelineRules::newestFirst(context_.entries);
    std::vector<std::string> page;
    std::vector<Date> starts;
    pageRowOf_.clear();
    for (std::int64_t row = 0; row < shownRows(); ++row) {
        page.push_back(entryAt(row).id());
        starts.push_back(entryAt(row).startedAt());
        // Maps an id back to its row, so that answers, menu actions and kept row states can find a
        // meeting after the order has changed.
        pageRowOf_[page.back()] = static_cast<int>(row);
    }
    const std::vector<bool> headings = ArchiveTimelineRules::dayHeadings(starts, calendar_);
    // Rows that left the page hold nothing.
    for (auto row = rows_.begin(); row != rows_.end();) {
        if (!pageRowOf_.contains(row->first)) {
            release(row->second);
            row = rows_.erase(row);
        } else {
            // A changed row gets a new card; unchanged ones keep theirs.
            RowState& kept = row->second;
            const ArchiveEntry& entry = entryAt(pageRowOf_.at(row->first));
            // The duration is compared on its own because it belongs to the entry, not to the
            // meeting. Without a cardMeeting no card was made yet and there is nothing to drop.
            if (kept.cardMeeting && !(kept.cardDuration == entry.durationSeconds && *kept.cardMeeting == entry.meeting)) {
                kept.card.reset();
            }
            // Dropped even for unchanged meetings: the zone or the current day may differ now.
            // geometry() makes it again when it is needed.
            kept.heading.reset();
            ++row;
        }
    }
    // With the same ids and headings a repaint and a new layout are enough, and the current row,
    // the scroll position and the footer widget survive. Anything else goes through a reset.
    if (page == oldPage && headings == headings_) {
        model_->changedAll();
        list_->doItemsLayout();
    } else {
        // Read before the reset and put back once the footer exists; the scroll bar cuts it to its
        // range if the page became shorter.
        const int scrolled = list_->verticalScrollBar()->value();
        model_->reset([&] { headings_ = headings; });
        rebuildFooter();
        list_->verticalScrollBar()->setValue(scrolled);
    }
    updateFooter();
    followPointer(); // the rows under the pointer may have changed
    scheduleVisibleCheck();
}

// Holds each entry in timeline order, including those beyond the page, so a meeting opened from
// here can be followed by ones not yet shown.
SharedArchiveEntries ArchiveTimelineView::ordered() const {
    SharedArchiveEntries list;
    list.reserve(order_.size());
    for (const std::size_t index : order_) {
        list.push_back(context_.entries[index]);
    }
    return list;
}

// Answers false for rows outside the page, among them the footer, so geometry() can be asked about
// the footer without touching an entry.
bool ArchiveTimelineView::hasHeading(int row) const {
    return row >= 0 && std::size_t(row) < headings_.size() && headings_[std::size_t(row)];
}

// Creates an empty state on first use, so it may only be called for a row that has an entry. The
// state is a cache, which is why const methods can fill it.
ArchiveTimelineView::RowState& ArchiveTimelineView::state(int row) const {
    return rows_[entryAt(row).id()];
}

ArchiveTimelineView::Geometry ArchiveTimelineView::geometry(int row, int width) const {
    Geometry geometry;
    // A viewport of 800 gives a column of 740 starting at 30; 1200 gives the maximum of 1000
    // starting at 100. The lower bound of 154 leaves a card 120 pixels.
    geometry.columnWidth = std::max(cardLeading + 120, std::min(maximumColumnWidth, width - 2 * sideInset));
    geometry.columnLeft = std::max(0, (width - geometry.columnWidth) / 2);
    int y = row == 0 ? verticalInset : 0;
    geometry.headingTop = y;
    if (hasHeading(row)) {
        RowState& rowState = state(row);
        // Made on first use and kept until update() drops it. Painting and accessibleText() rely
        // on this step having run for the row.
        if (!rowState.heading) {
            rowState.heading = ArchiveTimelineDayHeading::make(entryAt(row).startedAt(), calendar_);
        }
        y += rowState.heading->height(fonts_);
    }
    geometry.cardTop = y;
    return geometry;
}

// Returns the row's card and makes it first if it is stale. The reference holds only until that
// card is dropped or made again, so it should not be kept across a change.
const ArchiveTimelineCard& ArchiveTimelineView::card(int row, int width) const {
    const ArchiveEntry& entry = entryAt(row);
    RowState& rowState = state(row);
    const int cardWidth = geometry(row, width).columnWidth - cardLeading;
    std::vector<CloudUploadJob> uploads;
    if (cloud_) {
        for (const CloudUploadJob& job : cloud_->jobs(entry.id())) {
            uploads.push_back(job);
        }
    }
    // Width, description and uploads are checked here. A changed meeting or workspace mark is not,
    // and has to reset the card where the change arrives.
    if (!rowState.card || rowState.card->width() != cardWidth || rowState.cardDescription != rowState.description ||
        rowState.card->uploads() != uploads) {
        rowState.card = ArchiveTimelineCard::make(entry, rowState.description, context_.workspace, cardWidth, fonts_,
                                                  std::move(uploads));
        // Remembered beside the card, so a later update() or description can tell whether the card
        // still matches its data.
        rowState.cardMeeting = entry.meeting;
        rowState.cardDescription = rowState.description;
        rowState.cardDuration = entry.durationSeconds;
    }
    return *rowState.card;
}

int ArchiveTimelineView::rowHeight(int row, int width) const {
    if (row >= shownRows()) {
        // The footer takes 4 + 32 + 12 + 24 = 72 pixels, or 96 when it is the only row and also
        // carries the inset at the top of the list.
        return footerTop + footerHeight + footerBottom + verticalInset + (row == 0 ? verticalInset : 0);
    }
    // A first row with a heading of 46 and a card of 128 takes 24 + 46 + 128 + 20 = 218 pixels.
    return geometry(row, width).cardTop + card(row, width).height() + rowGap;
}

// In viewport coordinates, built from the same geometry as paintRow(), so clicks, tooltips and
// accessibility meet the card where it is drawn.
QRect ArchiveTimelineView::cardRect(int row) const {
    if (row < 0 || row >= shownRows()) {
        return {};
    }
    const QRect rect = list_->visualRect(model_->index(row));
    const Geometry place = geometry(row, rect.width());
    const ArchiveTimelineCard& shown = card(row, rect.width());
    return QRect(rect.left() + place.columnLeft + cardLeading, rect.top() + place.cardTop, shown.width(),
                 shown.height());
}

void ArchiveTimelineView::paintRow(QPainter& painter, const QRect& rect, int row, bool focused) const {
    const ArchiveTimelineCard::Look look = ArchiveTimelineCard::Look::of(palette());
    // Runs before the heading is looked up below, since this call is what makes it.
    const Geometry place = geometry(row, rect.width());
    const bool footer = row >= shownRows();
    // The rail runs behind every row and the footer.
    const int railTop = rect.top() + (row == 0 ? verticalInset + railTopInset : 0);
    // QRect's bottom() is the last pixel inside, so 1 is added to reach the row's edge; without it
    // a gap would show in the rail between rows.
    const int railBottom = rect.bottom() + 1 - (footer ? verticalInset : 0);
    if (railBottom > railTop) {
        painter.fillRect(QRect(rect.left() + place.columnLeft + railInset, railTop, railWidth, railBottom - railTop),
                         look.quaternaryFill);
    }
    // The rest of the footer is a widget lying over the row, so the rail is all there is to paint.
    if (footer) {
        return;
    }
    const ArchiveEntry& entry = entryAt(row);
    RowState& rowState = state(row);
    if (hasHeading(row) && rowState.heading) {
        painter.save();
        painter.translate(rect.left() + place.columnLeft, rect.top() + place.headingTop);
        rowState.heading->paint(painter, look, fonts_, place.columnWidth);
        painter.restore();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.accent);
    // Eight pixels wide from an offset of 4, so its centre is at 8, on the middle of the rail.
    painter.drawEllipse(QRectF(rect.left() + place.columnLeft + 4, rect.top() + place.cardTop + 21 + 4, 8, 8));
    painter.restore();

    const ArchiveTimelineCard& shown = card(row, rect.width());
    painter.save();
    painter.translate(rect.left() + place.columnLeft + cardLeading, rect.top() + place.cardTop);
    // The card has one highlighted look for both the pointer and the keyboard, so a focused row is
    // passed as hovered once a key has been used.
    shown.paint(painter, *this, look, fonts_, entry, rowState.thumbnail ? &*rowState.thumbnail : nullptr,
                rowState.thumbnailLoaded, row == hoveredRow_ || (focused && keyboardFocus_));
    painter.restore();
    // The tint alone is a shade of the card's own colour: the keyboard's
    // focus also gets the ring, just outside the card, on the window.
    if (focused && FocusRing::shows(*list_)) {
        const QRectF around(rect.left() + place.columnLeft + cardLeading - ringGap,
                            rect.top() + place.cardTop - ringGap, shown.width() + 2 * ringGap,
                            shown.height() + 2 * ringGap);
        // The radius grows by the gap, 14 + 3 = 17, so the ring's corners run parallel to the
        // card's.
        FocusRing::paint(painter, palette(), around, ArchiveTimelineCard::cornerRadius + ringGap);
    }
}

QString ArchiveTimelineView::accessibleText(int row) const {
    if (row < 0 || row >= shownRows()) {
        return {};
    }
    const int width = list_->viewport()->width();
    QString text = card(row, width).accessibleText();
    if (hasHeading(row)) {
        geometry(row, width); // makes the heading
        text = state(row).heading->accessibleText() + ". " + text;
    }
    return text;
}

void ArchiveTimelineView::rebuildFooter() {
    // Created without a parent because setIndexWidget() hands it to the list at the end. Symbol,
    // text and margins stay unset until updateFooter() fills them in.
    footer_ = new QWidget();
    footer_->setObjectName("timelineFooter");
    auto* layout = new QHBoxLayout(footer_);
    layout->setContentsMargins(0, footerTop, 0, footerBottom + verticalInset);
    layout->setSpacing(12);
    footerSymbol_ = new QLabel(footer_);
    footerSymbol_->setFixedWidth(16);
    footerSymbol_->setAlignment(Qt::AlignCenter);
    loadMore_ = new QPushButton(ArchiveTimelineRules::loadMoreTitle, footer_);
    loadMore_->setObjectName("loadMoreRecordings");
    connect(loadMore_, &QPushButton::clicked, this, &ArchiveTimelineView::loadMore);
    footerText_ = new QLabel(footer_);
    footerText_->setObjectName("timelineFooterText");
    // The hint colour of the palette around it, which follows every change.
    footerText_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(footerSymbol_);
    layout->addWidget(loadMore_);
    layout->addWidget(footerText_);
    layout->addStretch(1);
    list_->setIndexWidget(model_->index(static_cast<int>(shownRows())), footer_);
}

// Brings symbol, button, text and margins in line with the page. It must follow each change of the
// page, the total or the viewport's width, as none of them reach the footer by themselves.
void ArchiveTimelineView::updateFooter() {
    if (!footer_) {
        return;
    }
    const std::int64_t all = total();
    const auto state = ArchiveTimelineRules::footerState(pagination_, all);
    const bool more = state == ArchiveTimelineRules::FooterState::moreToLoad;
    // In the hint colour of the text beside it, tinted again when the
    // colours change.
    if (!SymbolIcon::showTinted(footerSymbol_, ArchiveTimelineRules::footerSymbol(state), 14,
                                QPalette::PlaceholderText)) {
        footerSymbol_->setForegroundRole(QPalette::PlaceholderText);
        footerSymbol_->setText(more ? QString::fromUtf8("…") : QString::fromUtf8("✓"));
    }
    loadMore_->setVisible(more);
    footerText_->setFont(textFont(font(), more ? TextStyle::caption : TextStyle::callout));
    footerText_->setText(QString::fromStdString(more ? ArchiveTimelineRules::shownOfTotal(shownRows(), all)
                                                     : ArchiveTimelineRules::caughtUp(all)));
    // The footer sits in the column's leading edge, beside the rail.
    const Geometry place = geometry(static_cast<int>(shownRows()), list_->viewport()->width());
    // The widget spans the whole row, so the left margin moves it to the column. The added top
    // inset of an empty list matches the one rowHeight() reserves.
    footer_->layout()->setContentsMargins(place.columnLeft, footerTop + (shownRows() == 0 ? verticalInset : 0), 0,
                                          footerBottom + verticalInset);
}

void ArchiveTimelineView::loadMore() {
    const std::int64_t before = shownRows();
    // Grown on a copy: the model must still report the old row count when the insertion begins, so
    // the real counter changes only inside the callback.
    ArchiveTimelinePagination grown = pagination_;
    grown.loadMore(total());
    const std::int64_t after = grown.shown(total());
    if (after > before) {
        std::vector<Date> starts;
        for (std::int64_t row = 0; row < after; ++row) {
            starts.push_back(entryAt(row).startedAt());
        }
        // Worked out for the whole page, because the first new row has to be compared with the
        // last old one.
        const std::vector<bool> headings = ArchiveTimelineRules::dayHeadings(starts, calendar_);
        // Going from 30 to 45 shown rows inserts 30 to 44, just above the footer.
        model_->insertPageRows(static_cast<int>(before), static_cast<int>(after - 1), [&] {
            pagination_ = grown;
            headings_ = headings;
            for (std::int64_t row = before; row < after; ++row) {
                pageRowOf_[entryAt(row).id()] = static_cast<int>(row);
            }
        });
    } else {
        pagination_ = grown;
    }
    updateFooter();
    scheduleVisibleCheck();
}

void ArchiveTimelineView::openRow(int row) {
    if (row < 0 || row >= shownRows() || !context_.openInSequence) {
        return;
    }
    // Passes the complete order along with the entry, not only the loaded page.
    context_.openInSequence(entryAt(row), ordered());
}

QMenu* ArchiveTimelineView::makeContextMenu(int row, QWidget* parent) {
    // Copied, so the menu does not depend on a list that update() may replace while it is open.
    const ArchiveEntry entry = entryAt(row);
    MeetingContextMenu::Environment environment;
    environment.store = context_.store;
    environment.workspace = context_.workspace;
    environment.undo = MeetingContextMenu::undoOfWindow(this);
    QPointer<ArchiveTimelineView> self(this);
    return new MeetingContextMenu(
        entry,
        [self, id = entry.id()] {
            // The row is looked up by id when the action runs, since the order may have changed
            // under the open menu; a meeting that left the page opens nothing.
            if (self && self->pageRowOf_.contains(id)) {
                self->openRow(self->pageRowOf_.at(id));
            }
        },
        environment, parent);
}

bool ArchiveTimelineView::holdsThumbnail(const std::string& meetingID) const {
    // Uses find() rather than state(), so that asking about a meeting does not create a row state
    // for it.
    const auto found = rows_.find(meetingID);
    return found != rows_.end() && found->second.thumbnail.has_value();
}

bool ArchiveTimelineView::thumbnailLoaded(const std::string& meetingID) const {
    const auto found = rows_.find(meetingID);
    return found != rows_.end() && found->second.thumbnailLoaded;
}

std::optional<std::string> ArchiveTimelineView::description(const std::string& meetingID) const {
    const auto found = rows_.find(meetingID);
    return found == rows_.end() ? std::nullopt : found->second.description;
}

void ArchiveTimelineView::scheduleVisibleCheck() {
    if (visibleCheckScheduled_) {
        return;
    }
    // Many scroll and range signals in one turn of the event loop lead to a single check, which
    // runs after they have been handled.
    visibleCheckScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, because checkVisible() can load more rows and has to be able
        // to queue the next check.
        visibleCheckScheduled_ = false;
        checkVisible();
    });
}

void ArchiveTimelineView::checkVisible() {
    // A hidden timeline requests nothing; the list's show event queues the check again.
    if (!isVisible()) {
        return;
    }
    QWidget* viewport = list_->viewport();
    // Rows within one screen above and below the visible part are "near";
    // they are found from the row at the top, so a long page costs nothing.
    const QRect near = viewport->rect().adjusted(0, -viewport->height(), 0, viewport->height());
    // This empty range stays when there are no meetings: every row state is released and the
    // request loop does not run.
    int first = 0;
    int last = -1;
    if (shownRows() > 0) {
        const QModelIndex top = list_->indexAt(QPoint(viewport->width() / 2, 0));
        // The row at the top can be the footer, which has no entry, so it is held to the last
        // meeting; a point that hits no row starts from the first.
        first = std::min(top.isValid() ? top.row() : 0, static_cast<int>(shownRows()) - 1);
        while (first > 0 && list_->visualRect(model_->index(first - 1)).intersects(near)) {
            --first;
        }
        last = first;
        while (last + 1 < shownRows() && list_->visualRect(model_->index(last + 1)).intersects(near)) {
            ++last;
        }
    }
    // Releasing comes first, so requests for rows out of reach are stopped before new ones are
    // handed to the loader.
    for (auto& [id, rowState] : rows_) {
        const auto row = pageRowOf_.find(id);
        if (row == pageRowOf_.end() || row->second < first || row->second > last) {
            release(rowState);
        }
    }
    for (int row = first; row <= last; ++row) {
        RowState& rowState = state(row);
        const ArchiveEntry& entry = entryAt(row);
        if (loader_) {
            requestThumbnail(entry, rowState);
            requestDescription(entry, rowState);
        }
    }
    // The footer comes into view: each appearance grows the page once. A
    // grown page brings a new footer (one per limit), which grows it again
    // at once while it is still in view.
    const QRect footerRect = list_->visualRect(model_->index(static_cast<int>(shownRows())));
    if (!footerRect.isValid() || !footerRect.intersects(viewport->rect())) {
        footerAppearedAt_ = -1;
    } else if (footerAppearedAt_ != pagination_.limit) {
        footerAppearedAt_ = pagination_.limit;
        loadMore();
    }
}

void ArchiveTimelineView::requestThumbnail(const ArchiveEntry& entry, RowState& rowState) {
    const std::string key = ArchiveThumbnailView::loadKey(entry, context_.revision);
    // The same key is not requested twice while an answer is there or on its way. After release()
    // the key is empty, so a returning row asks again.
    if (rowState.thumbnailKey == key && (rowState.thumbnailLoaded || rowState.thumbnailRequest)) {
        return;
    }
    if (rowState.thumbnailRequest) {
        rowState.thumbnailRequest->request_stop();
    }
    rowState.thumbnailKey = key;
    rowState.thumbnail.reset();
    rowState.thumbnailLoaded = false;
    // Numbers this request, so that an answer to an earlier one for the same meeting can be told
    // apart.
    rowState.thumbnailGeneration = ++generation_;
    rowState.thumbnailRequest.emplace();
    // A copy shares its stop state with the one in the row, so the callback still sees a stop
    // after the row has reset or replaced its own.
    const std::stop_source request = *rowState.thumbnailRequest;
    continueOnGuiThread(this, loader_->thumbnail(entry, context_.revision, request.get_token()),
                        [this, id = entry.id(), generation = rowState.thumbnailGeneration,
                         request](std::future<std::optional<QImage>> answer) {
                            // Looked up again by id: the row state may have been erased by the
                            // time the answer comes, so the callback holds no reference to it.
                            const auto found = rows_.find(id);
                            if (request.stop_requested() || found == rows_.end() || found->second.thumbnailGeneration != generation) {
                                return; // scrolled away, or asked again since
                            }
                            found->second.thumbnail = answer.get();
                            // Set even when no image came back; that is what turns the placeholder
                            // from a preview still expected into one that is unavailable.
                            found->second.thumbnailLoaded = true;
                            found->second.thumbnailRequest.reset();
                            // The frame has a fixed size, so a repaint is enough.
                            rowChanged(id, false);
                        });
}

// Works like requestThumbnail(), except that the old text stays on the card until a new one
// arrives and a finished answer is kept when the row scrolls away.
void ArchiveTimelineView::requestDescription(const ArchiveEntry& entry, RowState& rowState) {
    if (rowState.descriptionRevision == context_.revision) {
        return; // answered or asked for this revision
    }
    if (rowState.descriptionRequest) {
        rowState.descriptionRequest->request_stop();
    }
    rowState.descriptionRevision = context_.revision;
    rowState.descriptionGeneration = ++generation_;
    rowState.descriptionRequest.emplace();
    const std::stop_source request = *rowState.descriptionRequest;
    continueOnGuiThread(this, loader_->description(entry, context_.revision, request.get_token()),
                        [this, id = entry.id(), generation = rowState.descriptionGeneration,
                         request](std::future<std::string> answer) {
                            const auto found = rows_.find(id);
                            if (request.stop_requested() || found == rows_.end() || found->second.descriptionGeneration != generation) {
                                return;
                            }
                            std::string text = answer.get();
                            found->second.descriptionRequest.reset();
                            const bool changed = found->second.description != text;
                            // Read before the new text is stored, while the card still has its old
                            // height; -1 means no card was made and counts as resized.
                            const int before = found->second.card ? found->second.card->height() : -1;
                            found->second.description = std::move(text);
                            if (changed) {
                                // Only a card that grew or shrank lays the page out again.
                                const auto row = pageRowOf_.find(id);
                                // card() notices the new description and rebuilds, so this
                                // compares the new height with the old. The row tests come first
                                // because card() needs a row of the page.
                                const bool resized = before < 0 || row == pageRowOf_.end() || row->second >= shownRows() || card(row->second, list_->viewport()->width()).height() != before;
                                rowChanged(id, resized);
                            }
                        });
}

// Stops what is running and frees the frame, the heavy part of a row. The card, the heading and a
// description already received are kept, so a returning row has its text at once.
void ArchiveTimelineView::release(RowState& rowState) {
    if (rowState.thumbnailRequest) {
        rowState.thumbnailRequest->request_stop();
        rowState.thumbnailRequest.reset();
    }
    rowState.thumbnail.reset();
    rowState.thumbnailLoaded = false;
    rowState.thumbnailKey.clear();
    if (rowState.descriptionRequest) {
        // Asked again when the row comes back; the shown text stays.
        rowState.descriptionRequest->request_stop();
        rowState.descriptionRequest.reset();
        // Marks the description as not asked for. This happens only for an interrupted request; a
        // completed one keeps its revision and is not repeated.
        rowState.descriptionRevision = -1;
    }
}

// Repaints one meeting's row, or has the list measure again when the height may differ. A new
// height moves the rows below, so the visibility check has to run as well.
void ArchiveTimelineView::rowChanged(const std::string& meetingID, bool sizeChanged) {
    const auto found = pageRowOf_.find(meetingID);
    if (found == pageRowOf_.end() || found->second >= shownRows()) {
        return;
    }
    const QModelIndex index = model_->index(found->second);
    if (sizeChanged) {
        delegate_->sizeChanged(index);
        scheduleVisibleCheck();
    }
    list_->viewport()->update(list_->visualRect(index));
}

int ArchiveTimelineView::cardRowAt(const QPoint& viewportPoint) const {
    const QModelIndex index = list_->indexAt(viewportPoint);
    if (!index.isValid() || index.row() >= shownRows()) {
        return -1;
    }
    // Only the card itself counts: the heading, the rail and the gap below belong to the row but
    // give -1.
    return cardRect(index.row()).contains(viewportPoint) ? index.row() : -1;
}

void ArchiveTimelineView::followPointer() {
    QWidget* viewport = list_->viewport();
    const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
    // Forgotten first, because after an update the old number may stand for another meeting and
    // setHoveredRow() would see no change. The full repaint then clears a tint left anywhere.
    hoveredRow_ = -1;
    setHoveredRow(viewport->rect().contains(pointer) && viewport->isVisible() ? cardRowAt(pointer) : -1);
    viewport->update();
}

void ArchiveTimelineView::setHoveredRow(int row) {
    // Moves within one card end here, so they cause no repaint; a real change repaints just the
    // row left and the row entered.
    if (row == hoveredRow_) {
        return;
    }
    const int before = hoveredRow_;
    hoveredRow_ = row;
    for (const int changed : {before, row}) {
        if (changed >= 0 && changed < shownRows()) {
            list_->viewport()->update(list_->visualRect(model_->index(changed)));
        }
    }
}

bool ArchiveTimelineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            setHoveredRow(cardRowAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            setHoveredRow(-1);
            break;
        case QEvent::MouseButtonPress: {
            keyboardFocus_ = false; // the pointer shows where it is; no focus tint beside it
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Remembers where a left press began; other buttons and presses beside a card store
            // -1, which no release can match.
            pressedRow_ = mouse->button() == Qt::LeftButton ? cardRowAt(mouse->position().toPoint()) : -1;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int row = cardRowAt(mouse->position().toPoint());
            // Opens only when press and release meet on the same card, so dragging off a card
            // cancels the click.
            if (mouse->button() == Qt::LeftButton && row >= 0 && row == pressedRow_) {
                pressedRow_ = -1;
                openRow(row);
                return true;
            }
            pressedRow_ = -1;
            break;
        }
        case QEvent::MouseButtonDblClick:
            // Qt sends this event in place of the second press, so pressedRow_ is still -1 and the
            // second release does not open the meeting again.
            return true; // a single click opens; no double-click of its own
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const int row = cardRowAt(help->pos());
            if (row < 0) {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
            // Passing the card's rectangle makes the tooltip vanish once the pointer leaves that
            // card.
            QToolTip::showText(help->globalPos(), QString::fromStdString(ArchiveEntryPresentation::openTooltip(entryAt(row))),
                               list_->viewport(), cardRect(row));
            return true;
        }
        case QEvent::Resize:
            // The footer's margin follows the column, which is centred anew for each width. The
            // event is passed on, so the list still lays itself out.
            updateFooter();
            scheduleVisibleCheck();
            break;
        default:
            break;
        }
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        keyboardFocus_ = true;
        // The tint and the ring depend on how the list was last used, so the first key after a
        // click has to redraw them.
        list_->viewport()->update();
        const bool activates = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        // The current row can be the footer, which has no meeting to open.
        if (activates && list_->currentIndex().isValid() && list_->currentIndex().row() < shownRows()) {
            openRow(list_->currentIndex().row());
            return true;
        }
    } else if (watched == list_ && event->type() == QEvent::Show) {
        // Checks made while the timeline was hidden returned early, so the rows now in view have
        // yet to be requested.
        scheduleVisibleCheck();
    }
    return ArchivePresentation::eventFilter(watched, event);
}

} // namespace mirvak
