/*
 * Draws the list of collections and runs the dialogs that create, rename and delete them. The
 * store's `changed()` leads to refresh(), which picks the page to show and lets rebuildRows()
 * decide whether the rows must be made again. Buttons start the opposite path: they open the
 * editor sheet or the alert, and the confirmed edit goes to the store, whose next `changed()`
 * redraws the list. The sheet serves both creating and renaming, and `editing_` alone tells save()
 * which one is meant, so it must be set before the sheet opens. Store callbacks may arrive late
 * and therefore hold guarded pointers.
 */
#include "Mirvak/catalog/CollectionsView.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/catalog/CollectionEditorSheet.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/catalog/CollectionsStore.h"
#include "Mirvak/ui/ListBodyPages.h"
#include "Mirvak/ui/ScrollPane.h"
#include "MirvakCore/platform/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace mirvak {

namespace {

// A label in the secondary text colour.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The symbol's icon tinted with `color`, or an empty pixmap without one.
QPixmap tinted(const QIcon& icon, const QColor& color, int size) {
    QPixmap pixmap = icon.pixmap(size, size);
    // A painter cannot draw on a null pixmap, so the icon without a picture leaves here.
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of what is already drawn and takes only the colour from the fill,
    // so the symbol's shape and soft edges survive and the transparent part stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

// The store's icon of a symbol, else the style's own picture of the same
// thing, so that a desktop without an icon theme still shows one.
QIcon symbolOr(const CollectionsStore& store, std::string_view symbol, QStyle::StandardPixmap fallback,
               const QWidget* widget) {
    QIcon icon = store.symbolIcon(symbol);
    return icon.isNull() ? widget->style()->standardIcon(fallback, nullptr, widget) : icon;
}

// The prominent form of a button: the accent behind the text colour the
// theme pairs with it, made again when the colours change.
void makeProminent(QPushButton* button, std::function<QColor()> accent) {
    setThemedStyleSheet(button, [accent = std::move(accent)](const Theme&) {
        // The accent is asked for inside the callback; a colour captured outside would stay the
        // one from the button's construction.
        const QColor fill = accent();
        // The focus border must not change the button's size: 2px of border plus 3px and 10px of
        // padding equal the usual 5px and 12px. darker(120) divides the colour's brightness by
        // 1.2, so 240 becomes 200 while pressed.
        return QString("QPushButton { background: %1; color: palette(highlighted-text); border: none;"
                       " border-radius: 6px; padding: 5px 12px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:focus { border: 2px solid palette(text); padding: 3px 10px; }")
            .arg(fill.name(), fill.darker(120).name());
    });
}

// Shows the tinted symbol on `label`, tinted again when the colours change.
void showTinted(QLabel* label, const QIcon& icon, std::function<QColor()> color, int size) {
    // Icon and colour function are held by value, as the callback outlives this call; the colour
    // is worked out at each tint.
    followTheme(label, ThemedAspect::symbol,
                [label, icon, color = std::move(color), size](const Theme&) { label->setPixmap(tinted(icon, color(), size)); });
}

} // namespace

CollectionsView::CollectionsView(CollectionsStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("collectionsView");
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(5);
    auto* title = new QLabel("Collections", this);
    title->setObjectName("collectionsTitle");
    title->setFont(textFont(title->font(), TextStyle::title2, QFont::Bold));
    titles->addWidget(title);
    titles->addWidget(secondaryLabel("Organize meetings by project, client, or team.", this));
    header->addLayout(titles);
    header->addStretch(1);
    // Needs `store_` for the icon and the accent. The object name is set here because the
    // placard's button comes from the same helper under another name.
    headerNew_ = newCollectionButton(this);
    headerNew_->setObjectName("headerNewCollection");
    header->addWidget(headerNew_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    stack_ = new ListBodyPages(4, "Loading collections", this);

    placard_ = new QWidget(stack_);
    placard_->setObjectName("collectionsPlacard");
    auto* placardColumn = new QVBoxLayout(placard_);
    placardColumn->setSpacing(10);
    placardColumn->addStretch(1);
    auto* symbol = new QLabel(placard_);
    symbol->setAlignment(Qt::AlignCenter);
    // The colour is looked up around the label on each tint, so the symbol takes the same
    // placeholder role as the description below it.
    showTinted(
        symbol, symbolOr(store_, "folder", QStyle::SP_DirIcon, this),
        [symbol] { return surroundingPalette(symbol).color(QPalette::PlaceholderText); }, 48);
    placardColumn->addWidget(symbol);
    auto* placardTitle = new QLabel("No collections yet", placard_);
    placardTitle->setAlignment(Qt::AlignCenter);
    placardTitle->setFont(textFont(placardTitle->font(), TextStyle::title2, QFont::Bold));
    placardColumn->addWidget(placardTitle);
    auto* description = secondaryLabel(
        "Keep related meetings together. Create your first collection, then add meetings to it.", placard_);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    placardColumn->addWidget(description);
    auto* placardNew = newCollectionButton(placard_);
    placardNew->setObjectName("placardNewCollection");
    placardColumn->addWidget(placardNew, 0, Qt::AlignHCenter);
    placardColumn->addStretch(1);
    stack_->setEmptyPage(placard_);

    // The wallpaper choice defaults to none, so the list's background is
    // left as the window draws it.
    auto* scroll = ScrollPane().named("collectionsList").horizontalBar(Qt::ScrollBarAsNeeded).make(stack_);
    // The extra widget holds the panel and a stretch beneath it. Without it the resized scroll
    // content would be the panel itself, and its rounded background would run on below the last
    // row.
    auto* inset = new QWidget(scroll);
    auto* insetColumn = new QVBoxLayout(inset);
    insetColumn->setContentsMargins(0, 0, 0, 0);
    list_ = new QWidget(inset);
    list_->setObjectName("collectionsListPanel");
    // The selector names this one widget; a bare rule would also reach the labels and buttons
    // inside the panel.
    list_->setStyleSheet("QWidget#collectionsListPanel { background: palette(base); border-radius: 10px; }");
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(14, 4, 14, 4);
    rows_->setSpacing(0);
    insetColumn->addWidget(list_);
    insetColumn->addStretch(1);
    scroll->setWidget(inset);
    stack_->setListPage(scroll);
    column->addWidget(stack_, 1);

    connect(&store_, &CollectionsStore::changed, this, &CollectionsView::refresh);
    // Comes last, since it uses the header button, the pages and the row layout made above.
    refresh();
}

CollectionsView::~CollectionsView() = default;

// Makes the button used in both the header and the placard, so both look alike and start
// beginCreating(). The parent passed in owns it.
QPushButton* CollectionsView::newCollectionButton(QWidget* parent) {
    auto* button = new QPushButton(store_.symbolIcon("folder.badge.plus"), "New Collection", parent);
    makeProminent(button, [this] { return store_.accentColor(); });
    connect(button, &QPushButton::clicked, this, &CollectionsView::beginCreating);
    return button;
}

void CollectionsView::refresh() {
    const ArchiveCollections& collections = store_.collections();
    body_ = CollectionsViewRules::body(collections, store_.organizationLoaded());
    // With no collections the placard offers its own button, so the header's is hidden; it also
    // stays hidden during a load that has nothing to show yet.
    headerNew_->setVisible(!collections.collections.empty());
    stack_->showBody(body_);
    // Runs whichever page is shown, so the rows are in place when the page changes to the list and
    // are emptied when the last collection goes.
    rebuildRows();
}

void CollectionsView::rebuildRows() {
    // Counted once per change of the store, not per row drawn. The rows are
    // made again only when what they show changed, so that a change of
    // anything else keeps the keyboard focus on its row.
    std::map<std::string, std::int64_t> counts =
        CollectionsViewRules::meetingCounts(store_.collections(), store_.entries());
    if (shownRows_ && shownRows_->first == store_.collections() && shownRows_->second == counts) {
        return;
    }
    // Keeps copies rather than references, since the next call compares them with what the store
    // holds by then. emplace() drops the previous pair first.
    shownRows_.emplace(store_.collections(), counts);
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // The row may be the sender of the click that changed the store, so
        // it goes later; taken out of the view at once.
        if (QWidget* widget = item->widget()) {
            // Separator lines go through here as well, since they are widgets in the same layout.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Lines go between rows only: three collections give two lines, and one collection gives none.
    bool first = true;
    for (const MeetingCollection& collection : store_.collections().collections) {
        if (!first) {
            auto* line = new QFrame(list_);
            line->setFrameShape(QFrame::HLine);
            line->setForegroundRole(QPalette::Mid);
            rows_->addWidget(line);
        }
        first = false;
        // at() throws for an unknown id, but meetingCounts() makes an entry for each collection,
        // with 0 when it holds no meeting.
        rows_->addWidget(makeRow(collection, counts.at(collection.id)));
    }
}

QWidget* CollectionsView::makeRow(const MeetingCollection& collection, std::int64_t count) {
    auto* row = new QWidget(list_);
    row->setObjectName("collectionRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(14);

    auto* symbol = new QLabel(row);
    showTinted(
        symbol, symbolOr(store_, "folder.fill", QStyle::SP_DirIcon, this), [this] { return store_.accentColor(); },
        24);
    // Wider than the 24 pixel symbol and fixed, so the names line up from row to row even when a
    // symbol is empty.
    symbol->setFixedWidth(28);
    layout->addWidget(symbol);

    // The whole label area opens the collection.
    auto* open = new QPushButton(row);
    open->setObjectName("openCollection");
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setAccessibleName(QString::fromStdString(collection.name));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The button has no text of its own; its two lines are labels laid out inside it, which is why
    // its accessible name is set by hand.
    auto* texts = new QVBoxLayout(open);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto* name = new QLabel(QString::fromStdString(collection.name), open);
    name->setObjectName("collectionName");
    name->setFont(textFont(name->font(), TextStyle::headline));
    // Lets the mouse through to the button beneath, so clicking or hovering on the text counts as
    // on the button.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* meetings =
        secondaryLabel(QString::fromStdString(CollectionsViewRules::meetingCountText(count)), open);
    meetings->setObjectName("collectionCount");
    meetings->setFont(textFont(meetings->font(), TextStyle::caption));
    meetings->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    texts->addWidget(meetings);
    // A push button sizes itself by its own text and icon, not by a layout put inside it, so the
    // height is given here. With lines of 20 and 16 pixels it is 20 + 16 + 8 = 44, the 8 covering
    // the spacing of 4 and 4 to spare.
    open->setMinimumHeight(name->sizeHint().height() + meetings->sizeHint().height() + 8);
    // The collection is copied, because the reference may not outlive the store's next change.
    // `this->` is needed as the local button `open` hides the method of that name.
    connect(open, &QPushButton::clicked, this, [this, collection] { this->open(collection); });
    layout->addWidget(open, 1);

    auto* rename = new QPushButton("Rename", row);
    rename->setObjectName("renameCollection");
    connect(rename, &QPushButton::clicked, this, [this, collection] { beginRenaming(collection); });
    layout->addWidget(rename);

    auto* remove = new QToolButton(row);
    remove->setObjectName("deleteCollection");
    remove->setIcon(symbolOr(store_, "trash", QStyle::SP_TrashIcon, this));
    remove->setAutoRaise(true);
    remove->setText("Delete Collection");
    remove->setAccessibleName("Delete Collection");
    remove->setToolTip("Delete collection");
    // Without an icon the button falls back to its text, so it never shows up blank.
    remove->setToolButtonStyle(remove->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    connect(remove, &QToolButton::clicked, this, [this, collection] { askToDelete(collection); });
    layout->addWidget(remove);
    return row;
}

void CollectionsView::beginCreating() {
    // No collection being edited is what makes save() create one. Set before the sheet opens, as a
    // rename begun earlier would otherwise still be in force.
    editing_.reset();
    // One sheet at a time: an earlier one is put away before `editor_` takes the new one.
    closeEditor();
    editor_ = new CollectionEditorSheet(store_, false, QString(), this);
    connect(editor_, &CollectionEditorSheet::saveRequested, this, &CollectionsView::save);
    editor_->open();
    editor_->nameField()->setFocus();
}

void CollectionsView::beginRenaming(const MeetingCollection& collection) {
    // Kept as a copy, since the row that handed it over may be rebuilt while the sheet is open.
    // save() uses only its id; the name comes from the field.
    editing_ = collection;
    closeEditor();
    editor_ = new CollectionEditorSheet(store_, true, QString::fromStdString(collection.name), this);
    connect(editor_, &CollectionEditorSheet::saveRequested, this, &CollectionsView::save);
    editor_->open();
    editor_->nameField()->setFocus();
}

void CollectionsView::closeEditor() {
    if (editor_) {
        // hide() goes past the sheet's reject(), which does nothing while a change is pending, so
        // the sheet goes away even then.
        editor_->hide();
        // Deleted later because a signal of the sheet or its Save button may still be running;
        // `editor_` is cleared at once, so no one is handed a sheet on its way out.
        editor_->deleteLater();
        editor_ = nullptr;
    }
}

void CollectionsView::save() {
    // The check is repeated here because save() can also be called without the button, whose
    // enabled state would have stopped it.
    if (!editor_ || store_.collectionMutationPending()) {
        return;
    }
    // The name goes as typed: the collections document trims it.
    const std::string name = editor_->name().toStdString();
    // Trimmed for the test only: " Work " passes and is sent with its blanks, while "   " ends
    // here.
    if (text::trimmed(name).empty()) {
        return;
    }
    // With `editing_` holding id "c1" and the name "Work" typed, this is a rename of "c1"; with
    // `editing_` empty it creates "Work".
    const CollectionChange change =
        editing_ ? CollectionChange::rename(editing_->id, name) : CollectionChange::create(name);
    // Both pointers turn null when their widget is destroyed, so a late answer finds nothing to
    // do. Comparing the sheet with `editor_` also stops the answer to an earlier save from closing
    // a sheet opened since.
    QPointer<CollectionsView> self(this);
    QPointer<CollectionEditorSheet> sheet(editor_);
    store_.updateCollections(change, [self, sheet](bool applied) {
        // A failed save keeps the sheet open with the typed name.
        if (applied && self && sheet && self->editor_ == sheet) {
            self->closeEditor();
        }
    });
}

void CollectionsView::askToDelete(const MeetingCollection& collection) {
    deleting_ = collection;
    if (alert_) {
        // `alert_` needs no clearing, as the new box replaces it just below.
        alert_->deleteLater();
    }
    alert_ = new QMessageBox(QMessageBox::Warning, "Delete collection?", "Delete collection?", QMessageBox::NoButton,
                             this);
    alert_->setInformativeText(QString::fromStdString(
        "Only “" + collection.name + "” will be removed. All its meetings will stay in the archive."));
    alert_->setObjectName("deleteCollectionAlert");
    // Keeps the message from wrapping into a narrow column.
    alert_->setStyleSheet("QLabel#qt_msgbox_informativelabel { min-width: 320px; }");
    alert_->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = alert_->addButton("Cancel", QMessageBox::RejectRole);
    QPushButton* remove = alert_->addButton("Delete Collection", QMessageBox::DestructiveRole);
    remove->setObjectName("confirmDeleteCollection");
    // Return and Escape both land on Cancel, so deleting takes a deliberate press of the other
    // button.
    alert_->setDefaultButton(cancel);
    alert_->setEscapeButton(cancel);
    // The box closes (and forgets `deleting_`) before this button's own
    // handlers run, so the collection goes with the connection.
    connect(remove, &QPushButton::clicked, this, [this, id = collection.id] { deleteCollection(id); });
    // Closing the alert by any means forgets the collection.
    connect(alert_, &QMessageBox::finished, this, [this] {
        deleting_.reset();
        // The signal comes from the box itself, so it is deleted later, not here. Clearing
        // `alert_` makes deleteAlert() report none from now on.
        if (alert_) {
            alert_->deleteLater();
            alert_ = nullptr;
        }
    });
    // Returns at once, without waiting for an answer; the outcome arrives through the connections
    // above.
    alert_->open();
}

void CollectionsView::deleteCollection(const std::string& collectionID) {
    // The row stays until the store emits `changed()` with the collection gone, so a refused
    // removal leaves the list as it was.
    store_.updateCollections(CollectionChange::remove(collectionID), [](bool) {});
    deleting_.reset();
}

void CollectionsView::open(const MeetingCollection& collection) {
    // A click during a recording has no effect; the check is made at the click, so the rows need
    // no redraw when a recording starts or stops.
    if (store_.isRecording()) {
        return;
    }
    store_.openCollection(collection.id);
}

} // namespace mirvak
