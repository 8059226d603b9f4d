/*
 * Builds a quote's rows once, in the constructor, and afterwards changes just the star and share
 * icons, the outline and the geometry. The rows live in an inner widget with its own layout, which
 * the card stretches over itself on each resize and asks for its size hints and heights;
 * remembered answers are dropped when the font, style or palette changes. Clicks and gestures run
 * the callbacks in `Actions` and leave the card's state alone: whoever handles them reports the
 * new state back through `setStarred` and `setCopied`, which redraw what depends on it. The card
 * itself paints its background and outline beneath the rows.
 */
#include "Mirvak/explore-views/ExploreQuoteCard.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExplorePlayButton.h"
#include "Mirvak/explore-views/ExploreQuotesRules.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <optional>

namespace mirvak {

namespace {

// The separator: the text colour, faint (as the other Explore cards draw it).
constexpr double separatorOpacity = 0.16;
// Multiplied with the separator's opacity in `outlineColor`, 0.16 * 0.6 = 0.096, whereas the
// starred opacity below is applied to the yellow as it stands.
constexpr double plainOutlineOpacity = 0.6;
constexpr double starredOutlineOpacity = 0.7;
constexpr double markOpacity = 0.6;

// The line height of a text style, used as the side of a square symbol so that it is as tall as
// text in that style. `base` is the font the style is derived from.
int styleSide(const QFont& base, TextStyle style) {
    return QFontMetrics(textFont(base, style)).height();
}

// A board holds up to a few hundred cards that draw the same few symbols in
// the same colours: each tint is drawn from the icon theme once.
QPixmap cachedTint(const std::string& symbol, int side, qreal ratio, const QColor& color) {
    static QHash<QString, QPixmap> cache;
    // Everything that alters the pixels has to be in the key. The colour goes in with its alpha,
    // so the faded accent of the quote mark and the opaque accent would be two entries, and a
    // screen with another pixel ratio gets its own drawing.
    const QString key = QString::fromStdString(symbol) + '/' + QString::number(side) + '/' +
                        QString::number(ratio) + '/' + QString::number(color.rgba(), 16);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    QPixmap made = SymbolIcon::tinted(symbol, side, ratio, color);
    // A null pixmap is remembered too, so a symbol that could not be drawn is not tried again;
    // callers test `isNull()` and show a character instead.
    cache.insert(key, made);
    return made;
}

// A wrapped label whose text never changes: it remembers its height at the
// few widths it was asked (a board asks at its column width and the label's
// own hints at others), so that laying a card out again (a button of the
// card asking for room after a change of state, a new order of the board)
// lays out no text.
class MeasuredLabel : public QLabel {
public:
    MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

    // The remembered heights hold only while the text, its format and the word wrap stay as they
    // were at the first measurement: `changeEvent` notices fonts and styles, but a later `setText`
    // or `setWordWrap` would leave stale heights behind.
    int heightForWidth(int width) const override {
        const auto found = heights_.find(width);
        if (found != heights_.end()) {
            return found->second;
        }
        // Bounds the map during a live resize, which asks for a new width at nearly every step:
        // with eight widths held, a ninth empties the map and starts it again.
        if (heights_.size() >= 8) {
            heights_.clear();
        }
        const int height = QLabel::heightForWidth(width);
        heights_.emplace(width, height);
        return height;
    }
    QSize sizeHint() const override {
        if (!hint_) {
            hint_ = QLabel::sizeHint();
        }
        return *hint_;
    }
    QSize minimumSizeHint() const override {
        if (!minimumHint_) {
            minimumHint_ = QLabel::minimumSizeHint();
        }
        return *minimumHint_;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            // The remembered sizes must go before the base class handles the event, so that a
            // layout pass it sets off measures with the new font or style.
            heights_.clear();
            hint_.reset();
            minimumHint_.reset();
        }
        QLabel::changeEvent(event);
    }

private:
    // Mutable because the const size queries above fill them on first use.
    mutable std::map<int, int> heights_;
    mutable std::optional<QSize> hint_;
    mutable std::optional<QSize> minimumHint_;
};

} // namespace

// `id_` is read from the member `quote_`, as the parameter has been moved from by then; this
// relies on `quote_` being declared before `id_` in the class. The store is handed on to the play
// button and not kept by the card.
ExploreQuoteCard::ExploreQuoteCard(const Theme& theme, RecorderStore& store, ExploreQuote quote, Actions actions,
                                   QWidget* parent)
    : QFrame(parent), theme_(theme), quote_(std::move(quote)), id_(quote_.id()), actions_(std::move(actions)) {
    setObjectName("exploreQuoteCard");
    setAccessibleName(QString::fromStdString(ExploreQuotesRules::accessibleLabel(quote_)));
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The rows sit in a body of their own that the card places itself, so
    // that the board's passes ask the card (and its remembered height)
    // rather than lay the rows' text out again.
    body_ = new QWidget(this);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(rowSpacing);
    const QColor accent = Theme::toQColor(theme_.accent());

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(body_);
    const int markSide = styleSide(font(), TextStyle::title2);
    QColor faded = accent;
    faded.setAlphaF(static_cast<float>(markOpacity));
    const QPixmap markPixmap = cachedTint("quote.opening", markSide, devicePixelRatioF(), faded);
    if (markPixmap.isNull()) {
        mark->setText(QString::fromUtf8("\xE2\x80\x9C"));
        setTextStyle(mark, TextStyle::title2);
        setTextColor(mark, faded);
    } else {
        mark->setPixmap(markPixmap);
    }
    top->addWidget(mark, 0, Qt::AlignVCenter);
    top->addStretch(1);
    if (quote_.origin == ExploreQuote::Origin::moment) {
        top->addWidget(new ExploreBadge("Marked", accent, body_), 0, Qt::AlignVCenter);
    }
    star_ = new QToolButton(body_);
    star_->setObjectName("exploreQuoteStar");
    star_->setAutoRaise(true);
    star_->setFocusPolicy(Qt::TabFocus);
    // The callback is looked up at the click, and an empty one is skipped, since calling an empty
    // `std::function` throws. The star does not flip here; it waits for `setStarred`.
    connect(star_, &QToolButton::clicked, this, [this] {
        if (actions_.toggleStar) {
            actions_.toggleStar();
        }
    });
    top->addWidget(star_, 0, Qt::AlignVCenter);
    stack->addLayout(top);

    text_ = new MeasuredLabel(QString::fromStdString(quote_.moment.text), body_);
    text_->setObjectName("exploreQuoteText");
    // Without this, a QLabel guesses the format, and a quote containing something like "<b>" could
    // be shown as rich text instead of literally.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        // The generic family comes with a style hint, so that font matching still looks for a
        // serif face where no family of that name is found.
        QFont serif = textFont(font(), TextStyle::title3);
        serif.setFamilies({QStringLiteral("serif")});
        serif.setStyleHint(QFont::Serif);
        text_->setFont(serif);
    }
    stack->addWidget(text_);

    // A quote without a note gets no row at all, so `note_` stays null and `noteLabel()` returns
    // null.
    if (quote_.note) {
        note_ = new MeasuredLabel(QString::fromStdString(*quote_.note), body_);
        note_->setObjectName("exploreQuoteNote");
        note_->setTextFormat(Qt::PlainText);
        note_->setWordWrap(true);
        setTextStyle(note_, TextStyle::callout);
        setTextColor(note_, ColorRole::secondaryText);
        stack->addWidget(note_);
    }

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(8);
    auto* attribution = new QVBoxLayout;
    attribution->setContentsMargins(0, 0, 0, 0);
    attribution->setSpacing(1);
    auto* speaker = new QLabel(QString::fromStdString(quote_.moment.speaker.value_or(std::string())), body_);
    speaker->setTextFormat(Qt::PlainText);
    setTextStyle(speaker, TextStyle::callout, QFont::DemiBold);
    // Keeps one line of room even when the quote has no speaker and the label is empty, so the
    // caption sits at the same height on every card. It has to follow `setTextStyle`, whose font
    // it measures.
    speaker->setMinimumHeight(QFontMetrics(speaker->font()).height());
    attribution->addWidget(speaker);
    caption_ = new ElidedLabel(QString::fromStdString(ExploreQuotesRules::captionLine(quote_)), body_);
    caption_->setObjectName("exploreQuoteCaption");
    setTextStyle(caption_, TextStyle::caption);
    setTextColor(caption_, ColorRole::secondaryText);
    attribution->addWidget(caption_);
    bottom->addLayout(attribution, 1);
    play_ = new ExplorePlayButton(store, quote_.moment, false, body_);
    bottom->addWidget(play_, 0, Qt::AlignVCenter);

    share_ = new QToolButton(body_);
    share_->setObjectName("exploreQuoteShare");
    share_->setAutoRaise(true);
    share_->setToolTip("Share and more");
    share_->setAccessibleName("Share and more");
    share_->setPopupMode(QToolButton::InstantPopup);
    share_->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    // Parented to the button because `QToolButton::setMenu` does not take ownership of the menu.
    shareMenu_ = new QMenu(share_);
    // Takes a pointer to a member of `Actions` rather than the function itself, so one helper
    // serves all the entries and the callback is looked up in `actions_` when the entry is
    // triggered; an empty one does nothing.
    const auto item = [this](const char* symbol, const char* title, std::function<void()> ExploreQuoteCard::Actions::*what) {
        QAction* action = shareMenu_->addAction(SymbolIcon::icon(symbol), QString::fromUtf8(title));
        connect(action, &QAction::triggered, this, [this, what] {
            if (actions_.*what) {
                (actions_.*what)();
            }
        });
    };
    item("doc.on.doc", "Copy with Citation", &Actions::copyCitation);
    item("photo", "Copy as Image", &Actions::copyImage);
    item("arrow.up.forward.app", "Open in Meeting", &Actions::open);
    shareMenu_->addSeparator();
    item("eye.slash", "Hide", &Actions::hide);
    share_->setMenu(shareMenu_);
    bottom->addWidget(share_, 0, Qt::AlignVCenter);
    stack->addLayout(bottom);

    // The first drawing of both icons. It needs the two buttons to exist, and the setters cannot
    // do it, as they return early while the state is unchanged from its initial false.
    refreshStar();
    refreshShare();
}

void ExploreQuoteCard::setStarred(bool starred) {
    if (starred == starred_) {
        return;
    }
    starred_ = starred;
    refreshStar();
    // The outline's colour and width depend on the star and are painted by the card itself, so the
    // card needs a repaint besides the button's new icon.
    update();
}

void ExploreQuoteCard::setCopied(bool copied) {
    if (copied == copied_) {
        return;
    }
    copied_ = copied;
    refreshShare();
}

// Draws the star for the current state, its side following the body text's line height; where the
// symbol yields no pixmap, a filled or hollow star character takes its place. The tooltip and the
// accessible name change along with the look.
void ExploreQuoteCard::refreshStar() {
    const QColor color = starred_ ? yellow(theme_) : roleColor(theme_, ColorRole::secondaryText);
    const int side = styleSide(font(), TextStyle::body);
    const QPixmap pixmap = cachedTint(ExploreQuotesRules::starSymbol(starred_), side, devicePixelRatioF(), color);
    if (pixmap.isNull()) {
        star_->setIcon(QIcon());
        star_->setText(starred_ ? QString::fromUtf8("\xE2\x98\x85") : QString::fromUtf8("\xE2\x98\x86"));
    } else {
        star_->setIcon(QIcon(pixmap));
        star_->setIconSize(QSize(side, side));
    }
    const QString title = QString::fromStdString(ExploreQuotesRules::starTitle(starred_));
    star_->setToolTip(title);
    star_->setAccessibleName(title);
}

void ExploreQuoteCard::refreshShare() {
    const std::string symbol = copied_ ? "checkmark" : "ellipsis.circle";
    // Keeps the symbol's name readable on the button, which the icon alone would not tell.
    share_->setProperty("symbol", QString::fromStdString(symbol));
    const QIcon icon = SymbolIcon::icon(symbol);
    share_->setIcon(icon);
    if (icon.isNull()) {
        share_->setText(copied_ ? QString::fromUtf8("\xE2\x9C\x93") : QString::fromUtf8("\xE2\x80\xA6"));
    } else {
        // Removes a character left from a state whose symbol had no icon.
        share_->setText(QString());
    }
}

// `outlineColor` writes out the same pair of values to add its opacity, so another yellow has to
// be entered in both places.
QColor ExploreQuoteCard::yellow(const Theme& theme) {
    return Theme::toQColor(theme.color(0xFFCC00, 0xFFD60A));
}

QColor ExploreQuoteCard::outlineColor(const Theme& theme, bool starred) {
    if (starred) {
        return Theme::toQColor(theme.color(0xFFCC00, 0xFFD60A), starredOutlineOpacity);
    }
    return roleColor(theme, ColorRole::primaryText, separatorOpacity * plainOutlineOpacity);
}

double ExploreQuoteCard::outlineWidth(bool starred) {
    return starred ? 1.5 : 0.5;
}

// The body covers the card exactly, so the card's width is the body's, and the layout takes its
// margins off itself: at a width of 300 the quote wraps at 300 - 2 * 16 = 268. As in
// `MeasuredLabel`, at most eight widths are held.
int ExploreQuoteCard::heightForWidth(int width) const {
    // The text never changes, so a height holds until the fonts or the
    // style do; the board asks for it at every pass.
    const auto found = heights_.find(width);
    if (found != heights_.end()) {
        return found->second;
    }
    if (heights_.size() >= 8) {
        heights_.clear();
    }
    const int height = body_->layout()->totalHeightForWidth(width);
    heights_.emplace(width, height);
    return height;
}

QSize ExploreQuoteCard::sizeHint() const {
    // Measured once: the rows' sizes hold while the fonts and the style do,
    // and a new order of the board asks every card again.
    if (!hint_) {
        hint_ = body_->sizeHint();
    }
    return *hint_;
}

QSize ExploreQuoteCard::minimumSizeHint() const {
    return body_->minimumSizeHint();
}

void ExploreQuoteCard::resizeEvent(QResizeEvent* event) {
    // The body is in no layout of the card, so nothing else would give it a size.
    body_->setGeometry(rect());
    QFrame::resizeEvent(event);
}

void ExploreQuoteCard::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        // These are derived from the rows' sizes, so they must be dropped here as well as in the
        // labels, or the board would go on using the old heights.
        heights_.clear();
        hint_.reset();
        break;
    default:
        break;
    }
    QFrame::changeEvent(event);
}

// A pen is centred on its path, so the path is inset by half the border: at a width of 1.5 it lies
// 0.75 inside the edge and the stroke covers 0 to 1.5, unclipped. The fill comes first so that the
// outline lies over it.
void ExploreQuoteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = outlineWidth(starred_);
    // The outline lies just inside the edge.
    const QRectF shape = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(shape, corner, corner);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(outlineColor(theme_, starred_), border));
    painter.drawPath(path);
}

void ExploreQuoteCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

// A drag starts once the pointer has gone the platform's drag distance from the recorded press,
// counted as horizontal plus vertical travel: 6 across and 5 down make 11, enough for a distance
// of 10.
void ExploreQuoteCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Forgotten before the drag runs, since `exec` below returns only when the drag is over and
    // the button's release may never reach the card; a press left recorded could start a second
    // drag.
    pressedAt_.reset();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(quote_.citation()));
    // The drag takes ownership of the data, and Qt deletes the drag object itself when it is
    // finished.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

void ExploreQuoteCard::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QFrame::mouseReleaseEvent(event);
}

void ExploreQuoteCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && actions_.open) {
        actions_.open();
        // Returning here also keeps the second press from being recorded: the base implementation
        // passes a double click on to `mousePressEvent`, after which a small movement could start
        // a drag while the meeting opens.
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void ExploreQuoteCard::contextMenuEvent(QContextMenuEvent* event) {
    if (actions_.contextMenu) {
        // Passes on the screen position, so the receiver can show a menu there without mapping it
        // from the card's coordinates.
        actions_.contextMenu(event->globalPos());
    }
}

} // namespace mirvak
