/*
 * Lays out, paints and operates a scrolling grid of meeting cards without a widget per card.
 * update() sorts the entries and calls relayout(), which measures rows when the column count or
 * the number of shown cards changed, sizes the scroll bar and places the footer; painting, hit
 * testing and accessibility then all work from cardRect and the kept row heights. ArchiveGridArea
 * receives the events and passes them to the grid in viewport coordinates. Poster frames are
 * requested while painting and arrive later on the GUI thread. Selection, thumbnails and
 * accessible objects are keyed by meeting id and outlive a reordering, while hover and heights go
 * by position.
 */
#include "Mirvak/archive/ArchiveGridView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveThumbnailView.h"
#include "Mirvak/archive/ArchiveTimelineRules.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <set>
#include <cmath>

namespace mirvak {

using Rules = ArchiveGridRules;

// The scrolling surface of the grid: draws the cards of the rows on screen
// and hands keys, clicks, hover and tooltips to the grid.
class ArchiveGridArea : public QAbstractScrollArea {
public:
    // Mouse tracking delivers moves without a pressed button, which the hover look depends on. The
    // horizontal bar stays off because the column count is fitted to the viewport's width.
    ArchiveGridArea(ArchiveGridView& grid, QWidget* parent) : QAbstractScrollArea(parent), grid_(grid) {
        setObjectName("archiveGrid");
        setAccessibleName("Recordings grid, newest first");
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(40);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        grid_.paintCards(painter, event->rect());
    }
    // A new width can change the column count, and any size change alters the scroll range and the
    // cards' positions.
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        grid_.relayout();
    }
    // The distances are not needed: card positions are computed from the scroll bar's current
    // value, so the footer is placed afresh and the whole viewport repainted.
    void scrollContentsBy(int, int) override {
        grid_.placeFooter();
        viewport()->update();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys with Control, Alt or Meta go on to the parent, so shortcuts are not taken for
        // navigation. Shift is not in the mask, and Shift with an arrow moves the selection as the
        // arrow alone does.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            event->ignore();
            return;
        }
        if (grid_.handleKey(event->key())) {
            event->accept();
            return;
        }
        // Keys the grid does not use, such as Page Up and Page Down, reach the scroll area's own
        // handling.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Nothing selected: the window may use the key.
            event->ignore();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            if (const std::optional<std::size_t> card = grid_.cardAt(event->position())) {
                grid_.openCard(*card);
            }
        }
        QAbstractScrollArea::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        grid_.setHovered(grid_.cardAt(event->position()));
        QAbstractScrollArea::mouseMoveEvent(event);
    }
    bool viewportEvent(QEvent* event) override {
        switch (event->type()) {
        case QEvent::Leave:
            // No move event follows once the pointer has left, so the last card would otherwise
            // keep its hover look.
            grid_.setHovered(std::nullopt);
            break;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            if (const std::optional<std::size_t> card = grid_.cardAt(help->pos())) {
                // Passing the card's rectangle makes Qt hide the tooltip when the pointer leaves
                // that card, even if it goes straight to a neighbour.
                QToolTip::showText(help->globalPos(),
                                   QString::fromStdString(ArchiveEntryPresentation::openTooltip(*grid_.sorted_[*card])), viewport(),
                                   grid_.cardRect(*card).toAlignedRect());
            } else {
                QToolTip::hideText();
                event->ignore();
            }
            return true;
        }
        default:
            break;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // Delivered through viewportEvent: in the viewport's coordinates.
        const QPoint position = event->pos();
        const std::optional<std::size_t> card = grid_.cardAt(position);
        if (!card) {
            return;
        }
        // A copy, because the grid may be given new rows while the menu is still open.
        const ArchiveEntry entry = *grid_.sorted_[*card];
        MeetingContextMenu::Environment environment{grid_.context_.store, grid_.context_.workspace,
                                                    MeetingContextMenu::undoOfWindow(this)};
        auto* menu = new MeetingContextMenu(
            entry,
            [grid = &grid_, id = entry.id()] {
                // The card is looked up again by id when the action runs, since its index may have
                // changed by then. A meeting that has gone from the list opens nothing.
                const auto& rows = grid->sortedEntries();
                const auto found = std::find_if(rows.begin(), rows.end(), [&](const SharedArchiveEntry& row) {
                    return row->id() == id;
                });
                if (found != rows.end()) {
                    grid->openCard(static_cast<std::size_t>(found - rows.begin()));
                }
            },
            environment, this);
        // popup() returns at once, so the menu cannot be a local object and deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

public:
    ArchiveGridView* grid() const { return &grid_; }

private:
    ArchiveGridView& grid_;
};

namespace {

// A card's poster frame to assistive technologies: a picture named by what
// it shows ("Recording preview: …", or the placeholder's "Audio
// recording: …" while there is no frame).
class ArchiveGridPreviewAccessible : public QAccessibleInterface {
public:
    // `card` owns this object through its registered id and deletes it in its destructor, which is
    // why a plain pointer back to it is enough.
    ArchiveGridPreviewAccessible(ArchiveGridView* grid, std::string meetingID, QAccessibleInterface* card)
        : grid_(grid), meetingID_(std::move(meetingID)), card_(card) {}

    bool isValid() const override { return entry() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return card_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        const ArchiveEntry* shown = entry();
        if (!shown || kind != QAccessible::Name) {
            return {};
        }
        return QString::fromStdString(ArchiveThumbnailView::accessibleLabel(
            *shown, grid_->showsFrame(meetingID_), grid_->previewLoaded(meetingID_)));
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The top part of the card's screen rectangle, as tall as the poster tile: a card 220 wide
    // gives 123.75, rounded to 124.
    QRect rect() const override {
        const QRect card = card_ ? card_->rect() : QRect();
        return card.isEmpty()
                   ? QRect()
                   : QRect(card.topLeft(), QSize(card.width(), static_cast<int>(std::round(
                                                                   ArchiveGridCard::thumbnailHeight(card.width())))));
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = entry() == nullptr || !grid_->isVisible();
        state.offscreen = card_ ? card_->state().offscreen : true;
        return state;
    }

private:
    // Searches the shown rows by id on every call, so the answer follows sorting and paging. Once
    // the meeting is off the page there is no entry, and isValid() turns false.
    const ArchiveEntry* entry() const {
        if (!grid_) {
            return nullptr;
        }
        const auto& rows = grid_->sortedEntries();
        for (std::size_t position = 0; position < grid_->shownCount(); ++position) {
            if (rows[position]->id() == meetingID_) {
                return rows[position].get();
            }
        }
        return nullptr;
    }

    QPointer<ArchiveGridView> grid_;
    std::string meetingID_;
    QAccessibleInterface* card_;
};

// One card to assistive technologies: a button named by its title, the
// start, duration and provider, whose value is the status label and whose
// description is the open hint; selected when it is the grid's selection.
class ArchiveGridCardAccessible : public QAccessibleInterface {
public:
    ArchiveGridCardAccessible(ArchiveGridView* grid, std::string meetingID)
        : grid_(grid), meetingID_(std::move(meetingID)) {}
    // The preview was registered with QAccessible, so it is removed through its id and not with a
    // plain delete.
    ~ArchiveGridCardAccessible() override {
        if (preview_) {
            QAccessible::deleteAccessibleInterface(preview_);
        }
    }

    bool isValid() const override { return index().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_->scrollArea()) : nullptr;
    }
    // The card's one child: its poster frame.
    QAccessibleInterface* child(int position) const override {
        if (position != 0 || !isValid()) {
            return nullptr;
        }
        // Made on first request and then reused, so repeated calls return the same object; 0 means
        // not registered yet. Registering hands ownership to QAccessible, and this card keeps just
        // the id.
        if (!preview_) {
            preview_ = QAccessible::registerAccessibleInterface(new ArchiveGridPreviewAccessible(
                grid_, meetingID_, const_cast<ArchiveGridCardAccessible*>(this)));
        }
        return QAccessible::accessibleInterface(preview_);
    }
    int childCount() const override { return isValid() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* wanted) const override {
        // Compares with the preview if there is one and does not create it merely to answer.
        return preview_ && wanted == QAccessible::accessibleInterface(preview_) ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        const std::optional<std::size_t> found = index();
        if (!found) {
            return {};
        }
        const ArchiveEntry& entry = *grid_->sortedEntries()[*found];
        switch (kind) {
        case QAccessible::Name:
            return QString::fromStdString(
                entry.displayTitle() + ", " +
                ArchiveEntryPresentation::format(entry.startedAt(), ArchiveEntryPresentation::DateForm::full) + ", " +
                entry.durationText() + ", " + entry.providerText());
        case QAccessible::Value:
            return QString::fromStdString(entry.statusText());
        case QAccessible::Description:
            return QString::fromUtf8(ArchiveEntryPresentation::openHint);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const std::optional<std::size_t> found = index();
        if (!found) {
            return {};
        }
        // cardRect is in viewport coordinates with scrolling already applied, while assistive
        // technologies expect screen coordinates.
        const QRect local = grid_->cardRect(*found).toAlignedRect();
        return QRect(grid_->scrollArea()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        state.selected = grid_ && grid_->selection() == meetingID_;
        const std::optional<std::size_t> found = index();
        // A card scrolled out of view is still visible in this sense and is marked offscreen
        // instead; invisible is for a card that is not on the page or a grid that is hidden.
        state.invisible = !found || !grid_->isVisible();
        state.offscreen =
            !found || !grid_->scrollArea()->viewport()->rect().intersects(grid_->cardRect(*found).toAlignedRect());
        return state;
    }

private:
    // The current position of the meeting among the shown cards. Everything this object reports
    // goes through it, so a card that has moved is described at its new place and one that has
    // left the page becomes invalid.
    std::optional<std::size_t> index() const {
        if (!grid_) {
            return std::nullopt;
        }
        const auto& rows = grid_->sortedEntries();
        for (std::size_t position = 0; position < grid_->shownCount(); ++position) {
            if (rows[position]->id() == meetingID_) {
                return position;
            }
        }
        return std::nullopt;
    }

    // Becomes null when the grid is destroyed, which the methods check before they use it.
    QPointer<ArchiveGridView> grid_;
    std::string meetingID_;
    mutable QAccessible::Id preview_ = 0;
};

// The grid to assistive technologies: a list of the shown cards, newest
// first, then the footer with "Load More Recordings" and its count.
class ArchiveGridAccessible : public QAccessibleWidget {
public:
    ArchiveGridAccessible(QWidget* area, ArchiveGridView* grid)
        : QAccessibleWidget(area, QAccessible::List), grid_(grid) {}
    int childCount() const override {
        // The footer counts as the last child while it is not hidden. isVisibleTo asks about the
        // footer relative to the grid, so the count does not change when the grid itself is out of
        // sight.
        return grid_ ? static_cast<int>(grid_->shownCount()) + (grid_->footer()->isVisibleTo(grid_) ? 1 : 0) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (!grid_ || index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Cards take the indexes from 0 to shownCount() - 1, which leaves the next one for the
        // footer.
        if (static_cast<std::size_t>(index) == grid_->shownCount()) {
            return QAccessible::queryAccessibleInterface(grid_->footer());
        }
        return grid_->accessibleCard(static_cast<std::size_t>(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < childCount(); ++index) {
            if (grid_->accessibleCard(static_cast<std::size_t>(index)) == child) {
                return index;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!grid_) {
            return nullptr;
        }
        // The point arrives in screen coordinates. Gaps between cards and the cut-off corners
        // belong to no card and give null.
        const QPoint local = grid_->scrollArea()->viewport()->mapFromGlobal(QPoint(x, y));
        const std::optional<std::size_t> card = grid_->cardAt(local);
        return card ? grid_->accessibleCard(*card) : nullptr;
    }

private:
    QPointer<ArchiveGridView> grid_;
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object) {
    // Qt asks factories by meta-object class name. ArchiveGridArea has no Q_OBJECT of its own and
    // so is announced under its base class's name; the dynamic_cast then picks it out from other
    // scroll areas. Null leaves those to Qt's other factories.
    if (className != QLatin1String("QAbstractScrollArea") || !object) {
        return nullptr;
    }
    if (auto* area = dynamic_cast<ArchiveGridArea*>(object)) {
        return new ArchiveGridAccessible(area, area->grid());
    }
    return nullptr;
}

} // namespace

// Requires an index below the number of sorted rows. The object is made on first use and found
// again by meeting id, so an assistive technology keeps talking to the same card after the rows
// are re-sorted. The map holds ids, and QAccessible holds the objects.
QAccessibleInterface* ArchiveGridView::accessibleCard(std::size_t index) const {
    const std::string& id = sorted_[index]->id();
    auto found = accessibleCards_.find(id);
    if (found == accessibleCards_.end()) {
        auto* card = new ArchiveGridCardAccessible(const_cast<ArchiveGridView*>(this), id);
        found = accessibleCards_.emplace(id, QAccessible::registerAccessibleInterface(card)).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

ArchiveGridView::ArchiveGridView(QWidget* parent, ArchivePreviewLoader* loader)
    : ArchivePresentation(parent), loader_(loader) {
    // The initialiser of a static local runs once, so creating further grids does not install the
    // factory again.
    static const bool accessible = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)accessible;
    setObjectName("archiveGridPresentation");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    area_ = new ArchiveGridArea(*this, this);
    column->addWidget(area_);
    fonts_ = ArchiveGridCard::Fonts::from(font());

    // A child of the viewport, so it is clipped with the cards and can be moved with the scroll
    // position by placeFooter.
    footer_ = new QWidget(area_->viewport());
    footer_->setObjectName("archiveGridFooter");
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    loadMore_ = new QPushButton("Load More Recordings", footer_);
    loadMore_->setObjectName("loadMoreRecordings");
    connect(loadMore_, &QPushButton::clicked, this, &ArchiveGridView::loadMore);
    row->addWidget(loadMore_);
    footerText_ = new QLabel(footer_);
    footerText_->setObjectName("archiveGridFooterText");
    footerText_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(footerText_);
    row->addStretch(1);
}

ArchiveGridView::~ArchiveGridView() {
    // The card objects return no QObject, so Qt has no object whose destruction would remove them;
    // they are deleted here.
    for (const auto& [id, handle] : accessibleCards_) {
        QAccessible::deleteAccessibleInterface(handle);
    }
}

// Takes over a new context and rebuilds everything that depends on it. Selection and page size are
// left alone, so a refresh does not throw the user back to the first page.
void ArchiveGridView::update(const ArchivePresentationContext& context) {
    context_ = context;
    // A context without a loader keeps the one given earlier.
    if (context_.previews) {
        loader_ = context_.previews;
    }
    sorted_.clear();
    sorted_.reserve(context_.entries.size());
    for (std::size_t index : ArchiveTimelineRules::newestFirst(context_.entries)) {
        // newestFirst yields positions in context_.entries, so the list must stay whole until this
        // loop has finished.
        sorted_.push_back(context_.entries[index]);
    }
    context_.entries.clear(); // the sorted list is the one kept
    if (context_.workspace != workspace_) {
        // Favourite, review-later and tag marks change a card's height.
        if (workspace_) {
            disconnect(workspace_, nullptr, this, nullptr);
        }
        workspace_ = context_.workspace;
        if (workspace_) {
            connect(workspace_, &ArchiveWorkspaceModel::changed, this, [this] {
                cardDetails_.clear();
                // No real count of shown cards equals this value, so the next relayout() has to
                // measure.
                measuredShown_ = static_cast<std::size_t>(-1);
                relayout();
            });
        }
    }
    CloudUploadCoordinator* cloud = context_.store ? &context_.store->cloudUploads() : nullptr;
    if (cloud != cloud_) {
        // An upload line changes a card's height.
        if (cloud_) {
            // Without this the grid would go on reacting to the previous coordinator after a
            // change of store.
            disconnect(cloud_, nullptr, this, nullptr);
        }
        cloud_ = cloud;
        if (cloud_) {
            connect(cloud_, &CloudUploadCoordinator::changed, this, &ArchiveGridView::uploadsChanged);
        }
    }
    measuredShown_ = static_cast<std::size_t>(-1); // the rows changed: measure again
    // Both resets are needed: the count makes relayout() call measureRows, and the empty list
    // makes measureRows measure the cards again instead of reusing their old heights.
    cardDetails_.clear();
    // Hover is kept as an index, so one that now lies past the shown cards is dropped.
    if (hovered_ && *hovered_ >= shownCount()) {
        hovered_.reset();
    }
    relayout();
}

std::size_t ArchiveGridView::uploadLines(const ArchiveEntry& entry) const {
    return cloud_ ? cloud_->jobs(entry.id()).size() : 0;
}

// Most of the work is avoided when heights stay the same: a job that changes its status without
// adding or removing a line needs a repaint only. The first card whose height differs throws away
// the measurements and lays the grid out again.
void ArchiveGridView::uploadsChanged() {
    for (std::size_t index = 0; index < cardDetails_.size(); ++index) {
        const ArchiveEntry& entry = *sorted_[index];
        const MeetingWorkspaceMetadata marks =
            context_.workspace ? context_.workspace->document().metadata(entry.id()) : MeetingWorkspaceMetadata{};
        // Exact comparison of doubles works here because the same inputs go through the same sums.
        if (ArchiveGridCard::detailsHeight(entry, marks, fonts_, uploadLines(entry)) != cardDetails_[index]) {
            cardDetails_.clear();
            measuredShown_ = static_cast<std::size_t>(-1);
            relayout();
            return;
        }
    }
    area_->viewport()->update();
}

// The page limit may exceed the number of meetings, so the smaller of the two counts.
std::size_t ArchiveGridView::shownCount() const {
    return static_cast<std::size_t>(std::min<std::int64_t>(pagination_.limit, static_cast<std::int64_t>(sorted_.size())));
}

double ArchiveGridView::contentWidth() const { return area_->viewport()->width() - 2 * Rules::sideInset; }

double ArchiveGridView::cardWidth() const {
    // The lower bound keeps a single column 10 pixels wide when the viewport is narrower than the
    // side insets. With 700 of content and 3 columns each card gets (700 - 36) / 3, about 221.3.
    const double width = std::max(contentWidth(), 10.0 * static_cast<double>(columns_));
    return (width - Rules::spacing * static_cast<double>(columns_ - 1)) / static_cast<double>(columns_);
}

std::size_t ArchiveGridView::rowCount() const {
    const auto columns = static_cast<std::size_t>(columns_);
    // Rounds up, so a partly filled last row counts: 10 cards in 4 columns make (10 + 3) / 4 = 3
    // rows.
    return (shownCount() + columns - 1) / columns;
}

// The top of a row in content coordinates, before scrolling. Tile heights and gaps are equal for
// all rows and are multiplied; the uneven details heights come from the running sums. With cards
// 220 wide and a first row whose details are 100 high, row 1 starts at 24 + 123.75 + 18 + 100 =
// 265.75.
double ArchiveGridView::rowTop(std::size_t row) const {
    const double above = row < rowDetailsAbove_.size() ? rowDetailsAbove_[row]
                                                       : (rowDetailsAbove_.empty() ? 0
                                                                                   : rowDetailsAbove_.back() +
                                                                                         rowDetails_.back());
    return Rules::verticalInset + static_cast<double>(row) * (ArchiveGridCard::thumbnailHeight(cardWidth()) + Rules::spacing) + above;
}

double ArchiveGridView::rowHeight(std::size_t row) const {
    return ArchiveGridCard::thumbnailHeight(cardWidth()) + (row < rowDetails_.size() ? rowDetails_[row] : 0);
}

double ArchiveGridView::gridHeight() const {
    const std::size_t rows = rowCount();
    // rowTop includes the top inset, which is taken off because the callers add it themselves.
    return rows == 0 ? 0 : rowTop(rows - 1) + rowHeight(rows - 1) - Rules::verticalInset;
}

void ArchiveGridView::measureRows() {
    ++layoutPasses_;
    // relayout() compares these two values with the current ones to decide whether measuring is
    // needed, so they are recorded here together with the heights they describe.
    measuredColumns_ = columns_;
    measuredShown_ = shownCount();
    // Each card is measured once per set of rows; a new column count only
    // regroups the heights into rows.
    for (std::size_t index = cardDetails_.size(); index < measuredShown_; ++index) {
        const ArchiveEntry& entry = *sorted_[index];
        const MeetingWorkspaceMetadata marks =
            context_.workspace ? context_.workspace->document().metadata(entry.id()) : MeetingWorkspaceMetadata{};
        cardDetails_.push_back(ArchiveGridCard::detailsHeight(entry, marks, fonts_, uploadLines(entry)));
    }
    const std::size_t rows = rowCount();
    const auto columns = static_cast<std::size_t>(columns_);
    rowDetails_.assign(rows, 0);
    rowDetailsAbove_.assign(rows, 0);
    double above = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const auto first = cardDetails_.begin() + static_cast<std::ptrdiff_t>(row * columns);
        const auto last = cardDetails_.begin() + static_cast<std::ptrdiff_t>(std::min(measuredShown_, (row + 1) * columns));
        // A row is as tall as its tallest card. The range is never empty, because rowCount() gives
        // no row without a card; with 10 cards in 4 columns the last row spans cards 8 and 9.
        rowDetails_[row] = *std::max_element(first, last);
        // The sum of the rows before this one: details heights of 100, 120 and 90 give 0, 100 and
        // 220. rowTop can then answer without walking the rows.
        rowDetailsAbove_[row] = above;
        above += rowDetails_[row];
    }
}

// The order matters: the column count decides rows and card width, the measured rows decide the
// content height, and the footer needs its new text before its size hint is read. Tile height is
// computed from the current width, so a resize within one column count measures nothing.
void ArchiveGridView::relayout() {
    const std::int64_t columns = Rules::columnCount(contentWidth());
    if (columns != columns_) {
        columns_ = columns;
    }
    if (measuredColumns_ != columns_ || measuredShown_ != shownCount()) {
        measureRows();
    }
    updateFooter();
    const double footerHeight = footer_->sizeHint().height();
    const double content = Rules::verticalInset + gridHeight() + Rules::spacing + 4 + footerHeight +
                           Rules::verticalInset;
    QScrollBar* bar = area_->verticalScrollBar();
    bar->setPageStep(area_->viewport()->height());
    // Content shorter than the viewport gives an empty range, which also hides the bar.
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - area_->viewport()->height()));
    // Called even though scrolling places the footer too, since a new range need not change the
    // bar's value and would then cause no scroll.
    placeFooter();
    area_->viewport()->update();
}

// With more meetings to show, the footer has the button and a count of shown against total; at the
// end the button goes and the closing text takes over in another text style.
void ArchiveGridView::updateFooter() {
    const auto total = static_cast<std::int64_t>(sorted_.size());
    const bool more = pagination_.hasMore(total);
    loadMore_->setVisible(more);
    footerText_->setFont(textFont(font(), more ? TextStyle::caption : TextStyle::callout));
    footerText_->setText(QString::fromStdString(
        more ? ArchiveTimelineRules::shownOfTotal(static_cast<std::int64_t>(shownCount()), total)
             : ArchiveTimelineRules::caughtUp(total)));
}

void ArchiveGridView::placeFooter() {
    const int scroll = area_->verticalScrollBar()->value();
    // The same sum that relayout() uses for the content height up to the footer, so the two have
    // to change together.
    const double top = Rules::verticalInset + gridHeight() + Rules::spacing + 4;
    footer_->setGeometry(static_cast<int>(Rules::sideInset), static_cast<int>(std::round(top)) - scroll,
                         std::max(0, static_cast<int>(contentWidth())), footer_->sizeHint().height());
    // The flag merges many calls, such as those of a long scroll, into one queued check. A page
    // size whose footer has already been seen is not checked again.
    if (!footerCheckScheduled_ && footerShownAtLimit_ != pagination_.limit) {
        // Looked at once the layout has settled, not halfway through it.
        footerCheckScheduled_ = true;
        QMetaObject::invokeMethod(this, &ArchiveGridView::checkFooter, Qt::QueuedConnection);
    }
}

void ArchiveGridView::checkFooter() {
    // Cleared first, because loadMore() below leads back to placeFooter, which must be able to
    // queue the next check.
    footerCheckScheduled_ = false;
    // A footer that comes into view grows the page, once per page size.
    if (isVisible() && footer_->geometry().intersects(area_->viewport()->rect()) &&
        footerShownAtLimit_ != pagination_.limit) {
        // Recorded before loading. If the page grows, its new limit differs from this value and
        // the footer is checked again, so a tall viewport fills up page by page; if it does not
        // grow, the checks stop.
        footerShownAtLimit_ = pagination_.limit;
        loadMore();
    }
}

void ArchiveGridView::loadMore() {
    const ArchiveTimelinePagination before = pagination_;
    pagination_.loadMore(static_cast<std::int64_t>(sorted_.size()));
    // At the end of the list nothing changes, and the layout is left as it is.
    if (!(before == pagination_)) {
        relayout();
    }
}

// The card's rectangle in viewport coordinates, scrolling included. With 3 columns, index 5 is row
// 1, column 2. The height is the card's own, so a short card ends above the bottom of its row.
QRectF ArchiveGridView::cardRect(std::size_t index) const {
    const auto columns = static_cast<std::size_t>(columns_);
    const std::size_t row = index / columns;
    const std::size_t column = index % columns;
    const double width = cardWidth();
    const double height =
        ArchiveGridCard::thumbnailHeight(width) + (index < cardDetails_.size() ? cardDetails_[index] : 0);
    return QRectF(Rules::sideInset + static_cast<double>(column) * (width + Rules::spacing),
                  rowTop(row) - area_->verticalScrollBar()->value(), width, height);
}

std::optional<std::size_t> ArchiveGridView::cardAt(const QPointF& position) const {
    const std::size_t rows = rowCount();
    if (rows == 0) {
        return std::nullopt;
    }
    // Row tops are in content coordinates, so the scroll offset is added to the point first.
    const double y = position.y() + area_->verticalScrollBar()->value();
    // The last row whose top is above the point.
    std::size_t low = 0;
    // The search keeps the wanted row in the range from low up to, not including, high. A point
    // above the first row also ends at row 0 and is rejected by the shape test at the end.
    std::size_t high = rows;
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        (rowTop(middle) <= y ? low : high) = middle;
    }
    const double width = cardWidth();
    // A point in the left inset gives -1 and is turned away before the conversion to an unsigned
    // index. The gap to the right of a card falls into that card's column and is ruled out by the
    // shape.
    const double column = std::floor((position.x() - Rules::sideInset) / (width + Rules::spacing));
    if (column < 0 || column >= static_cast<double>(columns_)) {
        return std::nullopt;
    }
    const std::size_t index = low * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    // The last row may have free places after its final card.
    if (index >= shownCount()) {
        return std::nullopt;
    }
    // The rounded shape is the card's: its corners and the row's space
    // below a short card are not.
    QPainterPath shape;
    const QRectF rect = cardRect(index);
    shape.addRoundedRect(rect, Rules::cornerRadius, Rules::cornerRadius);
    return shape.contains(position) ? std::optional<std::size_t>(index) : std::nullopt;
}

// Draws the rows that touch the exposed rectangle. Rows run downwards, so the first one starting
// below it ends the loop.
void ArchiveGridView::paintCards(QPainter& painter, const QRect& exposed) {
    const std::size_t rows = rowCount();
    const double scroll = area_->verticalScrollBar()->value();
    std::set<std::string> visible;
    for (std::size_t row = 0; row < rows; ++row) {
        const double top = rowTop(row) - scroll;
        if (top > exposed.bottom()) {
            break;
        }
        if (top + rowHeight(row) < exposed.top()) {
            continue;
        }
        const auto columns = static_cast<std::size_t>(columns_);
        for (std::size_t index = row * columns; index < std::min(shownCount(), (row + 1) * columns); ++index) {
            const ArchiveEntry& entry = *sorted_[index];
            ArchiveGridCard card;
            card.entry = &entry;
            card.marks =
                context_.workspace ? context_.workspace->document().metadata(entry.id()) : MeetingWorkspaceMetadata{};
            card.isSelected = selection_ && *selection_ == entry.id();
            card.isHovered = hovered_ == index;
            // Asking for the thumbnail here is what starts its load, so frames are fetched for
            // cards that are actually drawn. The card keeps a pointer into this record and is
            // painted before the next lookup.
            const Thumbnail& thumbnail = thumbnailOf(entry);
            card.thumbnail = thumbnail.image ? &*thumbnail.image : nullptr;
            card.thumbnailLoaded = thumbnail.loaded;
            if (cloud_) {
                card.uploads = cloud_->jobs(entry.id());
            }
            card.paint(painter, cardRect(index), *this, fonts_);
            visible.insert(entry.id());
        }
    }
    // Only a repaint of the whole viewport collects every card on screen. After a partial one the
    // set would lack cards that are still showing, and their frames would be released.
    if (exposed.contains(area_->viewport()->rect())) {
        releaseThumbnails(visible);
    }
}

const ArchiveGridView::Thumbnail& ArchiveGridView::thumbnailOf(const ArchiveEntry& entry) {
    // A first request creates an empty record here.
    Thumbnail& thumbnail = thumbnails_[entry.id()];
    const std::string key = ArchiveThumbnailView::loadKey(entry, context_.revision);
    if (thumbnail.key == key) {
        return thumbnail;
    }
    // A new card or revision: ask the loader, away from this thread.
    if (thumbnail.request) {
        thumbnail.request->request_stop();
    }
    // Stored before the load starts, so repaints during the load find a matching key and do not
    // ask again.
    thumbnail.key = key;
    thumbnail.image.reset();
    thumbnail.loaded = false;
    thumbnail.request.emplace();
    // Copies of a stop source share one state, so the callback can tell whether this very request
    // was stopped even after the record holds a newer one or is gone.
    const std::stop_source request = *thumbnail.request;
    if (!loader_) {
        return thumbnail; // no previews: the placeholder stays
    }
    continueOnGuiThread(this, loader_->thumbnail(entry, context_.revision, request.get_token()),
                        [this, id = entry.id(), key, request](std::future<std::optional<QImage>> answer) {
                            const auto found = thumbnails_.find(id);
                            // The record is looked up again because it may have been erased or
                            // reused while the load ran. The key comparison keeps a frame of an
                            // older revision from replacing a newer one.
                            if (request.stop_requested() || found == thumbnails_.end() || found->second.key != key) {
                                return; // scrolled away, or asked again since
                            }
                            found->second.image = answer.get();
                            // Set even when the answer holds no image, which tells a card whose
                            // load found no frame from one still loading.
                            found->second.loaded = true;
                            found->second.request.reset();
                            area_->viewport()->update();
                        });
    return thumbnail;
}

void ArchiveGridView::releaseThumbnails(const std::set<std::string>& visible) {
    // Cards off screen keep no frame (the loader caches recent ones); loads
    // for them stop.
    for (auto found = thumbnails_.begin(); found != thumbnails_.end();) {
        // A card that scrolls back gets a new record and asks the loader again.
        if (visible.contains(found->first)) {
            ++found;
            continue;
        }
        if (found->second.request) {
            found->second.request->request_stop();
        }
        found = thumbnails_.erase(found);
    }
}

bool ArchiveGridView::previewLoaded(const std::string& meetingID) const {
    // Looks up with find, so a question from assistive technologies neither creates a record nor
    // starts a load.
    const auto found = thumbnails_.find(meetingID);
    return found != thumbnails_.end() && found->second.loaded;
}

bool ArchiveGridView::showsFrame(const std::string& meetingID) const {
    const auto found = thumbnails_.find(meetingID);
    return found != thumbnails_.end() && found->second.image.has_value();
}

// Returns whether the key was used; the area decides what happens to the rest. Arrow keys just
// move the selection, while Return, Enter and Space open it.
bool ArchiveGridView::handleKey(int key) {
    std::optional<Rules::Move> move;
    switch (key) {
    case Qt::Key_Up:
        move = Rules::Move::up;
        break;
    case Qt::Key_Down:
        move = Rules::Move::down;
        break;
    case Qt::Key_Left:
        move = Rules::Move::left;
        break;
    case Qt::Key_Right:
        move = Rules::Move::right;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        const ArchiveEntry* chosen = Rules::activation(sorted_, selection_);
        if (!chosen) {
            return false;
        }
        // The key counts as used even when no callback is set, since there was a selected card to
        // open.
        if (context_.openInSequence) {
            // Copied: opening may give this grid new rows.
            const ArchiveEntry entry = *chosen;
            const SharedArchiveEntries sorted = sorted_;
            context_.openInSequence(entry, sorted);
        }
        return true;
    }
    default:
        return false;
    }
    // Remembered because the move may enlarge the page to reach its target.
    const std::int64_t limit = pagination_.limit;
    const std::optional<std::size_t> target = Rules::move(sorted_, selection_, columns_, *move, pagination_);
    // An empty list selects nothing, but the arrow is still consumed and does not reach the scroll
    // area.
    if (!target) {
        return true;
    }
    selection_ = sorted_[*target]->id();
    // Must come before scrolling: until the new cards are measured, the target has no proper
    // rectangle and the bar's range ends above it.
    if (limit != pagination_.limit) {
        relayout();
    }
    scrollToCard(*target);
    area_->viewport()->update();
    return true;
}

// Scrolls by the smallest distance that shows the card, and not at all when it is already in full
// view. Rounding goes away from zero so that no fraction of a pixel stays hidden.
void ArchiveGridView::scrollToCard(std::size_t index) {
    const QRectF rect = cardRect(index);
    QScrollBar* bar = area_->verticalScrollBar();
    const double height = area_->viewport()->height();
    if (rect.top() < 0) {
        bar->setValue(bar->value() + static_cast<int>(std::floor(rect.top())));
    } else if (rect.bottom() > height) {
        // The smaller value protects the top of a card taller than the viewport. With a viewport
        // of 200 and a card from 50 to 300, 100 would reveal the bottom but push the top out, so
        // it moves by 50.
        bar->setValue(bar->value() + static_cast<int>(std::ceil(std::min(rect.bottom() - height, rect.top()))));
    }
}

void ArchiveGridView::openCard(std::size_t index) {
    // Ignores a position that is no longer in the list.
    if (index >= sorted_.size()) {
        return;
    }
    // Selected before opening, so the keyboard continues from the clicked card.
    selection_ = sorted_[index]->id();
    area_->viewport()->update();
    if (context_.openInSequence) {
        // Copied: opening may give this grid new rows.
        const ArchiveEntry entry = *sorted_[index];
        const SharedArchiveEntries sorted = sorted_;
        context_.openInSequence(entry, sorted);
    }
}

void ArchiveGridView::setHovered(std::optional<std::size_t> index) {
    // Mouse moves arrive far more often than the card under the pointer changes; without this
    // check each of them would repaint the viewport.
    if (hovered_ == index) {
        return;
    }
    hovered_ = index;
    area_->viewport()->update();
}

} // namespace mirvak
