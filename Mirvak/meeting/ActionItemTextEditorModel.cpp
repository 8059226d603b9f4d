/*
 * Holds the draft of one item's text and moves it between idle, editing and saving. `begin` copies
 * the item in, `setText` follows the typing, and `save` hands a change to `apply`, whose answer
 * either ends editing or records a problem. State changes go through `assign`, so a listener on
 * `changed` may be called several times within one call.
 */
#include "Mirvak/meeting/ActionItemTextEditorModel.h"

#include "MirvakCore/platform/Text.h"

#include <QPointer>

namespace mirvak {

ActionItemTextEditorModel::ActionItemTextEditorModel(QObject* parent) : QObject(parent) {}

template <class T>
void ActionItemTextEditorModel::assign(T& field, T value) {
    // An equal value stops here, so a field that writes back the text it was just given cannot
    // start a loop of signals.
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit changed();
}

void ActionItemTextEditorModel::setText(const std::string& text) {
    assign(text_, text);
}

void ActionItemTextEditorModel::begin(const ActionItem& item) {
    if (isSaving_ || isEditing_) {
        return;
    }
    assign(itemID_, item.id);
    assign(savedText_, item.text);
    assign(text_, item.text);
    assign(problem_, std::optional<std::string>());
    // Set last, so that a listener told that editing began already finds the new id and text.
    assign(isEditing_, true);
}

void ActionItemTextEditorModel::cancel() {
    if (isSaving_) {
        return;
    }
    assign(text_, savedText_);
    assign(problem_, std::optional<std::string>());
    assign(isEditing_, false);
}

void ActionItemTextEditorModel::save(const ActionItemApply& apply, std::function<void(bool)> finished) {
    const auto answer = [&finished](bool accepted) {
        if (finished) {
            finished(accepted);
        }
    };
    if (!isEditing_ || isSaving_) {
        answer(false);
        return;
    }
    const std::string trimmedText = text::trimmed(text_);
    if (trimmedText.empty()) {
        assign(problem_, std::optional<std::string>(emptyProblem));
        answer(false);
        return;
    }
    if (trimmedText == savedText_) {
        assign(isEditing_, false);
        assign(problem_, std::optional<std::string>());
        answer(true);
        return;
    }
    // Set before the call, because `apply` may answer before it returns and the answer clears it.
    assign(isSaving_, true);
    // The row may go away while the list saves; the answer then has
    // nobody to tell.
    QPointer<ActionItemTextEditorModel> self(this);
    apply(ActionItemChange::editText(itemID_, trimmedText),
          [self, trimmedText, finished = std::move(finished)](bool saved) {
              if (!self) {
                  return;
              }
              if (saved) {
                  self->assign(self->savedText_, trimmedText);
                  self->assign(self->text_, trimmedText);
                  self->assign(self->isEditing_, false);
                  self->assign(self->problem_, std::optional<std::string>());
              } else {
                  self->assign(self->problem_, std::optional<std::string>(refusedProblem));
              }
              // Cleared before `finished` runs, so that the callback meets a model that is no
              // longer saving.
              self->assign(self->isSaving_, false);
              if (finished) {
                  finished(saved);
              }
          });
}

} // namespace mirvak
