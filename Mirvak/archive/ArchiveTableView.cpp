/*
 * Shows the archive as a sortable table above a footer with the selected meeting's commands.
 * `update` is the way in: it takes a new context, moves the rows into the model, attaches the
 * recorder's sources, then restores selection, sort indicator and footer. The selected meeting and
 * the sort order live in the context's bindings, where clicks are written, so both survive the
 * model reset of the next `update`. The delegate draws marks and upload lines by the same measures
 * that set the row heights.
 */
#include "Mirvak/archive/ArchiveTableView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveTableModel.h"
#include "Mirvak/archive/ArchiveTrashButton.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/meeting/MeetingRenameButton.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/WallpaperBackground.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <array>

namespace mirvak {

namespace {

// Ideal and least widths of the columns, left to right.
constexpr std::array<int, archiveTableColumnCount> idealWidths{240, 175, 85, 90, 115, 180, 100, 320};
// Kept by the handler on the header's `sectionResized` in the constructor.
constexpr std::array<int, archiveTableColumnCount> minimumWidths{170, 145, 70, 75, 90, 100, 85, 180};

QFont callout(const QFont& font) { return textFont(font, TextStyle::callout, font.weight()); }

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(callout(label->font()));
    return label;
}

QToolButton* footerButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(false);
    return button;
}

// The title line of a row that also shows upload lines: the row's usual
// height less the room the line under it takes back.
constexpr int titleBandInset = 4;

// Draws the Description cells in the secondary colour and puts the
// favourite and review-later marks after a title. A meeting's upload lines
// stand under its title, one line each across the whole cell, so that
// neither they nor the title squeeze the other; every other cell of that
// row keeps its text on the first line, beside the title.
class ArchiveTableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The title's symbol in the text's colour, so that it shows on light
    // and dark rows alike.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call comes first: it fills in the palette, the state and the model's own icon,
        // which the tinted one then replaces. If no tinted symbol can be made, the model's icon
        // stays.
        QStyledItemDelegate::initStyleOption(option, index);
        if (static_cast<ArchiveTableColumn>(index.column()) == ArchiveTableColumn::title) {
            const QColor color = option->palette.color(
                option->state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
            // The pixmap is made at the screen's pixel ratio so that it stays sharp on dense
            // displays.
            const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
            const QPixmap symbol = SymbolIcon::tinted("waveform", option->decorationSize.width(), ratio, color);
            if (!symbol.isNull()) {
                option->icon = QIcon(symbol);
            }
        }
    }

    // Draws in layers: the row's fill where upload lines exist, the cell's ordinary content in a
    // rectangle cut down to make room, then the marks and the upload lines in the space left over.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        const auto column = static_cast<ArchiveTableColumn>(index.column());
        // A selected row keeps the selection's own text colour, so the secondary colour is set
        // only on unselected ones.
        if (column == ArchiveTableColumn::description && !(option.state & QStyle::State_Selected)) {
            cell.palette.setColor(QPalette::Text, option.palette.color(QPalette::PlaceholderText));
        }
        const int uploadLines = index.data(ArchiveTableModel::uploadsRole).toInt();
        // The count alone is not enough: a row that has not been fitted yet is still too low, and
        // the lines would run into the next row. Such a row is drawn as an ordinary one.
        const bool uploadsLine =
            uploadLines > 0 && option.rect.height() >= ArchiveTableView::rowHeight(uploadLines, option.font);
        if (uploadsLine) {
            // The row's fill (selection, background) over both lines; the
            // texts then keep to the first.
            QStyleOptionViewItem full = option;
            initStyleOption(&full, index);
            const QWidget* widget = option.widget;
            (widget ? widget->style() : QApplication::style())
                ->drawPrimitive(QStyle::PE_PanelItemViewItem, &full, painter, widget);
            // Only the height shrinks; the top stays. With a font 16 high the plain row is 30, so
            // the first line's band is 26.
            cell.rect.setHeight(ArchiveTableView::rowHeight(0, option.font) - titleBandInset);
        }
        if (column != ArchiveTableColumn::title) {
            QStyledItemDelegate::paint(painter, cell, index);
            return;
        }
        std::vector<std::pair<const char*, QColor>> marks;
        if (index.data(ArchiveTableModel::favoriteRole).toBool()) {
            marks.emplace_back("star.fill", QColor(0xF5, 0xB7, 0x00));
        }
        if (index.data(ArchiveTableModel::reviewLaterRole).toBool()) {
            marks.emplace_back("bookmark.fill", option.palette.color(QPalette::PlaceholderText));
        }
        const int side = 12;
        // Each mark takes its side plus a gap of 4, and 4 more go before the first: one mark needs
        // 20, two need 36, none needs nothing.
        const int markWidth = marks.empty() ? 0 : static_cast<int>(marks.size()) * (side + 4) + 4;
        // Kept from before the cut on the right, for centring the marks on the first line.
        const QRect band = cell.rect;
        // The title is elided before the marks, which sit at the right end of the cell.
        cell.rect.setRight(cell.rect.right() - markWidth);
        QStyledItemDelegate::paint(painter, cell, index);
        int x = cell.rect.right() + 4;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        for (const auto& [symbol, color] : marks) {
            const QPixmap pixmap = SymbolIcon::tinted(symbol, side, ratio, color);
            if (!pixmap.isNull()) {
                painter->drawPixmap(QRect(x, band.center().y() - side / 2, side, side), pixmap);
            }
            // The place is used up even if a symbol could not be drawn, so the next mark does not
            // shift.
            x += side + 4;
        }
        if (!uploadsLine) {
            return;
        }
        // The jobs come from the table model itself, so the view has to show that model directly;
        // behind a proxy the cast gives null and no lines are drawn.
        const auto* model = qobject_cast<const ArchiveTableModel*>(index.model());
        const CloudUploadJobIndex::Jobs uploads = model ? model->uploadsAt(index.row()) : CloudUploadJobIndex::Jobs{};
        QPalette palette = option.palette;
        if (option.state & QStyle::State_Selected) {
            // On the selection the line reads in the selection's text colour.
            palette.setColor(QPalette::WindowText, option.palette.color(QPalette::HighlightedText));
            palette.setColor(QPalette::Window, option.palette.color(QPalette::Highlight));
        }
        int line = 0;
        for (const CloudUploadJob& job : uploads) {
            // Measured from the whole cell, not from `cell.rect`, which by now is cut to the
            // title's band and the marks.
            const QRect room = uploadsLineRect(option.rect, option.font, line++);
            // A short status takes only its natural width; a long one is held to the cell.
            const int width = std::min(CloudJobStatusLabel::naturalWidth(job, option.font), room.width());
            CloudJobStatusLabel::paint(*painter, QRect(room.topLeft(), QSize(width, room.height())), job, palette,
                                       option.font, ratio);
        }
    }

    // Upload line `line` (from 0) of a title cell at `rect`: under the
    // title, from the cell's text margin to its end.
    static QRect uploadsLineRect(const QRect& rect, const QFont& font, int line) {
        const int height = CloudJobStatusLabel::lineHeight(font);
        const int top = rect.top() + ArchiveTableView::rowHeight(0, font) - titleBandInset + line * height;
        return {rect.left() + 4, top, rect.width() - 8, height};
    }
};

} // namespace

ArchiveTableView::ArchiveTableView(QWidget* parent) : ArchivePresentation(parent) {
    setObjectName("archiveTable");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    model_ = new ArchiveTableModel(this);
    table_ = new QTableView(this);
    table_->setObjectName("archiveTableView");
    table_->setAccessibleName("Meeting recordings");
    // Has to come before the header widths and the selection connection below: the sections and
    // the selection model exist only once a model is set.
    table_->setModel(model_);
    table_->setItemDelegate(new ArchiveTableDelegate(table_));
    table_->setAlternatingRowColors(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setIconSize(QSize(14, 14));
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    WallpaperBackground::applyToScrollArea(table_);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->verticalHeader()->hide();
    // Fixed stops the user from dragging rows; `resizeSection` in `fitRowHeights` still works.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(rowHeight(0, table_->font()));
    QHeaderView* header = table_->horizontalHeader();
    header->setObjectName("archiveTableHeader");
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // The smallest of the columns' own least widths, so this general limit never forbids a width
    // that a column allows.
    header->setMinimumSectionSize(70);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int section = 0; section < archiveTableColumnCount; ++section) {
        header->resizeSection(section, idealWidths[static_cast<std::size_t>(section)]);
    }
    // The inset style: the rows stand off the pane's edges.
    auto* inset = new QHBoxLayout();
    inset->setContentsMargins(12, 4, 12, 4);
    inset->addWidget(table_);
    column->addLayout(inset, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: palette(mid);");
    column->addWidget(divider);

    footer_ = new QWidget(this);
    footer_->setObjectName("archiveTableFooter");
    auto* bar = new QHBoxLayout(footer_);
    bar->setContentsMargins(18, 10, 18, 10);
    bar->setSpacing(12);
    count_ = secondaryLabel(QString(), footer_);
    count_->setObjectName("archiveTableCount");
    bar->addWidget(count_);
    bar->addSpacing(12);
    bar->addStretch(1);
    selectionTitle_ = secondaryLabel(QString(), footer_);
    selectionTitle_->setObjectName("archiveTableSelectionTitle");
    selectionTitle_->setMaximumWidth(320);
    bar->addWidget(selectionTitle_);
    open_ = new QPushButton(SymbolIcon::icon("play.rectangle"), "Open Meeting", footer_);
    open_->setObjectName("openMeeting");
    open_->setFont(callout(open_->font()));
    // The meeting is looked up by id at the moment of the click, so no entry pointer is held
    // across a new listing. An id that is no longer listed does nothing.
    connect(open_, &QPushButton::clicked, this, [this] {
        if (context_.bindings && context_.bindings->tableSelection) {
            if (const ArchiveEntry* entry = model_->entryWithID(*context_.bindings->tableSelection)) {
                open(*entry);
            }
        }
    });
    bar->addWidget(open_);
    // Text and icon come from the default action that `update` sets once there is a recorder; the
    // trash button works the same way.
    rename_ = footerButton(footer_);
    rename_->setFont(callout(rename_->font()));
    bar->addWidget(rename_);
    collections_ = footerButton(footer_);
    collections_->setObjectName("meetingCollections");
    collections_->setText("Collections");
    collections_->setFont(callout(collections_->font()));
    collections_->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(collections_);
    trash_ = footerButton(footer_);
    trash_->setFont(callout(trash_->font()));
    bar->addWidget(trash_);
    placeholder_ = secondaryLabel(noSelectionText, footer_);
    placeholder_->setObjectName("archiveTableNoSelection");
    bar->addWidget(placeholder_);
    column->addWidget(footer_);

    // The table's built-in sorting stays off, since the order is a list of comparisons kept in the
    // bindings and not one column.
    connect(header, &QHeaderView::sectionClicked, this, &ArchiveTableView::sortBy);
    // Rows with upload lines are taller; the rows move with every listing
    // and sort.
    connect(model_, &QAbstractItemModel::modelReset, this, &ArchiveTableView::fitRowHeights);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &ArchiveTableView::fitRowHeights);
    // An empty role list means that anything may have changed. Changes of marks or descriptions
    // name their roles and leave the heights alone.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(ArchiveTableModel::uploadsRole)) {
                    fitRowHeights();
                }
            });
    // Qt knows one least width for all sections; each column keeps its own.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        // Resizing in here emits the signal again, but with a width that is no longer too small,
        // so it ends there: a title dragged to 120 is set to 170, and 170 passes. The last column
        // is left out because it stretches over the remaining width.
        if (section >= 0 && section < archiveTableColumnCount - 1 &&
            size < minimumWidths[static_cast<std::size_t>(section)]) {
            header->resizeSection(section, minimumWidths[static_cast<std::size_t>(section)]);
        }
    });
    // Belongs to the selection model made by `setModel` above; giving the table another model
    // would need this connection again.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ArchiveTableView::userSelected);
    connect(table_, &QTableView::activated, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(table_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& position) { contextMenuAt(position); });
    updateSortIndicator();
    updateFooter();
}

ArchiveTableView::~ArchiveTableView() = default;

// The one measure shared by the fitted rows and the delegate, which draws upload lines only if the
// row is at least this high. A font 16 high gives 30 without lines and 60 with two lines of 15; a
// negative count is treated as none.
int ArchiveTableView::rowHeight(int uploadLines, const QFont& font) {
    return QFontMetrics(font).height() + 14 + std::max(0, uploadLines) * CloudJobStatusLabel::lineHeight(font);
}

// Goes over all rows but resizes only those whose height differs, as each resize makes the table
// lay itself out again.
void ArchiveTableView::fitRowHeights() {
    QHeaderView* rows = table_->verticalHeader();
    const QFont font = table_->font();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const int height = rowHeight(model_->index(row, 0).data(ArchiveTableModel::uploadsRole).toInt(), font);
        if (rows->sectionSize(row) != height) {
            rows->resizeSection(row, height);
        }
    }
}

// In the coordinates of the table's viewport, using the delegate's own geometry so that it matches
// what is painted.
QRect ArchiveTableView::uploadsLineRect(int row, int line) const {
    const QRect cell = table_->visualRect(model_->index(row, 0));
    return ArchiveTableDelegate::uploadsLineRect(cell, table_->font(), line);
}

// The part of the title cell above the upload lines, 4 lower than a plain row, also when the
// meeting has no uploads.
QRect ArchiveTableView::titleLineRect(int row) const {
    QRect cell = table_->visualRect(model_->index(row, 0));
    cell.setHeight(rowHeight(0, table_->font()) - titleBandInset);
    return cell;
}

// The order of steps matters: the rows go in first, since selection and footer are looked up among
// them.
void ArchiveTableView::update(const ArchivePresentationContext& context) {
    context_ = context;
    if (context_.store && context_.store != commandsStore_) {
        // The footer's commands read the recorder themselves.
        commandsStore_ = context_.store;
        // Made without a meeting; `updateFooter` hands over the selected one each time. They are
        // kept while the recorder stays the same, so an ordinary refresh does not rebuild the
        // menus.
        renameAction_ = new MeetingRenameButton(commandsStore_, std::nullopt, this);
        rename_->setDefaultAction(renameAction_);
        trashAction_ = new ArchiveTrashButton(commandsStore_, std::nullopt, this, this);
        trash_->setDefaultAction(trashAction_);
        collectionsStore_ = new RecorderCollectionsStore(*commandsStore_, this);
        collectionsMenu_ = new MeetingCollectionsMenu(collectionsStore_, std::nullopt, this);
        collections_->setMenu(collectionsMenu_);
        collections_->setIcon(collectionsMenu_->icon());
    }
    CloudUploadCoordinator* cloud = context_.store ? &context_.store->cloudUploads() : nullptr;
    if (cloud != cloud_) {
        if (cloud_) {
            disconnect(cloud_, nullptr, this, nullptr);
        }
        cloud_ = cloud;
        model_->setCloudUploads(cloud_);
        if (cloud_) {
            connect(cloud_, &CloudUploadCoordinator::changed, model_, &ArchiveTableModel::uploadsChanged);
        }
    }
    // Without bindings the default order applies: date, newest first.
    const ArchiveTableSortOrder order = context_.bindings ? context_.bindings->tableSort : ArchiveTableSortOrder{};
    // Read before the entries are moved out on the next step; from then on the rows are reached
    // through the model only.
    const auto count = static_cast<qlonglong>(context_.entries.size());
    // The model keeps the rows.
    model_->setRows(std::move(context_.entries), context_.revision, order);
    context_.entries.clear();
    // A describing function in the context takes precedence over the preview loader. With neither,
    // the loader is empty and the cells keep showing the meeting's sources.
    if (context_.describe) {
        model_->setDescriptionLoader(context_.describe);
    } else if (ArchivePreviewLoader* previews = context_.previews) {
        // The application's preview loader, answering on this thread.
        model_->setDescriptionLoader([this, previews](const ArchiveEntry& entry, std::int64_t revision,
                                                      std::function<void(std::string)> done) {
            // `done` is the model's callback, which itself drops an answer that has been
            // overtaken, so nothing is checked here.
            continueOnGuiThread(this, previews->description(entry, revision),
                                [done = std::move(done)](std::future<std::string> answer) { done(answer.get()); });
        });
    } else {
        model_->setDescriptionLoader({});
    }
    model_->setWorkspace(context_.workspace ? &context_.workspace->document() : nullptr);
    if (context_.workspace != workspace_) {
        // The title cells' marks follow the organisation file.
        if (workspace_) {
            disconnect(workspace_, nullptr, this, nullptr);
        }
        workspace_ = context_.workspace;
        if (workspace_) {
            // Passing the document again is what makes the model announce the marks as changed.
            connect(workspace_, &ArchiveWorkspaceModel::changed, this,
                    [this] { model_->setWorkspace(&workspace_->document()); });
        }
    }
    count_->setText(QString("%1 recordings").arg(count));
    // The model reset above cleared the table's selection; this restores it from the bindings.
    applySelection();
    updateSortIndicator();
    updateFooter();
}

void ArchiveTableView::sortBy(int column) {
    if (column < 0 || column >= archiveTableColumnCount) {
        return;
    }
    // The bindings hold the order that counts; the model's own is used only when there are none.
    // Writing the new order back keeps the next `update` from undoing the click.
    ArchiveTableSortOrder order = context_.bindings ? context_.bindings->tableSort : model_->sortOrder();
    order = order.clicked(static_cast<ArchiveTableColumn>(column));
    if (context_.bindings) {
        context_.bindings->tableSort = order;
    }
    model_->setSortOrder(order);
    // Needed after a click on Description as well: the order does not change then, and the header
    // must go on showing the column that really leads.
    updateSortIndicator();
    // The current index moved with its meeting during the sort, so this follows the meeting to its
    // new row.
    if (const QModelIndex current = table_->currentIndex(); current.isValid()) {
        table_->scrollTo(current);
    }
}

void ArchiveTableView::updateSortIndicator() {
    QHeaderView* header = table_->horizontalHeader();
    const auto& comparisons = model_->sortOrder().comparisons;
    if (comparisons.empty()) {
        // Section -1 shows no indicator at all.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicator(static_cast<int>(comparisons.front().column),
                             comparisons.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Bindings to table. The flag keeps `userSelected` from taking these changes for the user's:
// clearing the table because a meeting is not listed would otherwise erase the remembered id, and
// the meeting could not be selected again when it returns.
void ArchiveTableView::applySelection() {
    applyingSelection_ = true;
    const std::optional<std::string> selected = context_.bindings ? context_.bindings->tableSelection : std::nullopt;
    const std::optional<int> row = selected ? model_->rowOf(*selected) : std::nullopt;
    if (row) {
        // Sets the current index along with the selection, so keyboard movement and `scrollTo`
        // start from this row.
        table_->selectionModel()->setCurrentIndex(model_->index(*row, 0), QItemSelectionModel::ClearAndSelect |
                                                                              QItemSelectionModel::Rows);
    } else {
        table_->selectionModel()->clearSelection();
    }
    applyingSelection_ = false;
}

// Table to bindings, the opposite way to `applySelection`. The id is stored rather than the row,
// because rows change with each sort and listing.
void ArchiveTableView::userSelected() {
    if (applyingSelection_ || !context_.bindings) {
        updateFooter();
        return;
    }
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        context_.bindings->tableSelection.reset();
    } else {
        context_.bindings->tableSelection = model_->entryAt(rows.front().row()).id();
    }
    updateFooter();
}

// Goes by the id in the bindings, not by the table's highlight. An id that is not among the rows
// counts as no selection and brings up the placeholder.
void ArchiveTableView::updateFooter() {
    const ArchiveEntry* selected = context_.bindings && context_.bindings->tableSelection
                                       ? model_->entryWithID(*context_.bindings->tableSelection)
                                       : nullptr;
    for (QWidget* control : {static_cast<QWidget*>(selectionTitle_), static_cast<QWidget*>(open_),
                             static_cast<QWidget*>(rename_), static_cast<QWidget*>(collections_),
                             static_cast<QWidget*>(trash_)}) {
        control->setVisible(selected != nullptr);
    }
    // These three also need their command, which does not exist until `update` has been given a
    // recorder.
    rename_->setVisible(selected && renameAction_);
    trash_->setVisible(selected && trashAction_);
    collections_->setVisible(selected && collectionsMenu_);
    placeholder_->setVisible(selected == nullptr);
    if (!selected) {
        return;
    }
    const QString title = QString::fromStdString(selected->displayTitle());
    // Shortened by hand to the label's greatest width, since a `QLabel` cuts text without an
    // ellipsis; the tooltip has the full title.
    selectionTitle_->setText(
        selectionTitle_->fontMetrics().elidedText(title, Qt::ElideRight, selectionTitle_->maximumWidth()));
    selectionTitle_->setToolTip(title);
    if (renameAction_) {
        // The commands act on the entry they were last given, so it is renewed on each run, also
        // when the same meeting stays selected and only its details changed.
        renameAction_->setEntry(*selected);
    }
    if (trashAction_) {
        trashAction_->setEntry(*selected);
    }
    if (collectionsMenu_) {
        collectionsMenu_->setEntry(*selected);
    }
}

// The rows are passed in the order shown, so stepping to a neighbour follows the table's sort.
// Without a handler in the context nothing happens.
void ArchiveTableView::open(const ArchiveEntry& entry) {
    if (context_.openInSequence) {
        // Copied: opening may replace this view's rows.
        const ArchiveEntry chosen = entry;
        context_.openInSequence(chosen, model_->sortedEntries());
    }
}

void ArchiveTableView::openRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    open(model_->entryAt(row));
}

// Returns null where there is no row. A shown menu deletes itself on closing, so the pointer is
// good only until then; with `show` false the menu is not opened and stays owned by this view.
QMenu* ArchiveTableView::contextMenuAt(const QPoint& viewportPosition, bool show) {
    const QModelIndex index = table_->indexAt(viewportPosition);
    if (!index.isValid()) {
        return nullptr;
    }
    // A copy, as the listing may be replaced while the menu is open.
    const ArchiveEntry entry = model_->entryAt(index.row());
    MeetingContextMenu::Environment environment{context_.store, context_.workspace,
                                                MeetingContextMenu::undoOfWindow(this)};
    auto* menu = new MeetingContextMenu(
        entry,
        [this, id = entry.id()] {
            // Looked up by id when chosen, so the meeting opens with its present entry, or not at
            // all if it has left the list.
            if (const ArchiveEntry* row = model_->entryWithID(id)) {
                open(*row);
            }
        },
        environment, this);
    if (show) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table_->viewport()->mapToGlobal(viewportPosition));
    }
    return menu;
}

} // namespace mirvak
