#pragma once

#include "Mirvak/detection-views/ChatMessageRow.h"
#include "MirvakCore/detection/ChatMessage.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mirvak {

// The rows of the review's chat panel, one per message, 2 px apart, built
// lazily: a row's button is made only once the row comes within a screen's
// height of what its scroll area shows. A long chat thus opens at once,
// and scrolling through it builds what it passes. It follows the scrolling
// of every widget above it (a scroll area moves its content widget) and
// its own size.
//
// A row not built yet takes an estimated height (its characters at the
// font's average width, no text shaping); a built row its exact one, at
// which the rows below move. So the list's height is known at once and
// settles as the user scrolls, as a long list of wrapped text does.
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
    // What a row's estimate needs, whatever the width.
    struct Facts {
        int timeWidth = 0;
        int authorCharacters = 0;
        int textCharacters = 0;
        int lineBreaks = 0;
    };
    const ChatMessageRow::Fonts& fonts() const;
    int estimatedHeight(std::size_t index, int width) const;
    // The tops of the rows at `width`; the last entry is the list's height.
    const std::vector<int>& tops(int width) const;
    void forgetTops();
    // The part of the list its ancestors show, in its own coordinates.
    QRect shownArea() const;
    void buildShown();
    void scheduleBuild();
    void followAncestors();

    std::function<void(double)> play_;
    std::vector<ChatMessage> messages_;
    std::vector<ChatMessageRow*> rows_;
    mutable std::optional<ChatMessageRow::Fonts> fonts_;
    QColor tint_;
    std::vector<Facts> facts_;
    // The exact heights of the built rows at `exactWidth_`; -1 for the rest.
    std::vector<int> exact_;
    int exactWidth_ = -1;
    // Row tops for the last few widths a layout asked about.
    mutable std::vector<std::pair<int, std::vector<int>>> tops_;
    bool buildScheduled_ = false;
};

} // namespace mirvak
