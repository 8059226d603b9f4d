/*
 * Shows a modal sheet that lists windows as tiles and hands the picked one to a callback. The
 * model holds the list, the search text, the selection and the previews; what the user does
 * changes the model, its `changed` signal runs modelChanged(), and that picks the page, syncs the
 * grid and updates the footer. Scrolling and resizing leave the model alone and sync the grid
 * directly. The tab order is rebuilt after each sync, because tiles may have been made or deleted.
 * Stop sources cancel the listing and the preview requests, and the destructor stops both while
 * the model still exists.
 */
#include "Mirvak/recording/WindowPickerView.h"

#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SearchFieldClearButton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain frame is drawn in the widget's text colour, which is why the style sheet's `color`
    // sets the shade of the line.
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet("color: palette(mid);");
    return line;
}

} // namespace

// The lazy grid: tiles exist only for the rows in view and one row either
// side; each keeps one preview request for the revision it was made under.
class WindowPickerView::Grid : public QWidget {
public:
    Grid(WindowPickerView& view, QScrollArea* scroll) : QWidget(scroll), view_(view), scroll_(scroll) {}
    // Only the requests need stopping here; the tile widgets are children of the grid and Qt
    // deletes them with it.
    ~Grid() override {
        for (auto& [id, tile] : tiles_) {
            tile.request.request_stop();
        }
    }

    // Brings the tiles in line with the model and the scroll position. Tiles still in range move
    // from tiles_ to a new map together with their request, missing ones are made, and whatever is
    // left in tiles_ has gone out of range and is deleted. It has to run after a change of the
    // list, the selection, the previews, the viewport size or the scroll position.
    void sync() {
        WindowPickerModel& model = view_.model();
        const std::vector<WindowPickerItem> items = model.filteredItems();
        const int width = scroll_->viewport()->width();
        const int columns = columnCount(width);
        // A very narrow viewport still gets one tile of the minimum width: at a width of 200 the
        // space is max(152, 210) = 210, and the tile runs past the edge.
        const int available = std::max(width - 2 * gridPadding, minimumTileWidth);
        // At a width of 760 there are 3 columns in a space of 712, so each tile gets (712 - 32) /
        // 3 = 226 and the remainder stays unused.
        const int tileWidth = (available - (columns - 1) * gridSpacing) / columns;
        // Rounds up so that a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 =
        // 3 rows, and no items give 0.
        const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
        const int rowStep = WindowPickerTile::height + gridSpacing;
        const int height = rows == 0 ? 0 : 2 * gridPadding + rows * rowStep - gridSpacing;
        // The resize comes before the scroll position is read, since a shorter grid can make the
        // scroll area pull its bar back. That runs a nested sync() from the bar's signal, which
        // ends before this one has touched tiles_.
        if (this->height() != height || this->width() != width) {
            resize(width, height);
        }
        const int top = scroll_->verticalScrollBar()->value();
        const int bottom = top + scroll_->viewport()->height();
        // At the top the subtraction goes below zero, hence the clamp to row 0. With no rows
        // lastRow is -1, so the loop makes nothing and all the old tiles are deleted.
        const int firstRow = std::max(0, (top - gridPadding) / rowStep - 1);
        const int lastRow = std::min(rows - 1, (bottom - gridPadding) / rowStep + 1);

        std::map<std::uint32_t, Tile> kept;
        order_.clear();
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < columns; ++column) {
                const std::size_t index = static_cast<std::size_t>(row * columns + column);
                if (index >= items.size()) {
                    break;
                }
                const WindowPickerItem& item = items[index];
                const std::uint32_t id = item.window.id;
                Tile tile;
                if (auto found = tiles_.find(id); found != tiles_.end()) {
                    // Taking the entry out of tiles_ marks it as still wanted, since the loop at
                    // the end deletes what remains there.
                    tile = std::move(found->second);
                    tiles_.erase(found);
                } else {
                    // The handler captures the window's id and not its index, because the tile is
                    // reused when a search or a new listing moves the window to another cell.
                    tile.widget = new WindowPickerTile(
                        item, [this, id] { view_.model().setSelectedID(id); }, this);
                    // A child added to a parent that is already visible stays hidden until it is
                    // shown.
                    tile.widget->show();
                }
                const int x = gridPadding + column * (tileWidth + gridSpacing);
                const int y = gridPadding + row * rowStep;
                tile.widget->setGeometry(x, y, tileWidth, WindowPickerTile::height);
                const auto thumbnail = model.thumbnails().find(id);
                // Reused tiles get their state on each sync too, so a new preview or selection
                // reaches them without a new widget. A null image means that the model holds no
                // preview for the window.
                tile.widget->setState(thumbnail != model.thumbnails().end() ? thumbnail->second : QImage(),
                                      model.unavailablePreviews().contains(id), model.selectedID() == id,
                                      view_.previewsEnabled_);
                // A new revision outdates the tile's request. A stopped source stays stopped, so a
                // fresh one is needed before its token is handed out. While the revision stays the
                // same, scrolling or selecting starts no second request for a tile that is kept.
                if (!tile.revision || *tile.revision != model.revision()) {
                    tile.request.request_stop();
                    tile.request = std::stop_source();
                    tile.revision = model.revision();
                    model.loadThumbnail(id, model.revision(), tile.request.get_token());
                }
                order_.push_back(tile.widget);
                kept.emplace(id, std::move(tile));
            }
        }
        for (auto& [id, tile] : tiles_) {
            tile.request.request_stop();
            delete tile.widget;
        }
        tiles_ = std::move(kept);
    }

    std::vector<WindowPickerTile*> tiles() const { return order_; }
    // Previews switched back on: every tile asks again at its next sync.
    void forgetRequests() {
        // With the revision cleared, the test in sync() asks again even if the model's revision
        // has not changed.
        for (auto& [id, tile] : tiles_) {
            tile.request.request_stop();
            tile.revision.reset();
        }
    }

private:
    struct Tile {
        WindowPickerTile* widget = nullptr;
        // Empty until the first request and again after forgetRequests(); either way the next
        // sync() asks for a preview.
        std::optional<Uuid> revision;
        std::stop_source request;
    };

    WindowPickerView& view_;
    QScrollArea* scroll_;
    // Keyed by window id, so that a tile stays with its window wherever the window moves in the
    // list.
    std::map<std::uint32_t, Tile> tiles_;
    // The tiles row by row, which the map cannot give because it sorts by id. The pointers hold
    // only until the next sync(), which may delete their widgets.
    std::vector<WindowPickerTile*> order_;
};

// What the content shows instead of the grid: a symbol, a title, a
// description and at most one action.
class WindowPickerView::Unavailable : public QWidget {
public:
    explicit Unavailable(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(40, 24, 40, 24);
        column->setSpacing(8);
        column->addStretch(1);
        symbol_ = new QWidget(this);
        symbol_->setFixedSize(44, 44);
        // The symbol is a plain widget whose painting is done in eventFilter() below, so it needs
        // no class of its own.
        symbol_->installEventFilter(this);
        column->addWidget(symbol_, 0, Qt::AlignHCenter);
        title_ = new QLabel(this);
        title_->setObjectName("window-picker-unavailable-title");
        title_->setAlignment(Qt::AlignCenter);
        title_->setFont(textFont(font(), TextStyle::title3));
        QFont bold = title_->font();
        bold.setWeight(QFont::DemiBold);
        title_->setFont(bold);
        column->addWidget(title_);
        description_ = new QLabel(this);
        description_->setObjectName("window-picker-unavailable-description");
        description_->setAlignment(Qt::AlignCenter);
        description_->setWordWrap(true);
        // The description can be the model's problem text, which is shown literally and not read
        // as rich text.
        description_->setTextFormat(Qt::PlainText);
        setTextColor(description_, ColorRole::secondaryText);
        column->addWidget(description_);
        action_ = new QPushButton(this);
        action_->setObjectName("window-picker-try-again");
        // Push buttons in a dialog are auto-default unless told otherwise and take Return while
        // they have the focus. Try Again, Refresh and Cancel turn this off, so that Return stays
        // with Use Window.
        action_->setAutoDefault(false);
        column->addSpacing(6);
        column->addWidget(action_, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    // One message widget serves the problem, empty and no-results states. An empty `action` hides
    // the button, which leaves it to the problem state alone.
    void present(const QString& title, const QString& description, const QString& action) {
        title_->setText(title);
        description_->setText(description);
        action_->setText(action);
        action_->setVisible(!action.isEmpty());
    }
    QPushButton* action() const { return action_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == symbol_ && event->type() == QEvent::Paint) {
            QPainter painter(symbol_);
            RecordingStyle::drawWindowSymbol(painter, QRectF(symbol_->rect()), roleColor(palette(), ColorRole::secondaryText));
            // Returning true ends the event here, so the widget's own paint handling does not run
            // after the drawing.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* symbol_;
    QLabel* title_;
    QLabel* description_;
    QPushButton* action_;
};

// Builds the header, the three stacked pages and the footer, then fills them through
// modelChanged(). No listing starts here; the first waits for showEvent().
WindowPickerView::WindowPickerView(std::unique_ptr<WindowPickerModel> model, bool previewsEnabled, std::string subtitle,
                                   std::function<void(const WindowChoice&)> onSelect, QWidget* parent)
    : QDialog(parent), model_(std::move(model)), previewsEnabled_(previewsEnabled), onSelect_(std::move(onSelect)) {
    setObjectName("window-picker");
    setWindowTitle("Choose a window");
    setModal(true);
    // The grid (and the message in its place) scrolls, so the sheet may be
    // as low as its header and footer on a small or scaled screen.
    fitSheetOnScreen(*this, QSize(sheetWidth, sheetHeight), QSize(sheetWidth, 0));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 24, 24, 24);
    headerColumn->setSpacing(8);
    auto* title = new QLabel("Choose a window", header);
    title->setObjectName("window-picker-title");
    QFont titleFont = textFont(font(), TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    headerColumn->addWidget(title);
    auto* subtitleLabel = new QLabel(QString::fromStdString(subtitle), header);
    subtitleLabel->setObjectName("window-picker-subtitle");
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setFont(textFont(font(), TextStyle::callout));
    setTextColor(subtitleLabel, ColorRole::secondaryText);
    headerColumn->addWidget(subtitleLabel);
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(0, 10, 0, 0);
    searchRow->setSpacing(12);
    search_ = new QLineEdit(header);
    search_->setObjectName("window-picker-search");
    search_->setPlaceholderText("Search windows or apps");
    search_->setAccessibleName("Search windows or apps");
    enableNamedClearButton(*search_);
    search_->setText(QString::fromStdString(model_->search()));
    // textEdited reports the user's edits but not setText(), so the text that modelChanged()
    // writes back does not return to the model as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setSearch(text.toStdString()); });
    searchRow->addWidget(search_, 1);
    refresh_ = new QPushButton(RecordingStyle::symbolIcon("arrow.clockwise", roleColor(palette(), ColorRole::primaryText)), "Refresh", header);
    refresh_->setObjectName("window-picker-refresh");
    refresh_->setAutoDefault(false);
    connect(refresh_, &QPushButton::clicked, this, &WindowPickerView::refresh);
    searchRow->addWidget(refresh_);
    headerColumn->addLayout(searchRow);
    column->addWidget(header);
    column->addWidget(divider(this));

    content_ = new QStackedWidget(this);
    loading_ = new QWidget(content_);
    {
        auto* layout = new QVBoxLayout(loading_);
        layout->addStretch(1);
        auto* busy = new QProgressBar(loading_);
        // An empty range makes the bar a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        busy->setAccessibleName("Loading windows…");
        layout->addWidget(busy, 0, Qt::AlignHCenter);
        auto* label = new QLabel("Loading windows…", loading_);
        label->setObjectName("window-picker-loading");
        setTextColor(label, ColorRole::secondaryText);
        layout->addWidget(label, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }
    content_->addWidget(loading_);
    // A message taller than the room left on a small screen scrolls.
    message_ = ScrollPane().named("window-picker-message").make(content_);
    unavailable_ = new Unavailable(message_);
    connect(unavailable_->action(), &QPushButton::clicked, this, &WindowPickerView::refresh);
    message_->setWidget(unavailable_);
    content_->addWidget(message_);
    // With the bar always shown, the viewport keeps its width whether or not the rows fit, so the
    // number of columns does not depend on the number of windows.
    scroll_ = ScrollPane().named("window-picker-grid").contentKeepsItsSize().verticalBar(Qt::ScrollBarAlwaysOn).make(content_);
    grid_ = new Grid(*this, scroll_);
    scroll_->setWidget(grid_);
    scroll_->viewport()->installEventFilter(this);
    // Scrolling brings rows into range that have no tiles yet. The tab order follows the sync
    // because it walks the tiles the sync has just left.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        grid_->sync();
        orderTabs();
    });
    content_->addWidget(scroll_);
    column->addWidget(content_, 1);
    column->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 20, 20, 20);
    footerRow->setSpacing(12);
    const QFont callout = textFont(font(), TextStyle::callout);
    auto* chosen = new QWidget(footer);
    auto* chosenColumn = new QVBoxLayout(chosen);
    chosenColumn->setContentsMargins(0, 0, 0, 0);
    chosenColumn->setSpacing(3);
    footerTitle_ = new QLabel(chosen);
    footerTitle_->setObjectName("window-picker-selected-title");
    QFont medium = callout;
    medium.setWeight(QFont::Medium);
    footerTitle_->setFont(medium);
    // Window titles come from other programs and may contain markup, which has to appear as it is
    // written.
    footerTitle_->setTextFormat(Qt::PlainText);
    chosenColumn->addWidget(footerTitle_);
    footerApp_ = new QLabel(chosen);
    footerApp_->setObjectName("window-picker-selected-app");
    footerApp_->setFont(textFont(font(), TextStyle::caption));
    footerApp_->setTextFormat(Qt::PlainText);
    setTextColor(footerApp_, ColorRole::secondaryText);
    chosenColumn->addWidget(footerApp_);
    footerHint_ = new QLabel("Select a window to continue", chosen);
    footerHint_->setObjectName("window-picker-selection-hint");
    footerHint_->setFont(callout);
    setTextColor(footerHint_, ColorRole::secondaryText);
    chosenColumn->addWidget(footerHint_);
    footerRow->addWidget(chosen, 1);
    footerRow->addSpacing(16);
    cancel_ = new QPushButton("Cancel", footer);
    cancel_->setObjectName("window-picker-cancel");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    footerRow->addWidget(cancel_);
    use_ = new QPushButton("Use Window", footer);
    use_->setObjectName("window-picker-use");
    use_->setDefault(true);
    RecordingStyle::makeProminent(use_, ColorRole::accent);
    connect(use_, &QPushButton::clicked, this, &WindowPickerView::useWindow);
    footerRow->addWidget(use_);
    column->addWidget(footer);

    // These two lines come last because modelChanged() uses the search field, the pages, the grid
    // and the footer, which must exist by then.
    connect(model_.get(), &WindowPickerModel::changed, this, &WindowPickerView::modelChanged);
    modelChanged();
}

WindowPickerView::~WindowPickerView() {
    // The model is a member and goes before the child widgets, which the base class deletes, so
    // whatever uses the model is ended here first.
    listing_.request_stop();
    // The tiles cancel their preview requests before the model goes.
    delete grid_;
    // eventFilter() tests this pointer and would otherwise call into a deleted grid.
    grid_ = nullptr;
}

// Each column needs its minimum width and a gap, except that the last has no gap, so one gap is
// added to the space before dividing. A width of 710 gives (662 + 16) / 226 = 3 columns, 709 gives
// 2, and anything too small gives 1.
int WindowPickerView::columnCount(int width) {
    const int available = width - 2 * gridPadding;
    return std::max(1, (available + gridSpacing) / (minimumTileWidth + gridSpacing));
}

// Looks the selected id up in the filtered list and returns a copy of the item. An id that the
// latest listing no longer contains gives none as well. The footer, the Use Window button and
// useWindow() all rely on this one answer.
std::optional<WindowPickerItem> WindowPickerView::selectedItem() const {
    if (model_->isLoading() || !model_->selectedID()) {
        return std::nullopt;
    }
    for (const WindowPickerItem& item : model_->filteredItems()) {
        if (item.window.id == *model_->selectedID()) {
            return item;
        }
    }
    return std::nullopt;
}

// An unchanged value returns early, so the running preview requests are not started over.
void WindowPickerView::setPreviewsEnabled(bool enabled) {
    if (previewsEnabled_ == enabled) {
        return;
    }
    // The flag and the tiles are updated before the model is told, so that a sync() run from that
    // call already sees the new flag and asks for previews again.
    previewsEnabled_ = enabled;
    if (enabled) {
        grid_->forgetRequests();
    }
    model_->setPreviewsEnabled(enabled);
}

// Ends the listing under way and starts another with a source of its own, since a source that was
// stopped would cancel the new listing at once.
void WindowPickerView::refresh() {
    listing_.request_stop();
    listing_ = std::stop_source();
    // The constructor does not pass the flag on, so the model gets it here, before the reload.
    model_->setPreviewsEnabled(previewsEnabled_);
    model_->reload(listing_.get_token());
}

std::vector<WindowPickerTile*> WindowPickerView::tiles() const { return grid_->tiles(); }

// The order of the tests sets the precedence: loading hides an old problem, and a problem hides an
// empty list. The unfiltered list tells "empty" from "no-results", where windows exist but the
// search matches none.
QString WindowPickerView::contentState() const {
    if (model_->isLoading()) {
        return "loading";
    }
    if (model_->problem()) {
        return "problem";
    }
    if (model_->items().empty()) {
        return "empty";
    }
    return model_->filteredItems().empty() ? "no-results" : "grid";
}

void WindowPickerView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; the flag keeps the
    // automatic listing to the first time.
    if (!started_) {
        started_ = true;
        refresh();
    }
}

// Watches the scroll area's viewport and not the sheet, because the column count comes from the
// viewport's width. The event is passed on, so the viewport still handles its own resize.
bool WindowPickerView::eventFilter(QObject* watched, QEvent* event) {
    if (grid_ != nullptr && watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        grid_->sync();
        orderTabs();
    }
    return QDialog::eventFilter(watched, event);
}

// Redraws the whole sheet from the model after any change, without asking what has changed. The
// constructor calls it once by hand for the first state.
void WindowPickerView::modelChanged() {
    refresh_->setEnabled(!model_->isLoading());
    // setText() moves the cursor to the end, so it is skipped while the user's own typing already
    // matches the model.
    if (search_->text().toStdString() != model_->search()) {
        search_->setText(QString::fromStdString(model_->search()));
    }
    const QString state = contentState();
    if (state == "loading") {
        content_->setCurrentWidget(loading_);
    } else if (state == "problem") {
        // The "problem" state is returned only when problem() holds a value, which allows the
        // dereference.
        unavailable_->present("Windows unavailable", QString::fromStdString(*model_->problem()), "Try Again");
        content_->setCurrentWidget(message_);
    } else if (state == "empty") {
        unavailable_->present("No windows available",
                              "Open or restore the window you’d like to record, then click Refresh.", QString());
        content_->setCurrentWidget(message_);
    } else if (state == "no-results") {
        unavailable_->present("No Results for “" + QString::fromStdString(model_->search()) + "”",
                              "Check the spelling or try a new search.", QString());
        content_->setCurrentWidget(message_);
    } else {
        content_->setCurrentWidget(scroll_);
    }
    // The sync runs whichever page is shown. When the filtered list is empty it deletes the tiles
    // and stops their requests.
    grid_->sync();
    orderTabs();

    const auto selected = selectedItem();
    footerTitle_->setVisible(selected.has_value());
    footerApp_->setVisible(selected.has_value());
    footerHint_->setVisible(!selected);
    // Without a selection the labels keep their old texts, which does no harm to the display
    // because they are hidden.
    if (selected) {
        footerTitle_->setText(QString::fromStdString(selected->window.title));
        footerApp_->setText(QString::fromStdString(selected->window.app));
    }
    use_->setEnabled(selected.has_value());
}

void WindowPickerView::orderTabs() {
    // Tab goes from the search through what the content shows, then to
    // Refresh and the footer's buttons; the tiles are made as they scroll
    // into view, each at the end of the window's order.
    QWidget* previous = search_;
    // setTabOrder() places one widget right after another, so the chain has to be built from front
    // to back: search to first tile, first tile to second, and so on.
    const auto follow = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (WindowPickerTile* tile : grid_->tiles()) {
        follow(tile);
    }
    // The button stays in the chain even when its page or the button itself is hidden, as Tab
    // passes over hidden widgets.
    follow(unavailable_->action());
    follow(refresh_);
    follow(cancel_);
    follow(use_);
}

// Asks for the selection again and does nothing without one, whatever state the button is in.
void WindowPickerView::useWindow() {
    if (const auto selected = selectedItem()) {
        // The item is a local copy, so it stays valid even if the callback changes the model.
        onSelect_(selected->window);
        accept();
    }
}

} // namespace mirvak
