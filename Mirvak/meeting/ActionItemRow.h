#pragma once

#include <QWidget>

#include "Mirvak/meeting/ActionItemApply.h"
#include "Mirvak/meeting/ActionItemEditorPopover.h"
#include "Mirvak/meeting/ActionItemRowContext.h"
#include "MirvakCore/artifacts/ActionItem.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ActionItemDetails;
class ActionItemTextEditorModel;
class ProblemLabel;

// One action item on screen, in a meeting's review and in the archive-wide
// list alike: the done box, the text (a click edits it inline), the details
// line, the notes, a jump to the item's moment and the More menu with its
// detail editors. Every edit leaves the row as one change handed to
// `apply`; the row never writes, and shows a new state only once its list
// hands it the saved item through `setInputs`.
//
// The inline editor and an open detail editor are the row's own state and
// survive `setInputs`, so a list that keeps its rows by item id keeps an
// edit in progress across reloads.
//
// Threading: GUI thread only; `apply` answers later on the GUI thread.
class ActionItemRow : public QWidget {
    Q_OBJECT

public:
    using Editor = ActionItemEditorPopover::Editor;

    struct Inputs {
        ActionItem item;
        // The list is busy: no edit starts (seek still works).
        bool disabled = false;
        // Absent: no jump is offered.
        std::function<void()> seek;
        ActionItemApply apply;
    };

    static constexpr const char* detailProblemText = "Changes could not be saved. Your draft has been kept; try again.";

    ActionItemRow(Inputs inputs, std::shared_ptr<const ActionItemRowContext> context, QWidget* parent = nullptr);
    ~ActionItemRow() override;

    const Inputs& inputs() const { return inputs_; }
    void setInputs(Inputs inputs);

    // The seek button's title, tooltip and accessible name; nothing
    // without an offset.
    static std::optional<std::string> seekTitle(const ActionItem& item);
    static std::string seekToolTip(const std::string& timestamp);
    static std::string seekAccessibleName(const std::string& timestamp);
    // The done box's accessible name: "Mark “<text>” as done", or "as not
    // done" for a done item, the text on one line and cut to 80 characters
    // with "…". Every row's box says which item it marks.
    static std::string doneAccessibleName(const ActionItem& item);
    // The More menu's changing titles.
    static std::string notesMenuTitle(const ActionItem& item);
    static std::string dueMenuTitle(const ActionItem& item);

    // The row's actions, as its controls call them.
    void beginTextEditing();
    void cancelTextEditing();
    void saveText();
    void setDone(bool done);
    void openEditor(Editor editor);
    void saveDetails(const ActionItemChange& change);

    ActionItemTextEditorModel& textEditor() const { return *textEditor_; }
    std::optional<Editor> editor() const { return editor_; }
    bool isSavingDetails() const { return isSavingDetails_; }
    const std::optional<std::string>& detailProblem() const { return detailProblem_; }

    // Pieces, for the lists, tests and the real-window checks.
    QCheckBox* doneBox() const { return done_; }
    QLabel* textLabel() const { return text_; }
    // The inline editor's pieces exist once the text was first edited.
    QPlainTextEdit* textField() const { return field_; }
    QPushButton* saveTextButton() const { return saveText_; }
    QPushButton* cancelTextButton() const { return cancelText_; }
    QProgressBar* savingIndicator() const { return saving_; }
    ProblemLabel* textProblemLabel() const { return textProblem_; }
    ActionItemDetails* details() const { return details_; }
    QLabel* notesLabel() const { return notes_; }
    QPushButton* seekButton() const { return seek_; }
    QToolButton* moreButton() const { return more_; }
    // The More menu as it would open now (made on first use after the
    // item changed).
    QMenu* moreMenu();
    ActionItemEditorPopover* popover() const { return popover_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcons();
    void buildEditor();
    void buildMenu();
    void refresh();
    void refreshItem();
    void send(const ActionItemChange& change);

    Inputs inputs_;
    std::shared_ptr<const ActionItemRowContext> context_;
    ActionItemTextEditorModel* textEditor_ = nullptr;
    std::optional<Editor> editor_;
    bool isSavingDetails_ = false;
    std::optional<std::string> detailProblem_;

    QCheckBox* done_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* editorBox_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QPushButton* saveText_ = nullptr;
    QPushButton* cancelText_ = nullptr;
    QProgressBar* saving_ = nullptr;
    ProblemLabel* textProblem_ = nullptr;
    ActionItemDetails* details_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* seek_ = nullptr;
    QToolButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
    bool menuStale_ = true;
    QPointer<ActionItemEditorPopover> popover_;
};

} // namespace mirvak
