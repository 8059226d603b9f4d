/*
 * Shows the quotes as a board of cards below a search field and filter buttons, or a single empty
 * state when the snapshot has no quotes. Search, filter, star, hide and undo all lead to
 * recompute, which asks ExploreQuotesRules for the visible quotes; arrange then fits the cards to
 * them. cards_ caches cards by quote id, and arranged_ lists those on the board in order. visible_
 * points into snapshot_, so a new snapshot goes through build, which drops cards and pointers. A
 * starred card's move runs from startMove through frame to finishMove.
 */
#include "Mirvak/explore-views/ExploreQuotesView.h"

#include "Mirvak/explore-views/ExploreCopy.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreMasonryLayout.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentMenu.h"
#include "Mirvak/explore-views/ExploreQuoteCard.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/explore-views/QuoteShareCard.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/AnimationTimeline.h"
#include "Mirvak/ui/MotionPreference.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <set>

namespace mirvak {

namespace {

constexpr int searchWidth = 320;
constexpr int headerSpacing = 12;
constexpr int headerSide = 24;
constexpr int headerTopBottom = 10;

} // namespace

// A dot of one pixel that the frame clock repaints while a starred card
// moves; each paint places the card for that instant.
class ExploreQuotesView::Ticker : public QWidget {
public:
    Ticker(ExploreQuotesView& page, QWidget* parent) : QWidget(parent), page_(page) {
        // The dot lies on the canvas among the cards, so mouse events must pass through it to what
        // is below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The widget paints nothing itself; without this Qt would fill its pixel with the
        // background.
        setAttribute(Qt::WA_NoSystemBackground);
        resize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override { page_.frame(); }

private:
    ExploreQuotesView& page_;
};

ExploreQuotesView::ExploreQuotesView(const Theme& theme, RecorderStore& store,
                                     std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)),
      filter_(ExploreQuotesRules::filter(store.defaults())) {
    setObjectName("exploreQuotesView");
    // snapshot_ is never null after this, and setSnapshot keeps it so; build, recompute and find
    // use it without a test.
    if (!snapshot_) {
        snapshot_ = std::make_shared<const ExploreSnapshot>();
    }
    // build adds its widgets through layout(), so the outer layout has to exist before the call.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build();
}

ExploreQuotesView::~ExploreQuotesView() = default;

const ExploreUserState& ExploreQuotesView::userState() const {
    return store_.explore().user().state();
}

// Fits the page to snapshot_: drops everything tied to the old quotes, then keeps the present
// widgets or makes the other kind of page. search_ and filter_ outlive this, so a rebuilt header
// comes up with the same search and filter.
void ExploreQuotesView::build() {
    // Has to come before the cards are deleted, because finishMove looks the moving card up in
    // arranged_ and sets its geometry.
    finishMove();
    // The cards hold quotes of the old snapshot.
    for (auto& [id, card] : cards_) {
        delete card;
    }
    cards_.clear();
    arranged_.clear();
    // These pointers lead into the old snapshot, and recompute returns early on an empty page
    // without replacing them.
    visible_.clear();
    const bool wholePageEmpty = snapshot_->quotes.empty();
    // True when the page already has the right kind of content: an empty state for no quotes, or
    // the board for some. The second half matters on the first call, when both pointers are null:
    // with quotes present, false == false alone would pass for a finished board.
    if (wholePageEmpty == (empty_ != nullptr) && (empty_ || content_)) {
        recompute();
        return;
    }
    delete empty_;
    delete content_;
    // Deleting content_ takes all its child widgets along, so the pointers to them are cleared as
    // well. recompute, setSearch and setFilter test some of them to see whether the board exists.
    empty_ = nullptr;
    content_ = nullptr;
    searchField_ = nullptr;
    filters_ = nullptr;
    count_ = nullptr;
    showHidden_ = nullptr;
    boardStack_ = nullptr;
    scroll_ = nullptr;
    canvas_ = nullptr;
    masonry_ = nullptr;
    placeholder_ = nullptr;
    ticker_ = nullptr;
    if (wholePageEmpty) {
        const ExploreQuotesRules::Empty none = ExploreQuotesRules::noQuotesYet();
        empty_ = new ExploreEmptyState(none.title, none.symbol, none.message, this);
        layout()->addWidget(empty_);
        return;
    }

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(headerSide, headerTopBottom, headerSide, headerTopBottom);
    header->setSpacing(headerSpacing);
    searchField_ = new ExploreSearchField(
        "Search quotes", [this](const std::string& text) { setSearch(text); },
        content_);
    searchField_->setObjectName("exploreQuotesSearch");
    searchField_->setMaximumWidth(searchWidth);
    // Puts the current search text into the new field; after a spell of the empty page search_ may
    // still hold one.
    searchField_->update(search_, "Search quotes");
    header->addWidget(searchField_, 1, Qt::AlignVCenter);

    auto* picker = new QWidget(content_);
    picker->setAccessibleName("Show");
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    filters_ = new QButtonGroup(picker);
    filters_->setExclusive(true);
    int number = 0;
    for (Filter each : ExploreQuotesRules::filters) {
        auto* button = new QToolButton(picker);
        const std::string_view title = ExploreQuotesRules::label(each);
        // A string_view need not end in a null byte, so the length is passed along.
        button->setText(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setChecked(each == filter_);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The button's id is its index in ExploreQuotesRules::filters, which idClicked and
        // setFilter use to get from button to filter and back. Id 2, for example, is
        // Filter::moments.
        filters_->addButton(button, number++);
        segments->addWidget(button);
    }
    connect(filters_, &QButtonGroup::idClicked, this,
            [this](int id) { setFilter(ExploreQuotesRules::filters[static_cast<std::size_t>(id)]); });
    header->addWidget(picker, 0, Qt::AlignVCenter);
    header->addStretch(1);
    count_ = new QLabel(content_);
    count_->setObjectName("exploreQuotesCount");
    count_->setTextFormat(Qt::PlainText);
    setTextColor(count_, ColorRole::secondaryText);
    header->addWidget(count_, 0, Qt::AlignVCenter);
    showHidden_ = new QPushButton(content_);
    showHidden_->setObjectName("exploreQuotesShowHidden");
    setTextStyle(showHidden_, TextStyle::callout);
    connect(showHidden_, &QPushButton::clicked, this, [this] { showHiddenQuotes(); });
    header->addWidget(showHidden_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* divider = new QFrame(content_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    boardStack_ = new QStackedWidget(content_);
    scroll_ = new QScrollArea(boardStack_);
    scroll_->setObjectName("exploreQuotesBoard");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The padded widget follows the width of the viewport, so the board never needs to scroll
    // sideways and the masonry gets its width from the window.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The masonry fills its whole rectangle: the padding is a frame around it.
    auto* padded = new QWidget;
    auto* frame = new QVBoxLayout(padded);
    frame->setContentsMargins(boardPadding, boardPadding, boardPadding, boardPadding);
    frame->setSpacing(0);
    canvas_ = new QWidget(padded);
    canvas_->setObjectName("exploreQuotesCanvas");
    masonry_ = new ExploreMasonryLayout(minimumColumnWidth, cardSpacing, canvas_);
    frame->addWidget(canvas_);
    // Takes the spare height below the canvas, so that a short board stays at the top.
    frame->addStretch(1);
    scroll_->setWidget(padded);
    boardStack_->addWidget(scroll_);
    const ExploreQuotesRules::Empty none = ExploreQuotesRules::emptyBoard(filter_);
    placeholder_ = new ExploreEmptyState(none.title, none.symbol, none.message, boardStack_);
    boardStack_->addWidget(placeholder_);
    column->addWidget(boardStack_, 1);
    // Always there, so that a move never shows a widget on the board (which
    // would lay the board out again under the moving card).
    ticker_ = new Ticker(*this, canvas_);
    layout()->addWidget(content_);
    // Last, as it fills the count, the hidden button, the placeholder and the masonry made above.
    recompute();
}

void ExploreQuotesView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<const ExploreSnapshot>();
    build();
}

void ExploreQuotesView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    finishMove();
    // The cards keep the theme they were made in: the board is made again.
    // A card's menu may be open (the switch comes while it waits): the old
    // cards go once that event is over.
    for (auto& [id, card] : cards_) {
        // deleteLater leaves the widget alive for a while, so it is hidden at once and does not
        // show beside its replacement.
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    // Emptied together with cards_: otherwise arrange would compare with, and hide, cards that are
    // on their way out.
    arranged_.clear();
    recompute();
}

void ExploreQuotesView::refresh() {
    recompute();
}

// Brings the board in line with the snapshot, filter, search and user state. It can be called at
// any time: with nothing changed, arrange finds the same cards and leaves the layout alone.
void ExploreQuotesView::recompute() {
    // Without quotes there is only the empty state, and the widgets used below are null.
    if (!content_) {
        return;
    }
    const ExploreUserState& state = userState();
    visible_ = ExploreQuotesRules::visible(snapshot_->quotes, filter_, search_, state);
    count_->setText(QString::fromStdString(ExploreQuotesRules::countText(visible_.size())));
    const std::optional<std::string> hidden = ExploreQuotesRules::showHiddenTitle(state);
    showHidden_->setVisible(hidden.has_value());
    showHidden_->setText(QString::fromStdString(hidden.value_or(std::string())));
    if (visible_.empty()) {
        // The starred filter's empty board has a symbol of its own.
        const ExploreQuotesRules::Empty none = ExploreQuotesRules::emptyBoard(filter_);
        // The placeholder takes its texts when it is made, so a change between "No Quotes" and "No
        // Starred Quotes" needs a new one. The title is enough to tell them apart.
        if (placeholder_->title()->text().toStdString() != none.title) {
            delete placeholder_;
            placeholder_ = new ExploreEmptyState(none.title, none.symbol, none.message, boardStack_);
            boardStack_->addWidget(placeholder_);
        }
    }
    // Also runs when nothing is visible, to take the former cards off the board.
    arrange();
    boardStack_->setCurrentWidget(visible_.empty() ? static_cast<QWidget*>(placeholder_) : scroll_);
}

// Makes a hidden card whose actions remember the quote's id and not the quote. Each action looks
// the id up when it fires and does nothing if the snapshot no longer has it, so no action holds a
// reference into a snapshot that may have been replaced.
ExploreQuoteCard* ExploreQuotesView::makeCard(const ExploreQuote& quote) {
    const std::string id = quote.id();
    ExploreQuoteCard::Actions actions;
    const auto with = [this, id](auto action) {
        return [this, id, action] {
            if (const ExploreQuote* current = find(id)) {
                action(*current);
            }
        };
    };
    actions.toggleStar = with([this](const ExploreQuote& q) { toggleStar(q); });
    actions.copyCitation = with([this](const ExploreQuote& q) { copyCitation(q, true); });
    actions.copyImage = with([this](const ExploreQuote& q) { copyImage(q, true); });
    actions.open = with([this](const ExploreQuote& q) { open(q); });
    actions.hide = with([this](const ExploreQuote& q) { hide(q); });
    actions.contextMenu = [this, id](const QPoint& global) {
        // The menu is made on each request, so its star item shows the present state. exec waits
        // until the menu closes, and the unique_ptr then deletes it.
        if (auto menu = menuFor(id)) {
            menu->exec(global);
        }
    };
    auto* card = new ExploreQuoteCard(theme_, store_, quote, std::move(actions), canvas_);
    // arrange shows the card once the masonry has it; until then it would sit unplaced on the
    // canvas.
    card->hide();
    return card;
}

// Turns visible_ into cards in the same order. Cards are made the first time their quote is
// visible and stay in cards_ when a filter or search removes them, so clearing the search brings
// the same widgets back.
void ExploreQuotesView::arrange() {
    // Puts a travelling card at its target first, so that no later frame pulls it back into a move
    // planned for the former order.
    finishMove();
    const ExploreUserState& state = userState();
    std::vector<ExploreQuoteCard*> next;
    next.reserve(visible_.size());
    for (const ExploreQuote* quote : visible_) {
        std::string id = quote->id();
        auto found = cards_.find(id);
        ExploreQuoteCard* card = found != cards_.end() ? found->second : cards_.emplace(id, makeCard(*quote)).first->second;
        // Star and copied mark are set before the comparison below, because they can change while
        // the order does not, as when the only visible quote is starred.
        card->setStarred(state.starredQuotes.count(id) > 0);
        card->setCopied(copiedID_ == id);
        next.push_back(card);
    }
    if (next == arranged_) {
        return;
    }
    // Only the cards that leave or join the board are hidden or shown: a
    // keystroke that keeps most of the board touches few widgets.
    const std::set<ExploreQuoteCard*> staying(next.begin(), next.end());
    const std::set<ExploreQuoteCard*> were(arranged_.begin(), arranged_.end());
    for (ExploreQuoteCard* card : arranged_) {
        if (staying.count(card) == 0) {
            card->hide();
        }
    }
    // The cards that stay keep their layout items, with the sizes these
    // remember: a new order measures no text again.
    masonry_->setWidgets(std::vector<QWidget*>(next.begin(), next.end()));
    // Newcomers are shown only after setWidgets, when the layout already manages them.
    for (ExploreQuoteCard* card : next) {
        if (were.count(card) == 0) {
            card->show();
        }
    }
    arranged_ = std::move(next);
}

// Looks only among the cards on the board; a cached card that the filter or search has removed
// gives null. startMove relies on this when unstarring a quote under the starred filter takes its
// card away.
ExploreQuoteCard* ExploreQuotesView::card(const std::string& id) const {
    for (ExploreQuoteCard* each : arranged_) {
        if (each->id() == id) {
            return each;
        }
    }
    return nullptr;
}

// Searches the whole snapshot, including hidden and filtered quotes, so an action still works
// after its card has left the board. The pointer holds only until the next setSnapshot.
const ExploreQuote* ExploreQuotesView::find(const std::string& id) const {
    for (const ExploreQuote& quote : snapshot_->quotes) {
        if (quote.id() == id) {
            return &quote;
        }
    }
    return nullptr;
}

void ExploreQuotesView::setSearch(const std::string& text) {
    if (text == search_) {
        return;
    }
    // Stored before the field is updated: should the field report the same text back, the test
    // above ends the call.
    search_ = text;
    if (searchField_) {
        searchField_->update(search_, "Search quotes");
    }
    recompute();
}

void ExploreQuotesView::setFilter(Filter filter) {
    // Saved even when the filter is the current one, so picking a filter replaces an unknown text
    // in the settings.
    store_.defaults().setString(ExploreQuotesRules::filterKey, ExploreQuotesRules::rawValue(filter));
    filter_ = filter;
    if (filters_) {
        for (std::size_t index = 0; index < std::size(ExploreQuotesRules::filters); ++index) {
            if (ExploreQuotesRules::filters[index] == filter) {
                // Needed when the call does not come from a click. setChecked does not emit
                // idClicked, so this does not lead back here.
                filters_->button(static_cast<int>(index))->setChecked(true);
            }
        }
    }
    recompute();
}

// Finds the stack only as a direct child of the window the page is in now, so the answer can
// change when the page is moved into another window. Null means that edits leave no undo step.
QUndoStack* ExploreQuotesView::undoStack() const {
    QWidget* top = window();
    return top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Called on every show and before every edit, because the stack may appear or change with the
// window. Qt::UniqueConnection makes the repeated calls harmless; it works with member function
// pointers and not with lambdas, so refresh has to stay a slot of its own.
void ExploreQuotesView::watchUndoStack() {
    if (QUndoStack* stack = undoStack()) {
        // Undo and redo of the window restore the user state behind the
        // page's back; the board follows once the step is over. Queued, so
        // that a stack cleared while its window closes never reaches a page
        // half taken down.
        connect(stack, &QUndoStack::indexChanged, this, &ExploreQuotesView::refresh,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

void ExploreQuotesView::toggleStar(const ExploreQuote& quote) {
    watchUndoStack();
    const std::string id = quote.id();
    // Where the card is now, when it is on the board to move from.
    std::optional<QRect> from;
    if (ExploreQuoteCard* before = card(id); before && before->isVisible()) {
        // Read before recompute, which ends a running move. A card starred again on its way
        // therefore sets out from where it is seen, not from its old target.
        from = before->geometry();
    }
    // Lives only for this call and wraps the window's stack; without a stack a null pointer is
    // passed and the edit is made without an undo step.
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreQuotesRules::toggleStar(store_.explore().user(), undo ? &*undo : nullptr, quote);
    recompute();
    if (from) {
        startMove(id, *from);
    }
}

void ExploreQuotesView::hide(const ExploreQuote& quote) {
    watchUndoStack();
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreQuotesRules::hide(store_.explore().user(), undo ? &*undo : nullptr, quote);
    recompute();
}

void ExploreQuotesView::showHiddenQuotes() {
    watchUndoStack();
    std::optional<ExploreUndoStack> undo;
    if (QUndoStack* stack = undoStack()) {
        undo.emplace(stack);
    }
    ExploreQuotesRules::showHiddenQuotes(store_.explore().user(), undo ? &*undo : nullptr);
    recompute();
}

// Starts the move of a card that recompute has already put in its new place in the order. If the
// card left the board, motion is reduced or the canvas is not visible, the card just stays where
// the layout puts it.
void ExploreQuotesView::startMove(const std::string& id, const QRect& from) {
    ExploreQuoteCard* moved = card(id);
    if (!moved || MotionPreference::reduceMotion() || !canvas_->isVisible()) {
        return;
    }
    // The layout places every card at once; only the starred one travels.
    masonry_->activate();
    const QRect to = moved->geometry();
    if (to == from) {
        return;
    }
    // The start time comes from the clock that frame reads, so progress follows elapsed time and
    // not the number of paints.
    move_ = Move{id, from, to, AnimationTimeline::now()};
    animation_ = new AnimationTimeline(ticker_, true);
    // On its way the card crosses its neighbours and has to be above them.
    moved->raise();
    // Back to the starting place before anything is painted, or the card could flash at its target
    // first.
    moved->setGeometry(from);
}

// Called from the ticker's paint. Paints also come without a move, for instance when the board is
// first shown, and then nothing happens.
void ExploreQuotesView::frame() {
    if (!move_) {
        return;
    }
    ExploreQuoteCard* moved = card(move_->id);
    const double elapsed = AnimationTimeline::now() - move_->start;
    // Also ends the move when the card has left the board or reduced motion is switched on
    // halfway.
    if (!moved || elapsed >= spring.settlingDuration() || MotionPreference::reduceMotion()) {
        finishMove();
        return;
    }
    moved->setGeometry(ExploreQuotesRules::springFrame(move_->from, move_->to, spring, elapsed));
}

void ExploreQuotesView::finishMove() {
    if (!move_) {
        return;
    }
    // A copy, because move_ is reset before the card is touched: a frame that arrives during
    // setGeometry then finds no move and leaves the card alone.
    const Move done = *move_;
    move_.reset();
    if (ExploreQuoteCard* moved = card(done.id)) {
        moved->setGeometry(done.to);
    }
    if (animation_) {
        // finishMove can be running inside a paint of the ticker that this animation drives, so
        // the animation is deleted only after that event.
        animation_->deleteLater();
        animation_ = nullptr;
    }
}

// With markCopied the quote becomes the one holder of the copied mark: the loop sets it on this
// card and clears it on the others. A card that is off the board gets its mark from copiedID_ when
// arrange brings it back.
void ExploreQuotesView::copyCitation(const ExploreQuote& quote, bool markCopied) {
    exploreCopyText(quote.citation());
    if (markCopied) {
        copiedID_ = quote.id();
        for (ExploreQuoteCard* each : arranged_) {
            each->setCopied(each->id() == *copiedID_);
        }
    }
}

QImage ExploreQuotesView::shareImage(const ExploreQuote& quote) const {
    // The accent of the page's own scheme, although the card is light.
    return QuoteShareCard::image(quote, Theme::toQColor(theme_.accent()));
}

void ExploreQuotesView::copyImage(const ExploreQuote& quote, bool markCopied) {
    const QImage image = shareImage(quote);
    // Without an image the citation still goes out as plain text, so the copy does not come away
    // empty.
    if (image.isNull()) {
        exploreCopyText(quote.citation());
    } else {
        exploreCopy(image, quote.citation());
    }
    if (markCopied) {
        copiedID_ = quote.id();
        for (ExploreQuoteCard* each : arranged_) {
            each->setCopied(each->id() == *copiedID_);
        }
    }
}

void ExploreQuotesView::open(const ExploreQuote& quote) {
    ExploreMomentActions::open(store_, quote.moment);
}

// Builds on the moment's menu: star and the two copy items come before its own actions, Hide after
// them, with separators between. Null when the snapshot does not have the id. The caller owns the
// menu and must keep it until it has closed.
std::unique_ptr<QMenu> ExploreQuotesView::menuFor(const std::string& id) {
    const ExploreQuote* found = find(id);
    if (!found) {
        return nullptr;
    }
    const ExploreQuote quote = *found;
    auto menu = std::make_unique<ExploreMomentMenu>(store_, quote.moment, this);
    const bool starred = userState().starredQuotes.count(id) > 0;
    // The insertion point for the items above. If the moment's menu has no actions this is null,
    // and Qt then appends instead of inserting.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    // As in makeCard, the id is looked up again on trigger, because the snapshot can be replaced
    // while the menu is open.
    const auto act = [this, id](auto action) {
        return [this, id, action] {
            if (const ExploreQuote* current = find(id)) {
                action(*current);
            }
        };
    };
    auto* star = new QAction(SymbolIcon::icon(ExploreQuotesRules::starMenuSymbol(starred)),
                             QString::fromStdString(ExploreQuotesRules::starTitle(starred)), menu.get());
    connect(star, &QAction::triggered, this, act([this](const ExploreQuote& q) { toggleStar(q); }));
    auto* citation = new QAction(SymbolIcon::icon("doc.on.doc"), "Copy with Citation", menu.get());
    connect(citation, &QAction::triggered, this, act([this](const ExploreQuote& q) { copyCitation(q); }));
    auto* image = new QAction(SymbolIcon::icon("photo"), "Copy as Image", menu.get());
    connect(image, &QAction::triggered, this, act([this](const ExploreQuote& q) { copyImage(q); }));
    menu->insertActions(first, {star, citation, image});
    menu->insertSeparator(first);
    menu->addSeparator();
    QAction* hidden = menu->addAction(SymbolIcon::icon("eye.slash"), "Hide");
    connect(hidden, &QAction::triggered, this, act([this](const ExploreQuote& q) { hide(q); }));
    return menu;
}

void ExploreQuotesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor may run before the page is in its window; by the time it is shown, undoStack
    // can search the real one.
    watchUndoStack();
}

} // namespace mirvak
