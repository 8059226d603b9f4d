/*
 * Lists the workspace's saved searches and turns clicks into either a call to the host's apply
 * function or a change sent to the workspace model. The model's changed signal runs refresh, which
 * compares the stored searches with the copy in shown_ and rebuilds the item model only when they
 * differ. Row widgets are made later by buildVisibleRows, which runs after a refresh, a scroll, a
 * resize or a show. shown_, rows_ and the two button vectors share one row numbering and must be
 * replaced together.
 */
#include "Mirvak/archive/ArchiveSavedSearchesView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceLooks.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

constexpr int rowHeight = 34; // a button's height and 4 points above and below
constexpr int margin = 20;

// The symbol in one colour, as the list draws its row symbols.
QIcon symbol(const char* name, const QColor& color, qreal ratio) {
    // A null pixmap means that no tinted version could be made, so the plain icon is used.
    const QPixmap tinted = SymbolIcon::tinted(name, 16, ratio, color);
    return tinted.isNull() ? SymbolIcon::icon(name) : QIcon(tinted);
}

} // namespace

ArchiveSavedSearchesView::ArchiveSavedSearchesView(ArchiveWorkspaceModel& workspace,
                                                   std::function<void(const ArchiveSavedSearch&)> apply,
                                                   QWidget* parent)
    : QWidget(parent), workspace_(workspace), apply_(std::move(apply)) {
    setObjectName("archiveSavedSearchesView");
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);
    auto* heading = new QLabel("Saved searches", this);
    heading->setFont(textFont(font(), TextStyle::headline));
    saveCurrent_ = new QPushButton(SymbolIcon::icon("plus"), "Save Current Search…", this);
    saveCurrent_->setObjectName("saveCurrentSearch");
    connect(saveCurrent_, &QPushButton::clicked, this, [this] { workspace_.setShowsSaveSearch(true); });
    empty_ = ArchiveWorkspaceLooks::secondaryLabel(emptyText, this);
    empty_->setObjectName("savedSearchesEmpty");
    empty_->setFont(textFont(font(), TextStyle::callout));
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    divider_->setStyleSheet("color: palette(mid);");
    list_ = new QListView(this);
    list_->setObjectName("savedSearchesList");
    list_->setAccessibleName("Saved searches");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet("QListView { background: transparent; }");
    rows_ = new QStandardItemModel(this);
    list_->setModel(rows_);
    // Scrolling brings rows into view that have no widgets yet.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setObjectName("savedSearchesProblem");
    problem_->setWrapping(true);
    problem_->setTextFont(textFont(font(), TextStyle::caption));

    column->addWidget(heading);
    column->addWidget(saveCurrent_, 0, Qt::AlignLeft);
    column->addWidget(empty_);
    column->addWidget(divider_);
    column->addWidget(list_);
    column->addWidget(problem_);

    connect(&workspace_, &ArchiveWorkspaceModel::changed, this, &ArchiveSavedSearchesView::refresh);
    // Fills the view from the model as it is now, since the signal reports only later changes.
    refresh();
}

// Gives null for a row outside the list as well as for one whose widget is not built.
QPushButton* ArchiveSavedSearchesView::openButton(int row) const {
    return row >= 0 && row < static_cast<int>(openButtons_.size()) ? openButtons_[static_cast<std::size_t>(row)].data()
                                                                   : nullptr;
}

QToolButton* ArchiveSavedSearchesView::deleteButton(int row) const {
    return row >= 0 && row < static_cast<int>(deleteButtons_.size())
               ? deleteButtons_[static_cast<std::size_t>(row)].data()
               : nullptr;
}

bool ArchiveSavedSearchesView::canEdit() const { return workspace_.isLoaded() && !workspace_.isSaving(); }

void ArchiveSavedSearchesView::refresh() {
    const auto& searches = workspace_.document().savedSearches;
    // Other changes, such as a save starting or a problem appearing, leave the rows alone and so
    // keep the widgets already built.
    if (searches != shown_) {
        shown_ = searches;
        rows_->clear();
        // Makes one empty slot for each search. makeRow writes to its slot by index without a
        // check, so the vectors must have the new size before any row is built.
        openButtons_.assign(shown_.size(), nullptr);
        deleteButtons_.assign(shown_.size(), nullptr);
        for (const ArchiveSavedSearch& search : shown_) {
            // The row's own buttons carry the name; the item draws nothing
            // beneath them.
            auto* item = new QStandardItem();
            // The name is kept under UserRole, not as the display text, so the delegate has
            // nothing to paint behind the buttons.
            item->setData(QString::fromStdString(search.name), Qt::UserRole);
            item->setSizeHint(QSize(0, rowHeight));
            item->setEditable(false);
            rows_->appendRow(item);
        }
        // The list is as tall as its rows up to the limit: 3 searches give 3 * 34 = 102, while 8
        // would give 272 and are held at 260, where the list scrolls.
        const int listHeight = std::min(maximumListHeight, static_cast<int>(shown_.size()) * rowHeight);
        list_->setFixedHeight(listHeight);
    }
    const bool any = !shown_.empty();
    empty_->setVisible(!any);
    divider_->setVisible(any);
    list_->setVisible(any);
    saveCurrent_->setEnabled(canEdit());
    // Slots of unbuilt rows are null, and a slot also becomes null when its button is destroyed.
    // Rows built later take their state from canEdit in makeRow.
    for (const auto& button : deleteButtons_) {
        if (button) {
            button->setEnabled(canEdit());
        }
    }
    problem_->setVisible(workspace_.problem().has_value());
    problem_->setText(QString::fromStdString(workspace_.problem().value_or("")));
    // Comes after the list is made visible, because buildVisibleRows does nothing for a hidden
    // list.
    buildVisibleRows();
}

void ArchiveSavedSearchesView::buildVisibleRows() {
    // Before the first show there is no useful viewport to measure; showEvent calls this again.
    if (!list_->isVisible() || shown_.empty()) {
        return;
    }
    const QRect viewport = list_->viewport()->rect();
    const QModelIndex first = list_->indexAt(viewport.topLeft());
    QModelIndex last = list_->indexAt(QPoint(0, viewport.bottom()));
    // A point that hits no item gives an invalid index. The range then falls back to the first or
    // the last row, which covers a list whose rows end above the viewport's bottom edge.
    const int from = first.isValid() ? first.row() : 0;
    const int through = last.isValid() ? last.row() : static_cast<int>(shown_.size()) - 1;
    for (int row = from; row <= through; ++row) {
        const QModelIndex index = rows_->index(row, 0);
        // A row keeps the widget it has. Setting another would replace its buttons and lose their
        // state.
        if (!list_->indexWidget(index)) {
            list_->setIndexWidget(index, makeRow(row));
        }
    }
}

QWidget* ArchiveSavedSearchesView::makeRow(int row) {
    // This reference holds only until refresh replaces shown_, so the click handlers below capture
    // copies of the search and of its id.
    const ArchiveSavedSearch& search = shown_[static_cast<std::size_t>(row)];
    const QString name = QString::fromStdString(search.name);
    // Made without a parent because setIndexWidget hands it over to the view.
    auto* widget = new QWidget();
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 4, 4, 4);
    layout->setSpacing(6);
    auto* open = new QPushButton(name, widget);
    open->setObjectName("openSavedSearch");
    // Tries the icon in the palette's placeholder colour first and falls back to the untinted one.
    if (!SymbolIcon::showTinted(open, "magnifyingglass", 16, QPalette::PlaceholderText)) {
        open->setIcon(SymbolIcon::icon("magnifyingglass"));
    }
    open->setFlat(true);
    open->setToolTip("Open " + name);
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    open->setStyleSheet("QPushButton { text-align: left; padding: 3px 6px; }");
    auto* remove = new QToolButton(widget);
    remove->setObjectName("deleteSavedSearch");
    remove->setIcon(symbol("trash", QColor(0xE0, 0x3E, 0x3E), devicePixelRatioF()));
    // Without any icon the button would be blank, so it shows a word instead.
    if (remove->icon().isNull()) {
        remove->setText("Delete");
    }
    remove->setAutoRaise(true);
    remove->setAccessibleName("Delete " + name);
    remove->setToolTip("Delete " + name);
    remove->setEnabled(canEdit());
    layout->addWidget(open, 1);
    layout->addWidget(remove);
    // Applying stays possible while a save runs.
    connect(open, &QToolButton::clicked, this, [this, search] {
        if (apply_) {
            apply_(search);
        }
    });
    // The removal goes by id, not by row, so it still names the right search if the order has
    // changed. The row itself goes when the model reports the change and refresh rebuilds the
    // list.
    connect(remove, &QToolButton::clicked, this,
            [this, id = search.id] { workspace_.apply(ArchiveWorkspaceChange::removeSearch(id)); });
    // Recorded so that refresh can enable or disable the buttons, and openButton and deleteButton
    // can find them.
    openButtons_[static_cast<std::size_t>(row)] = open;
    deleteButtons_[static_cast<std::size_t>(row)] = remove;
    return widget;
}

// A new size can uncover rows that were outside the viewport.
void ArchiveSavedSearchesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    buildVisibleRows();
}

// Builds the rows that refresh had to skip while the view was hidden.
void ArchiveSavedSearchesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    buildVisibleRows();
}

} // namespace mirvak
