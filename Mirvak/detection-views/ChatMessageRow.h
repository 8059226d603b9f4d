#pragma once

#include "MirvakCore/detection/ChatMessage.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <functional>

namespace mirvak {

// One message of the review's chat panel: a flat button that shows the
// message's time in the recording (in the tint, at least 52 px wide),
// then its author in semibold and its text below, wrapped, padded 5 px
// vertically and 8 px horizontally. The whole area takes clicks; a click
// calls `play` with the offset to play from. Its tooltip, accessible name
// and description say what a click does; its context menu copies the
// message's text, alone, to the clipboard.
//
// The row draws itself instead of holding labels, so that a long chat
// costs one widget per row shown, and its height is known for rows not
// built yet (`heightFor`).
class ChatMessageRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 5;
    static constexpr int horizontalPadding = 8;
    static constexpr int timeMinimumWidth = 52;
    static constexpr int columnSpacing = 10;
    static constexpr int lineSpacing = 2;

    // The fonts of the rows of one panel, from the panel's font.
    struct Fonts {
        explicit Fonts(const QFont& base);
        QFont text;
        QFont strong;
    };

    ChatMessageRow(const ChatMessage& message, const Fonts& fonts, const QColor& tint,
                   std::function<void(double)> play, QWidget* parent = nullptr);

    const ChatMessage& message() const { return message_; }
    void setTint(const QColor& tint);

    // The height of a row of `message` at `width`.
    static int heightFor(const ChatMessage& message, const Fonts& fonts, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(message_, fonts_, width); }
    QSize sizeHint() const override;

    // "Copy Message": the text alone, as plain text.
    void copyMessage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ChatMessage message_;
    Fonts fonts_;
    QColor tint_;
    bool hovered_ = false;
};

} // namespace mirvak
