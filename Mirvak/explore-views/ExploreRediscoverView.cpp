/*
 * Runs the daily review: shows one due card at a time, records the answer and brings up the next,
 * with the memories and the upcoming cards below. Data comes in through `requestInputs`, whose
 * reply fills `inputs_`; `makeBoard` combines that with the saved review state into
 * `rediscovery_`, and `present` brings the widgets in line with it. An answer skips the request:
 * `review` saves it, makes the board again from the same inputs and presents it with motion.
 * `shownKey_`, `shownSpotlight_` and `shownOnThisDay_` remember what the widgets show, so that
 * unchanged parts are left alone.
 */
#include "Mirvak/explore-views/ExploreRediscoverView.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreCardTransition.h"
#include "Mirvak/explore-views/ExploreContextView.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr int columnWidth = 820;
constexpr int pagePadding = 24;
constexpr int sectionSpacing = 18;
constexpr int cardPadding = 20;
constexpr int cardSpacing = 14;
constexpr double cardCorner = 14;
constexpr double cardBorderOpacity = 0.35;
constexpr int contextRadius = 2;

// The current card's surface: the control background in a rounded shape,
// outlined by the kind's tint.
class CardFrame : public QWidget {
public:
    // The tint is fixed for the frame's life; a change of theme therefore needs a new frame, which
    // `setTheme` brings about by resetting `shownKey_`.
    CardFrame(QColor tint, QWidget* parent) : QWidget(parent), tint_(std::move(tint)) {
        setObjectName("rediscoverCard");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, because the pen is centred on the path: a 200 wide frame
        // draws from 0.5 to 199.5, so the 1 wide outline covers whole pixels and is not cut off at
        // the edge.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(shape, cardCorner, cardCorner);
        painter.fillPath(path, palette().color(QPalette::Base));
        QColor border = tint_;
        // Replaces the tint's own alpha instead of scaling it; the fill beneath stays as the
        // palette gives it.
        border.setAlphaF(static_cast<float>(cardBorderOpacity));
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }

private:
    QColor tint_;
};

QLabel* label(const std::string& text, TextStyle style, QWidget* parent,
              std::optional<QFont::Weight> weight = std::nullopt) {
    auto* made = new QLabel(QString::fromStdString(text), parent);
    // Titles, notes and moment texts pass through here. Plain text keeps QLabel from guessing at
    // markup, so that a text with tags or angle brackets in it shows as it was written.
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setFont(weight ? textFont(made->font(), style, *weight) : textFont(made->font(), style));
    return made;
}

QPushButton* answerButton(const char* title, const char* symbol, const char* help, QWidget* parent) {
    auto* button = new QPushButton(SymbolIcon::icon(symbol), title, parent);
    button->setToolTip(help);
    // Reached by Tab but not focused by a click, so a mouse answer does not leave the focus on a
    // button that is about to be replaced.
    button->setFocusPolicy(Qt::TabFocus);
    // The large control size.
    button->setMinimumHeight(30);
    return button;
}

// An expandable group: a flat arrow button with the label, then the
// content 6 points below it, shown while open.
QWidget* group(const std::string& title, bool open, QToolButton*& toggle, QWidget*& content, QWidget* parent,
               std::function<void(bool)> changed) {
    // `toggle` and `content` are handed back through the references. The content has no layout
    // yet: the caller installs one and fills it, and may change the button's text later.
    auto* made = new QWidget(parent);
    auto* layout = new QVBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    toggle = new QToolButton(made);
    toggle->setText(QString::fromStdString(title));
    // Not a checkable button: a flat arrow and its label, which a checked
    // tool button would draw pressed.
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    toggle->setFont(textFont(toggle->font(), TextStyle::headline));
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    content = new QWidget(made);
    content->setVisible(open);
    layout->addWidget(content);
    QToolButton* button = toggle;
    QWidget* shown = content;
    QObject::connect(toggle, &QToolButton::clicked, made, [button, shown, changed = std::move(changed)] {
        // The arrow is the group's only record of being open: down means open, so a click on a
        // down arrow closes it. `changed` then tells the owner the new state.
        const bool now = button->arrowType() != Qt::DownArrow;
        button->setArrowType(now ? Qt::DownArrow : Qt::RightArrow);
        shown->setVisible(now);
        changed(now);
    });
    return made;
}

// The first control of the card that Tab stops at, or the page itself
// when the card has none (the done card of an empty day).
void focusInto(QWidget* card, QWidget* page) {
    // Called while the new card may not be on screen yet, hence `isHidden`, which asks whether a
    // control was hidden itself; `isVisible` would be false for every control of a card not yet
    // shown.
    for (QWidget* child : card->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->isHidden()) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    page->setFocus(Qt::OtherFocusReason);
}

void clearLayout(QLayout* layout) {
    // `takeAt` hands the item over to the caller, who must delete it; the widget in it belongs to
    // its parent and is deleted separately. Only widgets are cleared this way, so rows must be
    // added as widgets, not as nested layouts.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden first because `deleteLater` waits for the event loop; until then the old row
            // would still be painted beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// A null snapshot becomes an empty one here and in `setSnapshot`, so the other methods can read
// `snapshot_` without a check. No data is asked for yet: the first show does that.
ExploreRediscoverView::ExploreRediscoverView(const Theme& theme, RecorderStore& store,
                                             std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent,
                                             Clock animationClock)
    : QWidget(parent), theme_(theme), store_(store),
      snapshot_(snapshot ? std::move(snapshot) : std::make_shared<const ExploreSnapshot>()),
      animationClock_(std::move(animationClock)) {
    setObjectName("exploreRediscoverView");
    // The page's keys answer wherever on it the user clicked: a click on its
    // background gives it the focus, which Tab never stops at.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName("Rediscover");
    build();
}

ExploreRediscoverView::~ExploreRediscoverView() = default;

// Runs once, from the constructor, and makes the frame that lasts as long as the page. The card,
// the memories and the upcoming rows are filled in by the `present` methods.
void ExploreRediscoverView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = ScrollPane().named("rediscoverScroll").make(this);
    outer->addWidget(scroll_);

    // Made without a parent; the scroll area takes ownership at `setWidget` below.
    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    centring->setSpacing(0);
    column_ = new QWidget(content);
    column_->setMaximumWidth(columnWidth);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(sectionSpacing);
    // The column takes the width up to its most; the rest is shared on
    // both sides.
    centring->addStretch(1);
    // The large stretch lets the column win the width until its maximum stops it. At 1152 inside
    // the padding it is held at 820 and each side gets 166; at 552 it takes nearly all.
    centring->addWidget(column_, 1000, Qt::AlignTop);
    centring->addStretch(1);
    scroll_->setWidget(content);

    // Session: the header and bar, 10 points apart, then the card.
    sessionBlock_ = new QWidget(column_);
    auto* session = new QVBoxLayout(sessionBlock_);
    session->setContentsMargins(0, 0, 0, 0);
    session->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(label("Today's review", TextStyle::title3, sessionBlock_, QFont::DemiBold));
    header->addStretch(1);
    counter_ = new QLabel(sessionBlock_);
    counter_->setObjectName("rediscoverCounter");
    setTextColor(counter_, ColorRole::secondaryText);
    header->addWidget(counter_);
    session->addLayout(header);
    progress_ = new QProgressBar(sessionBlock_);
    progress_->setObjectName("rediscoverProgress");
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    session->addWidget(progress_);
    columnLayout_->addWidget(sessionBlock_);
    // Stands for the card's place in the column: the cards come and go inside it, so the column's
    // layout stays the same when one replaces another.
    transition_ = new ExploreCardTransition(column_, animationClock_);
    transition_->setObjectName("rediscoverCardPlace");
    columnLayout_->addWidget(transition_);

    spotlight_ = new QWidget(column_);
    spotlight_->setLayout(new QVBoxLayout);
    spotlight_->layout()->setContentsMargins(0, 0, 0, 0);
    columnLayout_->addWidget(spotlight_);

    onThisDay_ = group("On this day", showsOnThisDay_, onThisDayToggle_, onThisDayContent_, column_,
                       [this](bool open) { showsOnThisDay_ = open; });
    onThisDayToggle_->setObjectName("rediscoverOnThisDay");
    auto* days = new QVBoxLayout(onThisDayContent_);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(8);
    columnLayout_->addWidget(onThisDay_);

    upcoming_ = group("Coming back later", showsUpcoming_, upcomingToggle_, upcomingContent_, column_,
                      [this](bool open) { showsUpcoming_ = open; });
    upcomingToggle_->setObjectName("rediscoverUpcoming");
    auto* rows = new QVBoxLayout(upcomingContent_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    columnLayout_->addWidget(upcoming_);
    columnLayout_->addStretch(1);

    // The keys act on the card shown, with no modifier, anywhere on the
    // page.
    const std::pair<int, std::function<void()>> keys[] = {
        {Qt::Key_1, [this] { answerKey('1'); }},
        {Qt::Key_2, [this] { answerKey('2'); }},
        {Qt::Key_3, [this] { answerKey('3'); }},
        {Qt::Key_Space, [this] { togglePlayback(); }},
        {Qt::Key_Return, [this] { openCurrent(); }},
    };
    // The page keeps the shortcuts in `shortcuts_` so that `present` can switch them on and off
    // together.
    for (const auto& [key, act] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Active while the focus is on the page or on a widget inside it, so the same keys stay
        // free for the rest of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Off until `present` finds a card to act on. A disabled shortcut lets the key through to
        // the focused widget, so on the done card Space can press a focused button.
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, act);
        shortcuts_.push_back(shortcut);
    }

    // Nothing shows until the first board.
    column_->setVisible(false);
}

void ExploreRediscoverView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<const ExploreSnapshot>();
    // `builtAt` tells snapshots apart: the same build is not asked for twice. A hidden page only
    // stores the snapshot and leaves the request to `showEvent`; the old board stays until the new
    // inputs arrive.
    if (isVisible() && requestedFor_ != snapshot_->builtAt.secondsSince1970) {
        requestInputs();
    }
}

// An equal theme returns early, which spares the card and its focus a needless rebuild.
void ExploreRediscoverView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // The card and the upcoming rows keep the tints they were made in: the
    // card is made again (the upcoming rows always are). The memories
    // take their colours from the palette.
    shownKey_.reset();
    present(false);
}

void ExploreRediscoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming back to the page with an unchanged snapshot asks for nothing and keeps the board as
    // it was left.
    if (requestedFor_ != snapshot_->builtAt.secondsSince1970) {
        requestInputs();
    }
}

void ExploreRediscoverView::requestInputs() {
    // Noted before the reply arrives, so that hiding and showing the page meanwhile does not send
    // a second request for the same snapshot.
    requestedFor_ = snapshot_->builtAt.secondsSince1970;
    // If a request with generation 1 is still running when a second one starts, `generation_`
    // becomes 2 and the late first reply is dropped instead of replacing newer inputs.
    const std::uint64_t generation = ++generation_;
    QPointer<ExploreRediscoverView> self(this);
    // Prepared on the build service once per snapshot; only the newest
    // request is applied.
    store_.explore().rediscoverInputs(snapshot_, [self, generation](std::shared_ptr<const Rediscover::Prepared> inputs) {
        // `self` comes first because the other check reads through it: the page may be gone by the
        // time the reply arrives.
        if (!self || generation != self->generation_ || !inputs) {
            return;
        }
        self->inputs_ = std::move(inputs);
        self->rebuild();
    });
}

// Without inputs the board stays as it is, which before the first reply means none. The review
// state and the time are read on each call, so a call right after an answer sees that answer.
void ExploreRediscoverView::makeBoard() {
    if (!inputs_) {
        return;
    }
    ExploreModel& model = store_.explore();
    // Replaces the whole board: pointers and references into the old `rediscovery_`, such as the
    // one from `currentCard`, must not be used after this.
    rediscovery_ = Rediscover::build(*inputs_, model.user().state().reviewState, model.now(), model.calendar(),
                                     ExploreRediscoverRules::sessionLimit);
}

void ExploreRediscoverView::rebuild() {
    makeBoard();
    present(false);
}

// Shared by the keys and the answer buttons. The order matters: the answer is saved and counted
// before the board is made and presented, since both read those values.
void ExploreRediscoverView::review(const Card& card, Rediscover::Outcome outcome) {
    ExploreModel& model = store_.explore();
    // The card leaves the page, so what is playing stops instead of running on under the next
    // card.
    model.player().stop();
    const Date now = model.now();
    // Saved at once, with no undo step: the answer is the user's record of
    // the review, not an edit to take back.
    model.user().update([&](ExploreUserState& state) {
        const auto found = state.reviewState.find(card.key);
        // A copy, not a reference, as the same entry is overwritten just below. It is empty on a
        // card's first review, so the rules can tell a first answer from a repeated one.
        const std::optional<ExploreReviewState> previous =
            found == state.reviewState.end() ? std::nullopt : std::optional<ExploreReviewState>(found->second);
        state.reviewState[card.key] = Rediscover::review(card, outcome, previous, now);
    });
    // Counts every answer of the visit, whatever its outcome. With a limit of 10, the step from 9
    // to 10 makes the next `present` show the done card.
    ++reviewedThisVisit_;
    makeBoard();
    present(true);
}

// The board is not made again: the cards held back by the limit are already in its session list.
// The choice stays on for later answers, so the limit does not stop the visit again.
void ExploreRediscoverView::keepGoing() {
    keepGoing_ = true;
    present(true);
}

// Worked out on each call from the board, the answers and the Keep Going choice, so there is no
// stored copy to fall out of date. Before the first board it counts 0 cards as waiting.
ExploreRediscoverRules::Session ExploreRediscoverView::session() const {
    const std::int64_t waiting = rediscovery_ ? static_cast<std::int64_t>(rediscovery_->session.size()) : 0;
    return ExploreRediscoverRules::session(waiting, reviewedThisVisit_, keepGoing_);
}

// The head of the session list, or null when the done card is due or there is no board.
// `showsCard` implies at least one waiting card, so `front` has an element to return.
const ExploreRediscoverView::Card* ExploreRediscoverView::currentCard() const {
    if (!rediscovery_ || !session().showsCard) {
        return nullptr;
    }
    return &rediscovery_->session.front();
}

void ExploreRediscoverView::togglePlayback() {
    if (const Card* card = currentCard()) {
        ExploreMomentActions::toggle(store_, card->moment);
    }
}

void ExploreRediscoverView::openCurrent() {
    if (const Card* card = currentCard()) {
        ExploreMomentActions::open(store_, card->moment);
    }
}

void ExploreRediscoverView::answerKey(int key) {
    // On the done card there is no current card and the key does nothing.
    const Card* card = currentCard();
    const std::optional<Rediscover::Outcome> outcome = ExploreRediscoverRules::outcomeOfKey(key);
    if (card && outcome) {
        // The card is copied: the rebuild replaces the board it lies in.
        review(Card(*card), *outcome);
    }
}

// Brings every part in line with `rediscovery_` and can be called at any time; without a board it
// hides the column and stops. `animated` concerns the card alone.
void ExploreRediscoverView::present(bool animated) {
    column_->setVisible(rediscovery_.has_value());
    if (!rediscovery_) {
        return;
    }
    // Taken once and passed on, so that the header, the card and the shortcuts follow the same
    // counts.
    const ExploreRediscoverRules::Session session = this->session();
    presentHeader(session);
    presentCard(session, animated);
    // The memories are made again only when they change: an answer moves
    // cards, never the memories, and a library of years has hundreds of
    // meetings on one day of the month. Today's placeholder and the due
    // dates in words follow the clock, so they are always made anew.
    if (!shownSpotlight_ || *shownSpotlight_ != rediscovery_->spotlight) {
        presentSpotlight();
        shownSpotlight_ = rediscovery_->spotlight;
    }
    if (!shownOnThisDay_ || *shownOnThisDay_ != rediscovery_->onThisDay || rediscovery_->onThisDay.empty()) {
        presentOnThisDay();
        shownOnThisDay_ = rediscovery_->onThisDay;
    }
    presentUpcoming();
    for (QShortcut* shortcut : shortcuts_) {
        shortcut->setEnabled(session.showsCard);
    }
}

void ExploreRediscoverView::presentHeader(const ExploreRediscoverRules::Session& session) {
    const std::optional<std::string> counter = ExploreRediscoverRules::counter(session);
    // With no cards and no answers the total is 0 and both the counter and the bar disappear; a
    // progress bar with the range 0 to 0 would show as busy.
    counter_->setVisible(counter.has_value());
    counter_->setText(QString::fromStdString(counter.value_or(std::string())));
    progress_->setVisible(counter.has_value());
    if (counter) {
        progress_->setRange(0, static_cast<int>(session.total));
        // The bar shows what is answered, the counter the card in hand: after 3 answers of 10 the
        // counter reads "4 of 10" and the bar stands at 3. The value is capped because
        // QProgressBar ignores one outside its range.
        progress_->setValue(static_cast<int>(std::min(reviewedThisVisit_, session.total)));
    }
}

// These point into the card about to be replaced. Cleared first, each is then set only if the new
// card has that part: `done_` stays null on a question card, `reviews_` on one without earlier
// reviews.
void ExploreRediscoverView::clearCardParts() {
    done_ = nullptr;
    reviews_ = nullptr;
    stillRelevant_ = nullptr;
    resolved_ = nullptr;
    notNow_ = nullptr;
    play_ = nullptr;
    open_ = nullptr;
}

// `shownKey_` has three states: unset before the first card or after a theme change, empty for the
// done card, else the shown card's key. Motion needs a set key that differs: from "a" to "b"
// moves, from unset to "a" does not, and the done card replacing itself does not.
void ExploreRediscoverView::presentCard(const ExploreRediscoverRules::Session& session, bool animated) {
    const Card* card = currentCard();
    const std::string key = card ? card->key : std::string();
    // The done card's texts follow the counts; a card stays while it is the
    // one at the head of the session.
    if (shownKey_ == key && card) {
        return;
    }
    // An answer given from the keyboard takes the card that held the focus
    // away; the focus goes to the card that replaces it, so that the
    // page's keys keep working and a screen reader reads the new card.
    QWidget* focused = QApplication::focusWidget();
    const bool focusWasHere = focused && (focused == this || isAncestorOf(focused));
    // The focus had to be read before this point, while the old card was still in its place.
    clearCardParts();
    QWidget* made = card ? makeCard(*card) : makeDoneCard(session);
    // The first card of a visit, and the done card changing its texts,
    // come without motion.
    const bool moves = animated && shownKey_.has_value() && *shownKey_ != key;
    transition_->setCard(made, moves);
    shownKey_ = key;
    if (focusWasHere) {
        // Read again after the swap. If the focus is no longer on a visible widget inside the
        // page, it goes into the new card; a page that holds the focus itself passes it on as
        // well.
        focused = QApplication::focusWidget();
        if (!focused || !isAncestorOf(focused) || !focused->isVisible()) {
            focusInto(made, this);
        }
    }
}

// Builds the card without a parent, for `transition_` to place. Parts with nothing to say, such as
// an empty title or note, are left out instead of leaving a gap.
QWidget* ExploreRediscoverView::makeCard(const Card& card) {
    const QColor tint = ExploreRediscoverRules::tint(card.kind, theme_);
    auto* frame = new CardFrame(tint, nullptr);
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    rows->setSpacing(cardSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // A string view need not end in a null character, so its length is passed along to `fromUtf8`.
    const std::string_view kind = title(card.kind);
    header->addWidget(new ExploreBadge(QString::fromUtf8(kind.data(), static_cast<int>(kind.size())), tint, frame), 0,
                      Qt::AlignVCenter);
    QLabel* meeting = label(ExploreRediscoverRules::meetingLine(card.moment), TextStyle::callout, frame);
    meeting->setWordWrap(false);
    meeting->setObjectName("rediscoverMeetingLine");
    setTextColor(meeting, ColorRole::secondaryText);
    header->addWidget(meeting, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (const std::optional<std::string> reviews = ExploreRediscoverRules::reviewsLine(card.reviews)) {
        reviews_ = label(*reviews, TextStyle::caption, frame);
        reviews_->setWordWrap(false);
        reviews_->setObjectName("rediscoverReviews");
        setTextColor(reviews_, ColorRole::secondaryText);
        header->addWidget(reviews_, 0, Qt::AlignVCenter);
    }
    rows->addLayout(header);

    if (!card.title.empty()) {
        QLabel* heading = label(card.title, TextStyle::title3, frame, QFont::DemiBold);
        heading->setObjectName("rediscoverTitle");
        rows->addWidget(heading);
    }
    QLabel* text = label(card.moment.text, TextStyle::title3, frame);
    text->setObjectName("rediscoverText");
    // Selectable by mouse only, so the text does not become a Tab stop before the answer buttons.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(text);
    if (!card.note.empty()) {
        QLabel* note = label(card.note, TextStyle::body, frame);
        note->setObjectName("rediscoverNote");
        setTextColor(note, ColorRole::secondaryText);
        rows->addWidget(note);
    }
    QLabel* question = label(ExploreRediscoverRules::question(card.kind), TextStyle::callout, frame);
    question->setObjectName("rediscoverQuestion");
    setTextColor(question, ColorRole::secondaryText);
    rows->addWidget(question);
    rows->addWidget(new ExploreContextView(theme_, store_, snapshot_->corpus, card.moment, contextRadius, frame));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // `card` refers into the board, which the next answer replaces. Each handler keeps its own
    // copy and so answers the card it was made for.
    const Card answered = card;
    // The digits in the three tooltips and in the line of keys below repeat the mapping of
    // `outcomeOfKey`; they have to change together.
    stillRelevant_ = answerButton("Still Relevant", "arrow.clockwise", "Bring it back later (1)", frame);
    resolved_ = answerButton("Resolved", "checkmark", "Done; it won't come back (2)", frame);
    notNow_ = answerButton("Not Now", "moon.zzz", "Ask again in three days (3)", frame);
    connect(stillRelevant_, &QPushButton::clicked, this,
            [this, answered] { review(answered, Rediscover::Outcome::stillRelevant); });
    connect(resolved_, &QPushButton::clicked, this,
            [this, answered] { review(answered, Rediscover::Outcome::resolved); });
    connect(notNow_, &QPushButton::clicked, this, [this, answered] { review(answered, Rediscover::Outcome::notNow); });
    buttons->addWidget(stillRelevant_);
    buttons->addWidget(resolved_);
    buttons->addWidget(notNow_);
    buttons->addStretch(1);
    // Space's button: there for the key, not seen and not read out.
    play_ = new QPushButton(frame);
    play_->setObjectName("rediscoverPlay");
    play_->setFixedWidth(0);
    play_->setFlat(true);
    play_->setFocusPolicy(Qt::NoFocus);
    connect(play_, &QPushButton::clicked, this, &ExploreRediscoverView::togglePlayback);
    buttons->addWidget(play_);
    open_ = new QPushButton("Open Meeting", frame);
    open_->setObjectName("rediscoverOpen");
    open_->setFocusPolicy(Qt::TabFocus);
    open_->setMinimumHeight(30);
    // Goes through `currentCard`, as Return does, so the button and the key open the same moment.
    connect(open_, &QPushButton::clicked, this, &ExploreRediscoverView::openCurrent);
    buttons->addWidget(open_);
    rows->addLayout(buttons);

    QLabel* keys = label("Keys: 1 still relevant \u00B7 2 resolved \u00B7 3 not now \u00B7 Space play \u00B7 Return open",
                         TextStyle::caption, frame);
    keys->setObjectName("rediscoverKeys");
    setTextColor(keys, ColorRole::secondaryText);
    rows->addWidget(keys);
    return frame;
}

// Needs a board, which `present` has checked. With a limit of 10, 10 answers and 12 cards waiting
// it says "Done for today", counts both numbers and offers Keep Going; with none waiting below the
// limit it says "All caught up" and has no action.
QWidget* ExploreRediscoverView::makeDoneCard(const ExploreRediscoverRules::Session& session) {
    const std::int64_t waiting = static_cast<std::int64_t>(rediscovery_->session.size());
    done_ = new ArchiveEmptyStateView;
    done_->setObjectName("rediscoverDone");
    // In its card before it is shown: shown without a parent it would be a
    // window of its own.
    auto* card = new ExploreCard(std::nullopt, std::nullopt, done_);
    const std::optional<std::string> action = ExploreRediscoverRules::doneAction(session);
    done_->show("checkmark.circle", ExploreRediscoverRules::doneTitle(session),
                ExploreRediscoverRules::doneDescription(session, reviewedThisVisit_, waiting), action.value_or(""), "",
                true, [this] { keepGoing(); });
    return card;
}

void ExploreRediscoverView::presentSpotlight() {
    clearLayout(spotlight_->layout());
    // The label it pointed to is on its way to deletion, and a memory without an overview makes no
    // new one.
    spotlightOverview_ = nullptr;
    const std::optional<ExploreRediscovery::Memory>& memory = rediscovery_->spotlight;
    spotlight_->setVisible(memory.has_value());
    if (!memory) {
        return;
    }
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    QLabel* heading = label(memory->title, TextStyle::title3, content, QFont::DemiBold);
    heading->setObjectName("rediscoverSpotlightTitle");
    rows->addWidget(heading);
    if (const std::optional<std::string> overview = ExploreRediscoverRules::overviewLine(*memory)) {
        spotlightOverview_ = label(*overview, TextStyle::body, content);
        spotlightOverview_->setObjectName("rediscoverSpotlightOverview");
        setTextColor(spotlightOverview_, ColorRole::secondaryText);
        rows->addWidget(spotlightOverview_);
    }
    auto* open = new QPushButton(SymbolIcon::icon("arrow.up.forward.app"), "Open Meeting", content);
    open->setObjectName("rediscoverSpotlightOpen");
    // The id is copied because this button can outlive the board it was made from: `present` keeps
    // the widgets when a new board holds an equal memory, and a reference into the old one would
    // dangle.
    const std::string meetingID = memory->meetingID;
    connect(open, &QPushButton::clicked, this, [this, meetingID] { store_.openExploreMeeting(meetingID, {}); });
    rows->addWidget(open, 0, Qt::AlignLeft);
    auto* card = new ExploreCard(std::string("Today's pick"), ExploreRediscoverRules::spotlightSubtitle(*memory),
                                 content, spotlight_);
    spotlight_->layout()->addWidget(card);
}

void ExploreRediscoverView::presentOnThisDay() {
    QLayout* rows = onThisDayContent_->layout();
    // The placeholder and the list of overviews are reset along with the rows, since their
    // pointers lead to widgets that are now being deleted.
    clearLayout(rows);
    onThisDayPlaceholder_ = nullptr;
    onThisDayOverviews_.clear();
    if (rediscovery_->onThisDay.empty()) {
        ExploreModel& model = store_.explore();
        onThisDayPlaceholder_ =
            label(ExploreRediscoverRules::nothingOnThisDay(model.now(), model.calendar()), TextStyle::body,
                  onThisDayContent_);
        onThisDayPlaceholder_->setObjectName("rediscoverNothingOnThisDay");
        setTextColor(onThisDayPlaceholder_, ColorRole::secondaryText);
        rows->addWidget(onThisDayPlaceholder_);
    }
    for (const ExploreRediscovery::Memory& memory : rediscovery_->onThisDay) {
        auto* row = new QWidget(onThisDayContent_);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        // Copied for the same reason as in the spotlight: the row may stay while the board behind
        // it is replaced.
        const std::string meetingID = memory.meetingID;
        stack->addWidget(new ExploreMeetingLink(
            memory.title, memory.startedAt, memory.label,
            [this, meetingID] { store_.openExploreMeeting(meetingID, {}); }, row));
        QLabel* overview = nullptr;
        if (const std::optional<std::string> text = ExploreRediscoverRules::overviewLine(memory)) {
            overview = label(*text, TextStyle::caption, row);
            overview->setObjectName("rediscoverMemoryOverview");
            setTextColor(overview, ColorRole::secondaryText);
            // At most two lines.
            overview->setMaximumHeight(overview->fontMetrics().lineSpacing() * 2);
            overview->setContentsMargins(24, 0, 0, 0);
            stack->addWidget(overview);
        }
        // Null for a memory without an overview, so that entry n here belongs to memory n of the
        // board.
        onThisDayOverviews_.push_back(overview);
        rows->addWidget(row);
    }
}

void ExploreRediscoverView::presentUpcoming() {
    QLayout* rows = upcomingContent_->layout();
    clearLayout(rows);
    const std::vector<Card>& cards = rediscovery_->upcoming;
    // The whole group goes when nothing is upcoming, while its open or closed state is kept for
    // when cards return.
    upcoming_->setVisible(!cards.empty());
    upcomingToggle_->setText(
        QString::fromStdString(ExploreRediscoverRules::upcomingHeader(static_cast<std::int64_t>(cards.size()))));
    if (cards.empty()) {
        return;
    }
    ExploreModel& model = store_.explore();
    // The time and the calendar are read once for all rows, so that two cards due on the same day
    // cannot get different words if midnight passes during the loop.
    const Date now = model.now();
    const ZonedCalendar calendar = model.calendar();
    for (const Card& card : cards) {
        auto* row = new QWidget(upcomingContent_);
        row->setObjectName("rediscoverUpcomingRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        const std::string_view kind = title(card.kind);
        line->addWidget(new ExploreBadge(QString::fromUtf8(kind.data(), static_cast<int>(kind.size())),
                                         ExploreRediscoverRules::tint(card.kind, theme_), row),
                        0, Qt::AlignVCenter);
        auto* text = new ElidedLabel(QString::fromStdString(ExploreRediscoverRules::upcomingTitle(card)), row);
        text->setTextFormat(Qt::PlainText);
        text->setFont(textFont(text->font(), TextStyle::callout));
        // The title takes the width that the badge and the due date leave and is elided when it
        // does not fit; the due date, with wrapping off, stays on one line.
        line->addWidget(text, 1);
        QLabel* due = label(ExploreRediscoverRules::dueText(card.due, now, calendar), TextStyle::callout, row);
        due->setWordWrap(false);
        setTextColor(due, ColorRole::secondaryText);
        line->addWidget(due);
        rows->addWidget(row);
    }
}

} // namespace mirvak
