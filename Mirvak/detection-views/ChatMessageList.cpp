#include "Mirvak/detection-views/ChatMessageList.h"

#include <QEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace mirvak {

ChatMessageList::ChatMessageList(std::function<void(double)> play, QWidget* parent)
    : QWidget(parent), play_(std::move(play)), tint_(palette().color(QPalette::Highlight)) {
    setObjectName("chatMessageList");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ChatMessageList::setMessages(std::vector<ChatMessage> messages) {
    for (ChatMessageRow* row : rows_) {
        delete row;
    }
    messages_ = std::move(messages);
    rows_.assign(messages_.size(), nullptr);
    laidOutWidth_ = -1;
    updateGeometry();
    buildShown();
}

void ChatMessageList::setTint(const QColor& tint) {
    tint_ = tint;
    for (ChatMessageRow* row : rows_) {
        if (row) {
            row->setTint(tint);
        }
    }
}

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

const std::vector<int>& ChatMessageList::tops(int width) const {
    if (width == laidOutWidth_) {
        return tops_;
    }
    if (!fonts_) {
        // The fonts follow the list's own font, set by the time it lays out.
        const_cast<ChatMessageList*>(this)->fonts_.emplace(font());
    }
    tops_.clear();
    tops_.reserve(messages_.size() + 1);
    int y = 0;
    for (const ChatMessage& message : messages_) {
        tops_.push_back(y);
        y += ChatMessageRow::heightFor(message, *fonts_, width) + rowSpacing;
    }
    // The last entry is the height: no spacing after the last row.
    tops_.push_back(messages_.empty() ? 0 : y - rowSpacing);
    laidOutWidth_ = width;
    return tops_;
}

int ChatMessageList::heightForWidth(int width) const {
    return tops(width).back();
}

QSize ChatMessageList::sizeHint() const {
    const int width = std::max(this->width(), 360);
    return {width, heightForWidth(width)};
}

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
    const QRect area = shownArea();
    if (area.isEmpty() || messages_.empty()) {
        return;
    }
    // A screen's height either side, so that scrolling finds its rows made.
    const int margin = std::max(area.height(), 400);
    const int from = area.top() - margin;
    const int to = area.bottom() + margin;
    const std::vector<int>& top = tops(width());
    const auto last = top.end() - 1;
    std::size_t index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
        0, std::upper_bound(top.begin(), last, from) - top.begin() - 1));
    for (; index < messages_.size() && top[index] <= to; ++index) {
        if (rows_[index]) {
            continue;
        }
        auto* row = new ChatMessageRow(messages_[index], *fonts_, tint_, play_, this);
        row->setGeometry(rowGeometry(index));
        row->show();
        rows_[index] = row;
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
    return QWidget::eventFilter(watched, event);
}

void ChatMessageList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            if (rows_[index]) {
                rows_[index]->setGeometry(rowGeometry(index));
            }
        }
    }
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
            scheduleBuild();
            return;
        }
    }
}

} // namespace mirvak
