#include "Mirvak/detection-views/ChatMessageRow.h"

#include "Mirvak/detection-views/ChatMessagesViewRules.h"
#include "Mirvak/ui/TextStyle.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mirvak {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

int timeWidth(const QString& time, const QFontMetrics& strong) {
    return std::max(ChatMessageRow::timeMinimumWidth, strong.horizontalAdvance(time));
}

// The lines of `text` at `width`: at word boundaries, inside a word only
// where one word alone is wider than the column. Laid out at the origin.
void layOut(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// The height of a wrapped text: one line when it fits as it stands (most
// chat messages), else its laid-out lines.
int textHeight(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (!text.contains(QChar::LineFeed) && metrics.horizontalAdvance(text) <= width) {
        return metrics.height();
    }
    QString shown = text;
    shown.replace(QChar::LineFeed, QChar::LineSeparator);
    QTextLayout layout(shown, font);
    layOut(layout, width);
    return static_cast<int>(std::ceil(layout.boundingRect().height()));
}

} // namespace

ChatMessageRow::Fonts::Fonts(const QFont& base)
    // Callout text, and the same in semibold for the time and the author.
    // The digits of the desktop's sans fonts have one width, so times line
    // up without a feature setting.
    : text(textFont(base, TextStyle::subheadline)), strong(textFont(base, TextStyle::subheadline, QFont::DemiBold)) {}

ChatMessageRow::ChatMessageRow(const ChatMessage& message, const Fonts& fonts, const QColor& tint,
                               std::function<void(double)> play, QWidget* parent)
    : QAbstractButton(parent), message_(message), fonts_(fonts), tint_(tint) {
    setObjectName("chatMessageRow");
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(qt(ChatMessagesViewRules::helpText(message_)));
    setAccessibleName(qt(ChatMessagesViewRules::accessibleName(message_)));
    setAccessibleDescription(qt(std::string(ChatMessagesViewRules::playHint)));
    connect(this, &QAbstractButton::clicked, this, [this, play = std::move(play)] {
        if (play) {
            play(ChatMessagesViewRules::playOffset(message_.offset));
        }
    });
}

void ChatMessageRow::setTint(const QColor& tint) {
    if (tint != tint_) {
        tint_ = tint;
        update();
    }
}

int ChatMessageRow::heightFor(const ChatMessage& message, const Fonts& fonts, int width) {
    const QFontMetrics strong(fonts.strong);
    const int time = timeWidth(qt(ChatMessagesViewRules::timeText(message)), strong);
    const int column = width - 2 * horizontalPadding - time - columnSpacing;
    const int author = textHeight(qt(ChatMessagesViewRules::author(message)), fonts.strong, column);
    const int text = textHeight(qt(message.text), fonts.text, column);
    return 2 * verticalPadding + std::max(strong.height(), author + lineSpacing + text);
}

QSize ChatMessageRow::sizeHint() const {
    const int width = 360;
    return {width, heightForWidth(width)};
}

void ChatMessageRow::copyMessage() const {
    QGuiApplication::clipboard()->setText(qt(message_.text));
}

void ChatMessageRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat: no face at rest, a faint one under the pointer or while
    // pressed, a focus ring once the keyboard moved the focus (the window
    // hands its first row the focus when it opens).
    const bool focusShown = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (hovered_ || isDown() || focusShown) {
        QColor face = palette().color(QPalette::WindowText);
        face.setAlphaF(isDown() ? 0.12 : 0.06);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(path, face);
        if (focusShown) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawPath(path);
        }
    }

    const QFontMetrics strong(fonts_.strong);
    const QString time = qt(ChatMessagesViewRules::timeText(message_));
    const int timeColumn = timeWidth(time, strong);
    const int left = horizontalPadding;
    const int top = verticalPadding;
    const int columnLeft = left + timeColumn + columnSpacing;
    const int column = width() - horizontalPadding - columnLeft;

    // Time and author share the font, so at one top they share the first
    // baseline.
    painter.setFont(fonts_.strong);
    painter.setPen(tint_);
    painter.drawText(QPoint(left, top + strong.ascent()), time);

    const auto drawWrapped = [&](const QString& text, const QFont& font, const QColor& color, int y) {
        QString shown = text;
        shown.replace(QChar::LineFeed, QChar::LineSeparator);
        QTextLayout layout(shown, font);
        layOut(layout, column);
        painter.setPen(color);
        layout.draw(&painter, QPointF(columnLeft, y));
    };
    const QColor text = palette().color(QPalette::WindowText);
    const QString author = qt(ChatMessagesViewRules::author(message_));
    drawWrapped(author, fonts_.strong, text, top);
    drawWrapped(qt(message_.text), fonts_.text, text, top + textHeight(author, fonts_.strong, column) + lineSpacing);
}

void ChatMessageRow::contextMenuEvent(QContextMenuEvent* event) {
    // Not modal: the menu closes itself and goes once it is done.
    auto* menu = new QMenu(this);
    menu->setObjectName("chatMessageMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(qt(std::string(ChatMessagesViewRules::copyMessage)), this, &ChatMessageRow::copyMessage);
    menu->popup(event->globalPos());
}

void ChatMessageRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChatMessageRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace mirvak
