#pragma once

#include <QObject>

#include "Mirvak/meeting/ActionItemApply.h"
#include "MirvakCore/artifacts/ActionItem.h"

#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// The inline editor of one item's text. A row owns one for its life and
// binds its field to `text`; the model never saves by itself but hands one
// edit-text change to the row's apply operation.
//
// States: idle; editing (`isEditing`); saving (`isEditing` and `isSaving`),
// during which begin, cancel and save are refused until the apply answers.
// `itemID` and `savedText` stay after editing ends, so that a later cancel
// restores the last text saved through this editor.
//
// Threading: GUI thread only; `changed()` is emitted only when a field
// actually changes.
class ActionItemTextEditorModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* emptyProblem = "Enter the action item text.";
    static constexpr const char* refusedProblem = "Changes could not be saved. Your draft has been kept; try again.";

    explicit ActionItemTextEditorModel(QObject* parent = nullptr);

    const std::string& text() const { return text_; }
    bool isEditing() const { return isEditing_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::string& itemID() const { return itemID_; }
    const std::string& savedText() const { return savedText_; }

    // The field's text as the user types it.
    void setText(const std::string& text);

    // Ignored while editing or saving.
    void begin(const ActionItem& item);
    // Ignored while saving; otherwise the draft is dropped.
    void cancel();
    // Trims the draft; an empty draft is refused with `emptyProblem`, an
    // unchanged one ends editing without sending anything (the typed
    // spaces stay in `text`). Otherwise sends one edit-text change and,
    // when `apply` answers, ends editing (saved) or keeps the exact draft
    // with `refusedProblem`. `finished` gets true when editing ended with
    // the text accepted; it is called at once when nothing is sent. A
    // refused call (not editing, or already saving) answers false.
    void save(const ActionItemApply& apply, std::function<void(bool)> finished = {});

signals:
    void changed();

private:
    template <class T>
    void assign(T& field, T value);

    std::string text_;
    bool isEditing_ = false;
    bool isSaving_ = false;
    std::optional<std::string> problem_;
    std::string itemID_;
    std::string savedText_;
};

} // namespace mirvak
