/*
 * Shows the glossary as a lettered list beside a detail pane for one chosen term, with a filter, a
 * search and edits to kind, definition and visibility. The rows and the detail are thrown away and
 * made again from the snapshot, the user's Explore state and the page's own choices, while
 * ExploreGlossaryRules does the deciding. Edits run through edit() into the user store, and the
 * model's userStateChanged signal then rebuilds both sides. The choice is held as a key and the
 * unsaved definition as draft_, so both outlast the widgets and a new snapshot. Without terms at
 * construction only an empty state is built.
 */
#include "Mirvak/explore-views/ExploreGlossaryView.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreCopy.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QActionGroup>
#include <QApplication>
#include <QCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// Passes the view's own length, since a string_view need not end in a null, and reads the bytes as
// UTF-8.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A term row: the kind's symbol, the term over its caption, and the
// "defined" mark; half transparent while hidden. Section rows draw as text.
class TermRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height has to match what paint() lays out: two lines of the row's font, 1 pixel between
    // them and 5 pixels of padding above and below. A font 16 pixels high gives 16 * 2 + 1 + 10 =
    // 43.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // rebuildList() sets keyRole on term rows and not on headings, so a missing key is what
        // marks a heading, here and in paint().
        if (!index.data(ExploreGlossaryView::keyRole).isValid()) {
            return QStyledItemDelegate::sizeHint(option, index);
        }
        const QFontMetrics metrics(option.font);
        return {200, metrics.height() * 2 + 1 + 10};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(ExploreGlossaryView::keyRole).isValid()) {
            // Heading items carry no font or colour data of their own, so the values set on this
            // copy last through the base class's paint.
            QStyleOptionViewItem heading = option;
            heading.font = textFont(option.font, TextStyle::subheadline, QFont::DemiBold);
            heading.palette.setColor(QPalette::Text, roleColor(option.palette, ColorRole::secondaryText));
            QStyledItemDelegate::paint(painter, heading, index);
            return;
        }
        QStyleOptionViewItem background = option;
        // Fills in the row's state for the panel drawn below. Text and icon are then emptied
        // because this method draws them itself.
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = {};
        // The same painter goes on to other rows, so the opacity, font and pen set here are undone
        // by the restore() at the end.
        painter->save();
        // Set before the panel is drawn, so a hidden term's selection background fades along with
        // its text and symbols.
        if (index.data(ExploreGlossaryView::hiddenRole).toBool()) {
            painter->setOpacity(0.5);
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        // On a selected row the muted colours give way to the highlight's text colour, as they are
        // meant for the normal background.
        const QColor secondary = selected ? option.palette.color(QPalette::HighlightedText)
                                          : roleColor(option.palette, ColorRole::secondaryText);
        const QColor tertiary = selected ? option.palette.color(QPalette::HighlightedText)
                                         : roleColor(option.palette, ColorRole::tertiaryText);
        const QRect box = option.rect.adjusted(8, 5, -8, -5);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap symbol =
            SymbolIcon::tinted(index.data(ExploreGlossaryView::symbolRole).toString().toStdString(), 14, ratio, secondary);
        if (!symbol.isNull()) {
            // The 14 pixel symbol sits 1 pixel into a 16 pixel column and is centred on the row's
            // height. The text starts 8 pixels after that column.
            painter->drawPixmap(QRect(box.left() + 1, box.center().y() - 7, 14, 14), symbol);
        }
        // The right limit of the text, moved in when the mark is drawn. In a row 200 wide, box
        // runs from 8 to 191: the mark starts at 177, right drops to 169 and the text is 169 - 8 -
        // 24 = 137 wide. Without the mark it is 159 wide.
        int right = box.right();
        if (index.data(ExploreGlossaryView::definedRole).toBool()) {
            const QPixmap defined = SymbolIcon::tinted("text.book.closed", 14, ratio, tertiary);
            if (!defined.isNull()) {
                painter->drawPixmap(QRect(right - 14, box.center().y() - 7, 14, 14), defined);
            }
            right -= 22;
        }
        const QRect texts(box.left() + 16 + 8, box.top(), right - box.left() - 24, box.height());
        const QFontMetrics metrics(option.font);
        QFont medium = option.font;
        medium.setWeight(QFont::Medium);
        painter->setFont(medium);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
        // The term is shortened with the metrics of the medium weight it is drawn in, as the
        // regular ones could misjudge its width. The line height stays that of the regular font,
        // which sizeHint() counted on.
        painter->drawText(QRect(texts.left(), texts.top(), texts.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(medium).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                          texts.width()));
        painter->setFont(option.font);
        painter->setPen(secondary);
        // simplified() turns the line feeds of a definition typed over several lines into spaces,
        // so the caption keeps to its single line.
        painter->drawText(QRect(texts.left(), texts.top() + metrics.height() + 1, texts.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(ExploreGlossaryView::captionRole).toString().simplified(),
                                             Qt::ElideRight, texts.width()));
        painter->restore();
    }
};

// The definition editor: Return saves, Shift+Return starts a new line; two
// to six lines high.
class DefinitionEditor : public QPlainTextEdit {
public:
    // `submit` is run by Return and has to be callable. Tab moves the focus on instead of typing a
    // tab, and the first fit() gives an empty editor its height before any text change.
    DefinitionEditor(std::function<void()> submit, QWidget* parent)
        : QPlainTextEdit(parent), submit_(std::move(submit)) {
        setTabChangesFocus(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter on the keypad counts as Return. Shift is the one modifier looked at, so
        // Ctrl+Return saves too.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            // Saving can lead to rebuildDetail(), which replaces this very editor. It is deleted
            // later rather than at once, so submit_ can finish, and nothing of the editor is used
            // after the call.
            submit_();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Starts a real new paragraph. The base class would answer Shift+Return with a line
            // separator inside the same one.
            insertPlainText("\n");
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    // The document layout of a QPlainTextEdit gives its height in lines, not pixels, so it can be
    // clamped directly and then multiplied by the line spacing. An empty text counts 1 line and
    // gets 2; nine lines get 6 and the rest scrolls.
    void fit() {
        const int lines = std::clamp(static_cast<int>(document()->size().height()), 2, 6);
        const int margins = contentsMargins().top() + contentsMargins().bottom() +
                            static_cast<int>(document()->documentMargin() * 2);
        setFixedHeight(fontMetrics().lineSpacing() * lines + margins);
    }

    std::function<void()> submit_;
};

QColor secondaryOf(const Theme& theme) {
    return roleColor(theme, ColorRole::secondaryText);
}

} // namespace

// Builds one of two pages and keeps to it: the empty state alone, or the list with its detail.
// setSnapshot() refuses a snapshot that needs the other one.
ExploreGlossaryView::ExploreGlossaryView(const Theme& theme, RecorderStore& store,
                                         std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)) {
    setObjectName("exploreGlossary");
    // Read before the picker is made, because the picker's first index and the first rebuildList()
    // both depend on it.
    filter_ = ExploreGlossaryRules::storedFilter(store_.defaults().string(ExploreGlossaryRules::filterKey));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!snapshot_ || snapshot_->glossary.empty()) {
        emptyState_ = new ExploreEmptyState(
            "No Glossary Yet", "character.book.closed",
            "Organizations, places, acronyms and recurring terms appear once they come up in more than one meeting.",
            this);
        layout->addWidget(emptyState_);
        // Leaves before the model, the split and the picker exist. The methods that touch them
        // test for that, and a null split_ is how setSnapshot() and showEvent() recognise this
        // page.
        return;
    }

    auto* filterRow = new QWidget(this);
    auto* filters = new QHBoxLayout(filterRow);
    filters->setContentsMargins(0, 0, 0, 0);
    filterPicker_ = new QComboBox(filterRow);
    filterPicker_->setObjectName("glossaryFilter");
    filterPicker_->setAccessibleName("Show");
    for (Filter filter : allExploreGlossaryFilters) {
        filterPicker_->addItem(qt(ExploreGlossaryRules::label(filter)), qt(toString(filter)));
    }
    // The enum value doubles as the index, which holds because allExploreGlossaryFilters lists the
    // cases in the order they are declared. Changing one order alone would show one filter and
    // apply another.
    filterPicker_->setCurrentIndex(static_cast<int>(filter_));
    filterPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // `activated` comes from the user's choice and not from setCurrentIndex(), so setFilter() can
    // set the picker without being called again.
    connect(filterPicker_, &QComboBox::activated, this,
            [this](int index) { setFilter(allExploreGlossaryFilters.at(static_cast<std::size_t>(index))); });
    filters->addWidget(filterPicker_);
    filters->addStretch(1);
    actions_ = new QToolButton(filterRow);
    actions_->setObjectName("glossaryActions");
    actions_->setIcon(SymbolIcon::icon("ellipsis.circle"));
    actions_->setText(QStringLiteral("…"));
    actions_->setAccessibleName("Actions");
    actions_->setToolTip("Copy the terms as a vocabulary list for transcription tools");
    actions_->setAutoRaise(true);
    actions_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(actions_);
    QAction* copy = menu->addAction(SymbolIcon::icon("doc.on.doc"), "Copy Vocabulary List");
    connect(copy, &QAction::triggered, this, [this] { copyVocabulary(); });
    showHidden_ = menu->addAction("Show Hidden Terms");
    showHidden_->setCheckable(true);
    // `toggled` also fires when setShowsHidden() checks the action from code. The comparison at
    // the top of that method ends the round trip.
    connect(showHidden_, &QAction::toggled, this, [this](bool on) { setShowsHidden(on); });
    actions_->setMenu(menu);
    filters->addWidget(actions_);

    auto* content = new QWidget(this);
    auto* stack = new QStackedLayout(content);
    // Both widgets stay visible at once. The message is added first and so is the current one,
    // which this mode keeps on top of the list.
    stack->setStackingMode(QStackedLayout::StackAll);
    list_ = new QTreeView(content);
    list_->setObjectName("glossaryList");
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    // The user can't fold a section, so rebuildList() has to expand them all itself.
    list_->setItemsExpandable(false);
    // Headings and term rows differ in height, so the view must ask the delegate for each.
    list_->setUniformRowHeights(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setItemDelegate(new TermRowDelegate(list_));
    model_ = new QStandardItemModel(list_);
    list_->setModel(model_);
    noResults_ = new QWidget(content);
    noResults_->setObjectName("glossaryNoResults");
    // The message lies over the list, so clicks have to pass through it to the view below.
    noResults_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* noResultsLayout = new QVBoxLayout(noResults_);
    noResultsLabel_ = new QLabel(noResults_);
    noResultsLabel_->setAlignment(Qt::AlignCenter);
    noResultsLabel_->setWordWrap(true);
    setTextColor(noResultsLabel_, ColorRole::secondaryText);
    noResultsLayout->addWidget(noResultsLabel_);
    stack->addWidget(noResults_);
    stack->addWidget(list_);
    // Connected after setModel(), since a view gets a new selection model with each model it is
    // given. That is also why rebuildList() clears model_ and doesn't replace it.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // While rebuildList() runs, changes of the current row are its own doing. Passing them on
        // would call select(), which resets the draft and rebuilds the list again.
        if (rebuilding_) {
            return;
        }
        const QVariant key = index.data(keyRole);
        // A heading can become the current row though it can't be selected. It has no key, so the
        // chosen term and its detail stay as they were.
        if (key.isValid()) {
            select(key.toString().toStdString());
        }
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // Works on the row under the pointer without choosing it. Empty space gives an invalid
        // index, hence no key and no menu.
        const QVariant key = list_->indexAt(point).data(keyRole);
        const ExploreGlossaryTerm* found = key.isValid() ? term(key.toString().toStdString()) : nullptr;
        if (!found) {
            return;
        }
        QMenu menu(this);
        fillTermMenu(menu, *found);
        menu.exec(list_->viewport()->mapToGlobal(point));
    });

    listColumn_ = new ExploreListColumn(
        "Search terms and definitions", [this](const std::string& text) { setSearch(text); }, filterRow, content);
    // A placeholder that gives the split its second pane. The rebuildDetail() at the end of the
    // constructor already replaces it.
    detail_ = new ExploreDetail(true, "Select a term", "character.book.closed", {});
    split_ = new ExploreSplit(listColumn_, detail_, this);
    layout->addWidget(split_);

    // draft_ is left alone here, so a definition still being typed outlasts another edit, such as
    // a change of kind.
    connect(&store_.explore(), &ExploreModel::userStateChanged, this, [this] {
        rebuildList();
        rebuildDetail();
    });
    rebuildList();
    rebuildDetail();
}

ExploreGlossaryView::~ExploreGlossaryView() = default;

// Takes a new snapshot if this page can show it. False means the page was built for the other case
// and keeps its old snapshot: a page with a list that is handed an empty glossary has empty true
// and split_ set, so the two sides differ.
bool ExploreGlossaryView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    const bool empty = !snapshot || snapshot->glossary.empty();
    if (empty != (split_ == nullptr)) {
        return false;
    }
    // The old snapshot may be freed here, and with it the terms that earlier pointers refer to.
    // The selection is a key and is looked up afresh; if the new glossary lacks it, the detail
    // shows its placeholder.
    snapshot_ = std::move(snapshot);
    rebuildList();
    rebuildDetail();
    return true;
}

void ExploreGlossaryView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // The list's rows take their colours from the palette as they are
    // painted; the detail keeps the theme's and is made again. A definition
    // being typed keeps its text (the draft) and its cursor.
    const bool typing = editor_ && editor_->hasFocus();
    // Read before the rebuild, since editor_ points to another widget afterwards, or to none.
    const int cursor = typing ? editor_->textCursor().position() : 0;
    rebuildDetail();
    if (typing && editor_) {
        editor_->setFocus(Qt::OtherFocusReason);
        QTextCursor place = editor_->textCursor();
        // characterCount() includes the closing paragraph mark, so the last valid position is one
        // less: "KPI" counts 4 and allows positions 0 to 3.
        place.setPosition(std::min(cursor, static_cast<int>(editor_->document()->characterCount()) - 1));
        editor_->setTextCursor(place);
    }
}

ExploreUserStore& ExploreGlossaryView::user() const {
    return store_.explore().user();
}

// Chooses the first visible term the first time the page is shown, unless select() was called
// before. The flag is set even if no term is visible, so a later showing doesn't choose one
// unasked.
void ExploreGlossaryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstShown_ || !split_) {
        return;
    }
    firstShown_ = true;
    if (!selection_) {
        const auto visible = visibleTerms();
        if (!visible.empty()) {
            select(visible.front()->key);
        }
    }
}

// Narrows the list but leaves the detail alone, so the chosen term stays open even when the search
// drops its row. The comparison also ends the round trip if the field reports back the text it was
// given.
void ExploreGlossaryView::setSearch(const std::string& search) {
    if (search_ == search) {
        return;
    }
    search_ = search;
    if (listColumn_) {
        listColumn_->searchField()->update(search_, "Search terms and definitions");
    }
    rebuildList();
}

// Replaces the draft with the term's saved definition, so unsaved text doesn't carry over to
// another term. The draft has to be set before rebuildDetail(), which fills the editor from it. No
// key, or one the glossary lacks, leaves the draft empty and the placeholder showing.
void ExploreGlossaryView::select(const std::optional<std::string>& key) {
    selection_ = key;
    const ExploreGlossaryTerm* chosen = key ? term(*key) : nullptr;
    draft_ = chosen ? ExploreGlossaryRules::savedDefinition(*chosen, user().state()).value_or(std::string())
                    : std::string();
    rebuildList();
    rebuildDetail();
}

// Stores the raw value that storedFilter() reads when the page is next built. The detail doesn't
// depend on the filter and isn't rebuilt.
void ExploreGlossaryView::setFilter(Filter filter) {
    filter_ = filter;
    store_.defaults().setString(ExploreGlossaryRules::filterKey, toString(filter));
    if (filterPicker_) {
        filterPicker_->setCurrentIndex(static_cast<int>(filter));
    }
    rebuildList();
}

// Unlike the filter, this choice isn't written to the defaults.
void ExploreGlossaryView::setShowsHidden(bool shows) {
    if (showsHidden_ == shows) {
        return;
    }
    showsHidden_ = shows;
    if (showHidden_) {
        showHidden_->setChecked(shows);
    }
    rebuildList();
}

// The pointers lead into snapshot_'s glossary, so they are for immediate use and not to be kept
// past a setSnapshot().
std::vector<const ExploreGlossaryTerm*> ExploreGlossaryView::visibleTerms() const {
    if (!snapshot_) {
        return {};
    }
    return ExploreGlossaryRules::visibleTerms(snapshot_->glossary, user().state(), filter_, search_, showsHidden_);
}

// Finds a term by key, or null when the snapshot has none. Code that runs later, such as a menu
// action, keeps the key and calls this again instead of holding the pointer.
const ExploreGlossaryTerm* ExploreGlossaryView::term(const std::string& key) const {
    if (!snapshot_) {
        return nullptr;
    }
    const auto found = std::find_if(snapshot_->glossary.begin(), snapshot_->glossary.end(),
                                    [&](const ExploreGlossaryTerm& candidate) { return candidate.key == key; });
    return found != snapshot_->glossary.end() ? &*found : nullptr;
}

// Runs a change on the user's state under the name the undo step gets. The undo stack is looked
// for among the direct children of the window; without one the change is still made, but with no
// undo.
void ExploreGlossaryView::edit(const std::string& actionName, const std::function<void(ExploreUserState&)>& change) {
    QWidget* top = window();
    QUndoStack* stack = top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (stack) {
        ExploreUndoStack undo(stack);
        user().update(actionName, &undo, change);
    } else {
        user().update(actionName, nullptr, change);
    }
}

void ExploreGlossaryView::changeKind(ExploreEntityKind kind, const ExploreGlossaryTerm& term) {
    edit("Change Kind", [&](ExploreUserState& state) { ExploreGlossaryRules::changeKind(state, term, kind); });
}

// `wasHidden` chooses only the action's name, "Hide Term" or "Show Term". The flip itself is left
// to the rules.
void ExploreGlossaryView::toggleHidden(const ExploreGlossaryTerm& term, bool wasHidden) {
    edit(ExploreGlossaryRules::hideActionName(wasHidden),
         [&](ExploreUserState& state) { ExploreGlossaryRules::toggleHidden(state, term); });
}

// Saves a copy of the draft, while draft_ keeps what was typed. The rules trim both when saving
// and when comparing, so a draft of " Key figure " is stored as "Key figure" and then counts as
// unchanged.
void ExploreGlossaryView::saveDefinition(const ExploreGlossaryTerm& term) {
    const std::string draft = draft_;
    edit("Edit Definition",
         [&](ExploreUserState& state) { ExploreGlossaryRules::saveDefinition(state, term, draft); });
    // Brings the button up to date even if the edit led to no rebuild.
    updateSaveButton();
}

// Copies what the list shows at this moment, so the filter, the search and the hidden switch all
// shape the result.
void ExploreGlossaryView::copyVocabulary() {
    exploreCopyText(ExploreGlossaryRules::vocabularyList(visibleTerms(), user().state()));
}

// Serves both the list's context menu and the "Actions" button of the detail. It only adds
// entries, so a menu that is used again has to be cleared first.
void ExploreGlossaryView::fillTermMenu(QMenu& menu, const ExploreGlossaryTerm& term) {
    const std::string key = term.key;
    QPointer<ExploreGlossaryView> self(this);
    // The menu may outlive a rebuild: its actions look the term up again.
    auto withTerm = [self, key](const std::function<void(ExploreGlossaryView&, const ExploreGlossaryTerm&)>& act) {
        return [self, key, act] {
            if (self) {
                if (const ExploreGlossaryTerm* found = self->term(key)) {
                    act(*self, *found);
                }
            }
        };
    };
    const ExploreEntityKind current = ExploreGlossaryRules::kindOf(term, user().state());
    QMenu* kinds = menu.addMenu("Kind");
    auto* group = new QActionGroup(kinds);
    group->setExclusive(true);
    for (ExploreEntityKind kind : ExploreGlossaryRules::pickerKinds) {
        QAction* option = kinds->addAction(SymbolIcon::icon(ExploreGlossaryRules::symbolOf(kind)), qt(title(kind)));
        option->setCheckable(true);
        // A term whose kind is not among pickerKinds gets no check mark at all. Checking from code
        // doesn't emit `triggered`, so filling the menu edits nothing.
        option->setChecked(kind == current);
        group->addAction(option);
        connect(option, &QAction::triggered, this,
                withTerm([kind](ExploreGlossaryView& view, const ExploreGlossaryTerm& found) {
                    view.changeKind(kind, found);
                }));
    }
    // Taken when the menu is filled, so the label shown and the name of the undo step agree.
    const bool hidden = user().state().hiddenTerms.contains(key);
    QAction* hide = menu.addAction(SymbolIcon::icon(hidden ? "eye" : "eye.slash"), hidden ? "Show Term" : "Hide Term");
    connect(hide, &QAction::triggered, this,
            withTerm([hidden](ExploreGlossaryView& view, const ExploreGlossaryTerm& found) {
                view.toggleHidden(found, hidden);
            }));
    QAction* copy = menu.addAction(SymbolIcon::icon("doc.on.doc"), "Copy");
    connect(copy, &QAction::triggered, this,
            withTerm([](ExploreGlossaryView&, const ExploreGlossaryTerm& found) { exploreCopyText(found.term); }));
}

// Makes all rows anew from the visible terms and then puts the selection back. select(),
// setSearch(), setFilter() and setShowsHidden() end up here, as do a new snapshot and a change of
// the user's state.
void ExploreGlossaryView::rebuildList() {
    if (!model_) {
        return;
    }
    // Has to stay set until the selection is restored below, since both clear() and
    // setCurrentIndex() can change the current row.
    rebuilding_ = true;
    const ExploreUserState& state = user().state();
    const auto visible = visibleTerms();
    // Deletes the items, and with them the view's expanded sections and its selection, so both are
    // set up again further down.
    model_->clear();
    QModelIndex selected;
    for (const auto& [heading, terms] : ExploreGlossaryRules::sections(visible)) {
        auto* section = new QStandardItem(QString::fromStdString(heading));
        section->setFlags(Qt::ItemIsEnabled);
        for (const ExploreGlossaryTerm* term : terms) {
            auto* row = new QStandardItem(QString::fromStdString(term->term));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            const ExploreEntityKind kind = ExploreGlossaryRules::kindOf(*term, state);
            row->setData(QString::fromStdString(term->key), keyRole);
            row->setData(QString::fromStdString(ExploreGlossaryRules::rowCaption(*term, state)), captionRole);
            row->setData(qt(ExploreGlossaryRules::symbolOf(kind)), symbolRole);
            row->setData(ExploreGlossaryRules::isDefined(*term, state), definedRole);
            row->setData(state.hiddenTerms.contains(term->key), hiddenRole);
            row->setData(qt(title(kind)), Qt::AccessibleDescriptionRole);
            section->appendRow(row);
        }
        model_->appendRow(section);
    }
    list_->expandAll();
    // A chosen term that is filtered out leaves no row selected, but selection_ keeps its key. The
    // row is selected again once a wider filter or search brings it back.
    if (selection_) {
        for (int s = 0; s < model_->rowCount() && !selected.isValid(); ++s) {
            const QModelIndex section = model_->index(s, 0);
            for (int r = 0; r < model_->rowCount(section); ++r) {
                const QModelIndex row = model_->index(r, 0, section);
                if (row.data(keyRole).toString().toStdString() == *selection_) {
                    selected = row;
                    break;
                }
            }
        }
    }
    if (selected.isValid()) {
        list_->selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
    }
    noResultsLabel_->setText(search_.empty() ? QStringLiteral("No Results")
                                             : QString::fromUtf8("No Results for “%1”").arg(qt(search_)));
    noResults_->setVisible(visible.empty());
    rebuilding_ = false;
}

// Enables the button when the draft, once trimmed, differs from the saved definition. A chosen key
// that the snapshot no longer holds disables it.
void ExploreGlossaryView::updateSaveButton() {
    if (!save_ || !selection_) {
        return;
    }
    const ExploreGlossaryTerm* chosen = term(*selection_);
    save_->setEnabled(chosen && ExploreGlossaryRules::canSaveDefinition(
                                    draft_, ExploreGlossaryRules::savedDefinition(*chosen, user().state())));
}

// Builds a whole new detail for the chosen term and swaps it into the split. Unsaved text comes
// back from draft_, but focus and cursor are lost unless the caller restores them, as setTheme()
// does.
void ExploreGlossaryView::rebuildDetail() {
    if (!split_) {
        return;
    }
    // These point into the detail about to be replaced. With no term chosen nothing sets them
    // again, so they would be left pointing at deleted widgets.
    summary_ = nullptr;
    editor_ = nullptr;
    save_ = nullptr;
    detailActions_ = nullptr;
    chart_ = nullptr;
    occurrenceRows_ = 0;
    const ExploreGlossaryTerm* chosen = selection_ ? term(*selection_) : nullptr;
    std::vector<QWidget*> parts;
    if (chosen) {
        const ExploreUserState& state = user().state();
        const ExploreEntityKind kind = ExploreGlossaryRules::kindOf(*chosen, state);
        // The callbacks below capture this copy, because `chosen` points into a snapshot that may
        // be replaced before they run.
        const std::string key = chosen->key;

        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(10);
        auto* name = new QLabel(QString::fromStdString(chosen->term), header);
        name->setObjectName("glossaryTermTitle");
        setTextStyle(name, TextStyle::largeTitle, QFont::DemiBold);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        headerRow->addWidget(name, 0, Qt::AlignBaseline);
        auto* badge = new ExploreBadge(qt(title(kind)), secondaryOf(theme_), header);
        badge->setObjectName("glossaryKindBadge");
        headerRow->addWidget(badge, 0, Qt::AlignVCenter);
        headerRow->addStretch(1);
        detailActions_ = new QToolButton(header);
        detailActions_->setObjectName("glossaryTermActions");
        detailActions_->setIcon(SymbolIcon::icon("ellipsis.circle"));
        detailActions_->setText("Actions");
        detailActions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        detailActions_->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(detailActions_);
        // Built when opened, so it shows the state of that moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, key] {
            menu->clear();
            if (const ExploreGlossaryTerm* found = term(key)) {
                fillTermMenu(*menu, *found);
            }
        });
        detailActions_->setMenu(menu);
        headerRow->addWidget(detailActions_, 0, Qt::AlignVCenter);
        parts.push_back(header);

        summary_ = new QLabel(
            QString::fromStdString(ExploreGlossaryRules::summaryLine(*chosen, store_.explore().now())));
        summary_->setObjectName("glossarySummary");
        summary_->setWordWrap(true);
        setTextColor(summary_, ColorRole::secondaryText);
        parts.push_back(summary_);

        auto* definition = new QWidget;
        auto* definitionColumn = new QVBoxLayout(definition);
        definitionColumn->setContentsMargins(0, 0, 0, 0);
        editor_ = new DefinitionEditor(
            [this, key] {
                if (const ExploreGlossaryTerm* found = term(key)) {
                    saveDefinition(*found);
                }
            },
            definition);
        editor_->setObjectName("glossaryDefinitionEditor");
        editor_->setPlaceholderText(QString::fromStdString(ExploreGlossaryRules::definitionPrompt(*chosen)));
        // Filled before textChanged is connected, so putting the text in doesn't write it back to
        // draft_. The editor's own connection dates from its constructor and adjusts the height.
        editor_->setPlainText(QString::fromStdString(draft_));
        // Copies each change into draft_, which is what a rebuild restores and what
        // saveDefinition() reads.
        connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
            draft_ = editor_->toPlainText().toStdString();
            updateSaveButton();
        });
        definitionColumn->addWidget(editor_);
        auto* saveRow = new QHBoxLayout;
        auto* note = new QLabel("Saved on this computer. Meeting transcripts are not changed.", definition);
        setTextStyle(note, TextStyle::caption);
        setTextColor(note, ColorRole::secondaryText);
        // Takes two lines in a narrow pane, leaving the button whole.
        note->setWordWrap(true);
        saveRow->addWidget(note, 1);
        save_ = new QPushButton("Save Definition", definition);
        save_->setObjectName("glossarySaveDefinition");
        connect(save_, &QPushButton::clicked, this, [this, key] {
            if (const ExploreGlossaryTerm* found = term(key)) {
                saveDefinition(*found);
            }
        });
        saveRow->addWidget(save_);
        definitionColumn->addLayout(saveRow);
        parts.push_back(new ExploreCard(std::string("Your definition"), std::nullopt, definition));
        // Needed once save_ exists, since a rebuild may bring back a draft that is not saved yet.
        updateSaveButton();

        // Shown even when the user has a definition of their own, so the two can be compared.
        if (chosen->definition) {
            ExploreMomentRow::Options options;
            options.showsMeeting = true;
            parts.push_back(new ExploreCard(std::string("Heard definition"), std::nullopt,
                                            new ExploreMomentRow(theme_, store_, *chosen->definition, options)));
        }

        const ZonedCalendar calendar = store_.explore().calendar();
        const auto buckets = ExploreGlossaryRules::monthlyMentions(chosen->dates, calendar, store_.explore().now());
        auto* series = new QBarSeries;
        auto* set = new QBarSet("Mentions");
        std::int64_t most = 0;
        // Every month is a bar; past a year of months only every `step`-th
        // is named, so the names stay readable. The names stand at their
        // bars' values on a numeric axis (a category axis would cut each
        // name to one bar's width).
        const std::size_t step = std::max<std::size_t>(1, (buckets.size() + 11) / 12);
        auto* x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // A bucket's index is also its bar's place on the x axis, so empty months must stay in the
        // list to keep their gap.
        for (std::size_t index = 0; index < buckets.size(); ++index) {
            const auto& bucket = buckets[index];
            *set << static_cast<double>(bucket.count);
            most = std::max(most, bucket.count);
            const auto fields = calendar.fields(bucket.month);
            // With 30 months step is (30 + 11) / 12 = 3, so months 0, 3 and so on up to 27 are
            // named, ten in all. Twelve months give a step of 1, thirteen a step of 2.
            if (fields && index % step == 0) {
                // Labels are the axis's keys: a later year's month gets
                // invisible marks to stay a label of its own.
                QString name = QLocale().standaloneMonthName(fields->month, QLocale::ShortFormat);
                // With 24 months every second one is named, so months 0 and 12 have the same name
                // and the later gets one mark. A third of that name would get two.
                while (x->categoriesLabels().contains(name)) {
                    name += QChar(0x200B);
                }
                x->append(name, static_cast<double>(index));
            }
        }
        // Bars are centred on whole numbers, so half a unit at each end keeps the outer ones
        // whole: 30 months span -0.5 to 29.5.
        x->setRange(-0.5, static_cast<double>(buckets.size()) - 0.5);
        QLinearGradient fill(0, 0, 0, 1);
        // Makes the coordinates fractions of the shape being filled, from 0 at its top to 1 at its
        // bottom, so the fade follows a bar's own height.
        fill.setCoordinateMode(QGradient::ObjectMode);
        fill.setColorAt(0, Theme::toQColor(theme_.accent()));
        fill.setColorAt(1, Theme::toQColor(theme_.accent(), 0.45));
        set->setBrush(fill);
        set->setPen(Qt::NoPen);
        series->append(set);
        series->setBarWidth(0.6);
        auto* chart = new QChart;
        chart->addSeries(series);
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->setAnimationOptions(QChart::NoAnimation);
        x->setGridLineVisible(false);
        x->setLineVisible(false);
        x->setLabelsColor(secondaryOf(theme_));
        x->setLabelsFont(textFont(font(), TextStyle::caption2));
        auto* y = new QValueAxis;
        // At least 1, so the range isn't empty when no month has a mention.
        y->setRange(0, static_cast<double>(std::max<std::int64_t>(most, 1)));
        y->setLabelsVisible(false);
        y->setLineVisible(false);
        y->setGridLineVisible(false);
        // An axis must belong to the chart before a series can be attached to it, so the addAxis()
        // calls come first.
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        chart_ = new QChartView(chart);
        chart_->setObjectName("glossaryMentionsChart");
        chart_->setRenderHint(QPainter::Antialiasing);
        chart_->setFixedHeight(110);
        chart_->setFrameShape(QFrame::NoFrame);
        chart_->setBackgroundBrush(Qt::NoBrush);
        chart_->setStyleSheet("background: transparent");
        parts.push_back(new ExploreCard(std::string("Mentions per month"), std::nullopt, chart_));

        auto* occurrences = new QWidget;
        auto* occurrenceColumn = new QVBoxLayout(occurrences);
        occurrenceColumn->setContentsMargins(0, 0, 0, 0);
        occurrenceColumn->setSpacing(10);
        // Takes the first moments as the snapshot orders them: 57 occurrences give 20 rows, 3 give
        // 3. Nothing is sorted here, so the card's "Newest first" rests on that order.
        const std::size_t shown = std::min(chosen->occurrences.size(), ExploreGlossaryRules::occurrenceRows);
        for (std::size_t index = 0; index < shown; ++index) {
            ExploreMomentRow::Options options;
            options.showsMeeting = true;
            options.lineLimit = 2;
            occurrenceColumn->addWidget(new ExploreMomentRow(theme_, store_, chosen->occurrences[index], options));
        }
        occurrenceRows_ = static_cast<int>(shown);
        parts.push_back(new ExploreCard(std::string("Where it was said"), std::string("Newest first"), occurrences));
    }
    // With no term chosen the first argument is true and `parts` is empty, which leaves the
    // placeholder.
    auto* next = new ExploreDetail(chosen == nullptr, "Select a term", "character.book.closed", std::move(parts));
    // Index 1 is the detail's pane; the list column at 0 is untouched and keeps its scroll
    // position and search field.
    QWidget* previous = split_->replaceWidget(1, next);
    detail_ = next;
    if (previous) {
        // The splitter lets go of the old detail, which may hold the control
        // being used now, so it goes later. Kept a child until then: on its
        // own it would be a window that outlives the page and the store, and
        // still hears application-wide changes such as the palette.
        previous->setParent(this);
        previous->hide();
        previous->deleteLater();
    }
}

} // namespace mirvak
