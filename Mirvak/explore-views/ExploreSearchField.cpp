/*
 * Carries search text between a line edit and its page: the user's edits go out through the
 * callback, and the page's text comes in through the update call. setText() does not emit
 * textEdited, so text coming in is never sent back out as an edit.
 */
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/ui/SearchFieldClearButton.h"

namespace mirvak {

ExploreSearchField::ExploreSearchField(const std::string& prompt, Write write, QWidget* parent)
    : QLineEdit(parent), write_(std::move(write)) {
    setObjectName("exploreSearchField");
    const QString shown = QString::fromStdString(prompt);
    setPlaceholderText(shown);
    setAccessibleName(shown);
    enableNamedClearButton(*this);
    // Only the user's edits: a change the page makes is its own already.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (write_) {
            write_(text.toStdString());
        }
    });
}

void ExploreSearchField::update(const std::string& text, const std::string& prompt) {
    const QString bound = QString::fromStdString(text);
    if (this->text() != bound) {
        setText(bound);
    }
    setPlaceholderText(QString::fromStdString(prompt));
}

} // namespace mirvak
