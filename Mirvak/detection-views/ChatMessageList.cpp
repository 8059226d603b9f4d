/*
 * Shows a long chat while creating row widgets only near the visible part. setMessages reduces
 * each message to a few counts, from which a height is estimated for any width; tops turns the
 * heights into cached row positions. buildShown creates the rows in range, replaces their
 * estimates with measured heights and places them. Showing, ancestor movement and painting a gap
 * lead there through one queued call, a resize directly. messages_, rows_, exact_ and facts_ run
 * in parallel by index, and measured heights count only for exactWidth_.
 */
#include "Mirvak/detection-views/ChatMessageList.h"

#include "Mirvak/detection-views/ChatMessagesViewRules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <map>
#include <utility>

namespace mirvak {
namespace {

// How many widths' row tops are kept: a layout asks about a few.
constexpr std::size_t keptWidths = 4;

// Division rounded up, with at least one line for empty text: 81 characters at 40 per line give
// 120 / 40 = 3. perLine must be positive, which the callers ensure.
int linesOf(int characters, int perLine) {
    return std::max(1, (characters + perLine - 1) / perLine);
}

} // namespace

ChatMessageList::ChatMessageList(std::function<void(double)> play, QWidget* parent)
    : QWidget(parent), play_(std::move(play)), tint_(palette().color(QPalette::Highlight)) {
    setObjectName("chatMessageList");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The reference lasts until a font change resets fonts_, after which the next call makes a new
// set.
const ChatMessageRow::Fonts& ChatMessageList::fonts() const {
    // The fonts follow the list's own font, set by the time it lays out.
    if (!fonts_) {
        fonts_.emplace(font());
    }
    return *fonts_;
}

void ChatMessageList::setMessages(std::vector<ChatMessage> messages) {
    for (ChatMessageRow* row : rows_) {
        delete row;
    }
    messages_ = std::move(messages);
    rows_.assign(messages_.size(), nullptr);
    // -1 marks a row that has not been measured, so tops falls back to its estimate.
    exact_.assign(messages_.size(), -1);
    facts_.clear();
    facts_.reserve(messages_.size());
    // Digits share one width in the desktop's sans fonts, so a time's width
    // depends on its pattern alone ("0:00", "≤ 0:00:00"): a handful of
    // measurements for the whole chat.
    const QFontMetrics strong(fonts().strong);
    std::map<QString, int> timeWidths;
    for (const ChatMessage& message : messages_) {
        QString pattern = QString::fromStdString(ChatMessagesViewRules::timeText(message));
        for (QChar& character : pattern) {
            if (character.isDigit()) {
                character = QLatin1Char('0');
            }
        }
        auto known = timeWidths.find(pattern);
        if (known == timeWidths.end()) {
            known = timeWidths
                        .emplace(pattern, std::max(ChatMessageRow::timeMinimumWidth, strong.horizontalAdvance(pattern)))
                        .first;
        }
        Facts facts;
        facts.timeWidth = known->second;
        facts.authorCharacters =
            static_cast<int>(QString::fromStdString(ChatMessagesViewRules::author(message)).size());
        const QString text = QString::fromStdString(message.text);
        facts.textCharacters = static_cast<int>(text.size());
        facts.lineBreaks = static_cast<int>(text.count(QChar::LineFeed));
        facts_.push_back(facts);
    }
    // The cached tops belong to the previous messages and may have another length, so they have to
    // go before buildShown reads them.
    forgetTops();
    buildShown();
}

// Rows not built yet need nothing here: they receive tint_ when they are created.
void ChatMessageList::setTint(const QColor& tint) {
    tint_ = tint;
    for (ChatMessageRow* row : rows_) {
        if (row) {
            row->setTint(tint);
        }
    }
}

// Null means either an index past the end or a row that has not been built.
ChatMessageRow* ChatMessageList::row(std::size_t index) const {
    return index < rows_.size() ? rows_[index] : nullptr;
}

std::size_t ChatMessageList::builtRows() const {
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](auto* row) { return row; }));
}

QRect ChatMessageList::rowGeometry(std::size_t index) const {
    if (index >= messages_.size()) {
        return {};
    }
    const std::vector<int>& top = tops(width());
    return {0, top[index], width(), top[index + 1] - top[index] - rowSpacing};
}

int ChatMessageList::estimatedHeight(std::size_t index, int width) const {
    const Facts& facts = facts_[index];
    const QFontMetrics text(fonts().text);
    const QFontMetrics strong(fonts().strong);
    // Held at 1 or more, as are the character widths, so that a very narrow list cannot cause a
    // division by zero or a negative line count.
    const int column = std::max(1, width - 2 * ChatMessageRow::horizontalPadding - facts.timeWidth -
                                       ChatMessageRow::columnSpacing);
    const int textPerLine = std::max(1, column / std::max(1, text.averageCharWidth()));
    const int strongPerLine = std::max(1, column / std::max(1, strong.averageCharWidth()));
    const int authorHeight = linesOf(facts.authorCharacters, strongPerLine) * strong.height();
    // Each line break adds a whole line to the wrapped count: 90 characters with 2 breaks at 40
    // per line count as 3 + 2 = 5 lines.
    const int textHeight = (linesOf(facts.textCharacters, textPerLine) + facts.lineBreaks) * text.height();
    return 2 * ChatMessageRow::verticalPadding +
           std::max(strong.height(), authorHeight + ChatMessageRow::lineSpacing + textHeight);
}

// Gives one top per message plus a final entry, the total height, so even an empty chat has one
// entry, 0. Use the reference only until the next call for another width or forgetTops, since both
// change the cache.
const std::vector<int>& ChatMessageList::tops(int width) const {
    for (const auto& [laidOut, top] : tops_) {
        if (laidOut == width) {
            return top;
        }
    }
    if (tops_.size() >= keptWidths) {
        tops_.erase(tops_.begin());
    }
    std::vector<int> top;
    top.reserve(messages_.size() + 1);
    int y = 0;
    // Only at this width may measured heights be mixed in; at others every row is estimated, even
    // one already built.
    const bool exactWidth = width == exactWidth_;
    for (std::size_t index = 0; index < messages_.size(); ++index) {
        top.push_back(y);
        const int height = exactWidth && exact_[index] >= 0 ? exact_[index] : estimatedHeight(index, width);
        y += height + rowSpacing;
    }
    // No spacing after the last row.
    top.push_back(messages_.empty() ? 0 : y - rowSpacing);
    tops_.emplace_back(width, std::move(top));
    return tops_.back().second;
}

// To be called whenever a height changes: it drops the positions for all widths and makes the
// layout ask for the height again.
void ChatMessageList::forgetTops() {
    tops_.clear();
    updateGeometry();
}

int ChatMessageList::heightForWidth(int width) const {
    return tops(width).back();
}

QSize ChatMessageList::sizeHint() const {
    const int width = exactWidth_ > 0 ? exactWidth_ : 360;
    return {width, heightForWidth(width)};
}

// The part of the list, in its own coordinates, that no ancestor up to the window cuts off.
// Scrolled down by 1200 in a viewport 600 high, it covers y from 1200 to 1799.
QRect ChatMessageList::shownArea() const {
    if (!isVisible()) {
        return {};
    }
    QRect area = rect();
    for (const QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        area &= QRect(mapFrom(ancestor, QPoint(0, 0)), ancestor->size());
        if (ancestor->isWindow()) {
            break;
        }
    }
    return area;
}

void ChatMessageList::buildShown() {
    const int width = this->width();
    if (width != exactWidth_) {
        // Another width: the built rows are measured again, the rest
        // estimated.
        exactWidth_ = width;
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            exact_[index] = rows_[index] ? ChatMessageRow::heightFor(messages_[index], fonts(), width) : -1;
        }
        forgetTops();
    }
    const QRect area = shownArea();
    if (area.isEmpty() || messages_.empty()) {
        return;
    }
    // A screen's height either side, so that scrolling finds its rows made.
    // Rows measured taller or shorter than estimated move the ones below,
    // which may bring others into range: a few rounds settle it.
    const int margin = std::max(area.height(), 400);
    bool moved = true;
    for (int round = 0; round < 4 && moved; ++round) {
        moved = false;
        const std::vector<int>& top = tops(width);
        const auto last = top.end() - 1;
        // Finds the row holding the upper limit: with tops 0, 50 and 120, a limit of 60 finds 120,
        // and one step back is row 1. A limit above the first row gives -1, raised to 0. The final
        // entry is left out of the search.
        std::size_t index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
            0, std::upper_bound(top.begin(), last, area.top() - margin) - top.begin() - 1));
        for (; index < messages_.size() && top[index] <= area.bottom() + margin; ++index) {
            if (rows_[index]) {
                continue;
            }
            rows_[index] = new ChatMessageRow(messages_[index], fonts(), tint_, play_, this);
            exact_[index] = rows_[index]->heightForWidth(width);
            moved = moved || exact_[index] != top[index + 1] - top[index] - rowSpacing;
        }
        if (moved) {
            // Done after the loop because top refers to an entry of the cache being cleared.
            forgetTops();
        }
    }
    // Rows built earlier are placed again too, since new measurements may have moved them. A child
    // created after its parent was shown stays hidden until show is called.
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (ChatMessageRow* row = rows_[index]) {
            row->setGeometry(rowGeometry(index));
            row->show();
        }
    }
}

void ChatMessageList::scheduleBuild() {
    if (buildScheduled_) {
        return;
    }
    buildScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before building, so that a request made during the build queues another one.
            buildScheduled_ = false;
            buildShown();
        },
        Qt::QueuedConnection);
}

void ChatMessageList::followAncestors() {
    // Installing twice only moves the filter to the front of the list.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        if (ancestor->isWindow()) {
            break;
        }
    }
}

bool ChatMessageList::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        followAncestors();
        scheduleBuild();
        break;
    case QEvent::FontChange:
        // Other fonts, other heights: the rows are made again.
        fonts_.reset();
        setMessages(std::move(messages_));
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ChatMessageList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        scheduleBuild();
    }
    // The events are only observed; the ancestors still handle them.
    return QWidget::eventFilter(watched, event);
}

void ChatMessageList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    buildShown();
}

void ChatMessageList::paintEvent(QPaintEvent* event) {
    // The rows draw themselves; a part shown before its rows were made
    // asks for them.
    const std::vector<int>& top = tops(width());
    const QRect exposed = event->rect();
    const auto first = std::upper_bound(top.begin(), top.end() - 1, exposed.top()) - top.begin() - 1;
    for (auto index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, first)); index < messages_.size();
         ++index) {
        if (top[index] > exposed.bottom()) {
            break;
        }
        if (!rows_[index] && top[index + 1] >= exposed.top()) {
            // Queued, so that no child widgets are created in the middle of painting. One request
            // covers every missing row, hence the return.
            scheduleBuild();
            return;
        }
    }
}

} // namespace mirvak
