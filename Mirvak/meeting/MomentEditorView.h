#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QDialog>

#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/artifacts/MomentSuggestion.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// The sheet in which the user gives one marked moment (a saved note) a
// title and a note. It owns no storage: it hands the edited moment, with
// the id and offset it was opened with, to the opener's save and closes
// when that succeeds. A failed save keeps the sheet open with the typed
// text and shows the failure. While a save runs the sheet is disabled and
// cannot be closed. Text is passed on exactly as typed.
//
// Threading: GUI thread only; `save` may finish later, its `done` is called
// on the GUI thread (with the failure's text, none on success).
class MomentEditorView : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int64_t maximumTitleCharacters = 200;
    static constexpr std::int64_t maximumNoteCharacters = 10'000;
    static constexpr int sheetWidth = 480;
    static constexpr int noteHeight = 130;
    static constexpr const char* limitWarning = "Use up to 200 characters for the title and 10,000 for the note.";

    using Done = std::function<void(std::optional<std::string> failure)>;
    using Save = std::function<void(MomentMarker edited, Done done)>;

    MomentEditorView(MomentMarker marker, std::optional<MomentSuggestion> suggestion, Save save,
                     QWidget* parent = nullptr);

    // Either text over its limit, counted in user-perceived characters.
    static bool exceedsLimits(const std::string& title, const std::string& note);

    const MomentMarker& marker() const { return marker_; }
    bool isSaving() const { return saving_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool canSave() const;

    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* noteField() const { return note_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* useSuggestionButton() const { return useSuggestion_; }
    ProblemLabel* limitWarningLabel() const { return limitWarning_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }

    // Starts the save when it is allowed.
    void saveMoment();

public slots:
    // Refused while a save runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    MomentMarker marker_;
    std::optional<MomentSuggestion> suggestion_;
    Save saveOperation_;
    bool saving_ = false;
    std::optional<std::string> problem_;

    QLineEdit* title_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QPushButton* useSuggestion_ = nullptr;
    ProblemLabel* limitWarning_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace mirvak
