/*
 * Stacks a problem line, the message list and a note in one section and keeps all three in step
 * with the model. The constructor makes the widgets first, then connects the model's signal and
 * calls refresh() once, because refresh() writes to each of them. The tint takes a path of its
 * own: setTheme() recolours the list and leaves its messages alone.
 */
#include "Mirvak/detection-views/ChatMessagesView.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/detection-views/ChatMessageList.h"
#include "Mirvak/detection-views/ChatMessagesViewRules.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {
namespace {

// The length comes from the view itself, since a string_view need not end in a null character.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ChatMessagesView::ChatMessagesView(const Theme& theme, ChatReviewModel& model, std::function<void(double)> play,
                                   QWidget* parent)
    : QWidget(parent), theme_(theme), model_(model) {
    setObjectName("chatMessagesView");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    section_ = new ReviewSection(qt(ChatMessagesViewRules::title), std::string(ChatMessagesViewRules::symbol),
                                 ThemedColor::paletteEntry(1), this);
    layout->addWidget(section_);
    QVBoxLayout* column = section_->content();
    column->setSpacing(4);

    problem_ = new ProblemLabel(QString(), std::string(ChatMessagesViewRules::problemSymbol), section_);
    problem_->setObjectName("chatProblem");
    problem_->setTextFont(textFont(font(), TextStyle::subheadline));
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    column->addWidget(problem_);

    // `play` is moved into the list here, so nothing further down may use it.
    list_ = new ChatMessageList(std::move(play), section_);
    list_->setTint(Theme::toQColor(theme_.accent()));
    column->addWidget(list_);

    note_ = new QLabel(qt(ChatMessagesViewRules::backfilledNote), section_);
    note_->setObjectName("chatBackfilledNote");
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setFont(textFont(font(), TextStyle::caption));
    note_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note_);

    connect(&model_, &ChatReviewModel::changed, this, &ChatMessagesView::refresh);
    refresh();
    // Comes after the list is made, because setTheme() reaches into it.
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) { setTheme(shown); });
}

void ChatMessagesView::setTheme(const Theme& theme) {
    if (theme != theme_) {
        theme_ = theme;
        list_->setTint(Theme::toQColor(theme_.accent()));
    }
}

void ChatMessagesView::refresh() {
    const std::optional<std::string>& problem = model_.problem();
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    problem_->setVisible(problem.has_value());
    // setMessages() throws away the built rows, so it runs only on a real difference. A change to
    // the problem alone keeps the rows, and with them the keyboard focus.
    if (list_->messages() != model_.messages()) {
        list_->setMessages(model_.messages());
    }
    // A hidden widget takes neither height nor spacing in the column.
    list_->setVisible(!model_.messages().empty());
    note_->setVisible(ChatMessagesViewRules::showsBackfilledNote(model_.messages()));
}

} // namespace mirvak
