#pragma once

#include "Mirvak/detection-views/ChatMessageRow.h"
#include "MirvakCore/detection/ChatMessage.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace mirvak {

// The rows of the review's chat panel, one per message, 2 px apart, built
// lazily: the list knows every row's height (computed from the message,
// the fonts and the width, cached per width) but makes a row's button only
// once the row comes within a screen's height of what its scroll area
// shows. A long chat thus opens at once, and scrolling through it builds
// what it passes. It follows the scrolling of every widget above it
// (a scroll area moves its content widget) and its own size.
//
// Threading: GUI thread only.
class ChatMessageList : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 2;

    ChatMessageList(std::function<void(double)> play, QWidget* parent = nullptr);

    // Replaces the messages: every row goes, and the shown ones are made
    // again.
    void setMessages(std::vector<ChatMessage> messages);
    const std::vector<ChatMessage>& messages() const { return messages_; }
    void setTint(const QColor& tint);

    // The row of a message, while it is built.
    ChatMessageRow* row(std::size_t index) const;
    std::size_t builtRows() const;
    // Where a message's row lies in the list, built or not.
    QRect rowGeometry(std::size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The tops of the rows and the list's height at `width`.
    const std::vector<int>& tops(int width) const;
    // The part of the list its ancestors show, in its own coordinates.
    QRect shownArea() const;
    void buildShown();
    void scheduleBuild();
    void followAncestors();

    std::function<void(double)> play_;
    std::vector<ChatMessage> messages_;
    std::vector<ChatMessageRow*> rows_;
    std::optional<ChatMessageRow::Fonts> fonts_;
    QColor tint_;
    // Row tops for one width; the last entry is the list's height.
    mutable int laidOutWidth_ = -1;
    mutable std::vector<int> tops_;
    bool buildScheduled_ = false;
};

} // namespace mirvak
