#pragma once

#include "Mirvak/detection/ChatReviewModel.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace mirvak {

class ChatMessageList;
class ProblemLabel;
class ReviewSection;

// The review screen's "Chat" section: the meeting's captured chat, one
// flat button per message (its time in the recording, author and text),
// in the model's order. A click plays the recording from two seconds
// before the message through `play`, the review screen's function; a
// row's context menu copies its text. Below a load's failure the section
// shows the problem; below a message that was already in the chat when
// reading began (marked "≤ ") it explains the mark. The header's symbol
// is drawn in the theme's palette colour 1.
//
// The review shows the section only while the model holds a message or a
// problem. It redraws from the model on `changed()`; the rows are built
// lazily (`ChatMessageList`).
//
// Threading: GUI thread only.
class ChatMessagesView : public QWidget {
    Q_OBJECT

public:
    ChatMessagesView(const Theme& theme, ChatReviewModel& model, std::function<void(double)> play,
                     QWidget* parent = nullptr);

    void setTheme(const Theme& theme);

    ChatReviewModel& model() const { return model_; }
    ChatMessageList* list() const { return list_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QLabel* backfilledNote() const { return note_; }
    ReviewSection* section() const { return section_; }

private:
    void refresh();

    Theme theme_;
    ChatReviewModel& model_;
    ReviewSection* section_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    ChatMessageList* list_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace mirvak
