#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QDialog>

#include "Mirvak/catalog/TranscriptCorrectionResult.h"
#include "Mirvak/review/transcript/TranscriptCorrectionDraft.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirvak {

class CatalogService;
class ProblemLabel;

// The "Correct transcript" sheet: edits the text and the speaker of one
// passage of one revision and asks the catalog service for a new revision
// with the same timing in which only that passage differs. The stored
// revision is never changed. The text and the speaker go to the service
// exactly as typed (it trims and checks them); a refusal shows in the sheet,
// which keeps the typed values so the user can amend them. While a save
// runs, the fields and Cancel are off and the sheet cannot be closed.
//
// `correctionsAllowed` is asked whenever the sheet redraws (the presenter
// calls `refresh()` when its answer may have changed) and again when a
// save starts; while it answers false the sheet keeps the draft, says why
// and does not save. `saved` is told once, after a successful save; then
// the sheet closes itself (accepted). Cancel or Escape closes it rejected.
//
// Threading: GUI thread only; the save runs on the catalog service's
// executor and comes back through `continueOnGuiThread`.
class TranscriptCorrectionView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 600;
    static constexpr int editorMinimumHeight = 160;
    static constexpr const char* title = "Correct transcript";
    static constexpr const char* explanation =
        "Save a new revision with the same timing. The original transcript and earlier summaries remain available.";
    static constexpr const char* speakerNote = "Applies to this passage. Leave blank if the speaker is unknown.";
    static constexpr const char* unavailableNotice =
        "Corrections are unavailable while transcript history is incomplete or loading. Your draft is kept here.";

    using Saved = std::function<void(const TranscriptCorrectionResult&)>;
    using CorrectionsAllowed = std::function<bool()>;

    TranscriptCorrectionView(TranscriptCorrectionDraft draft, std::filesystem::path directory, CatalogService& service,
                             Saved saved, CorrectionsAllowed correctionsAllowed, QWidget* parent = nullptr);

    // Whether the text or the speaker, trimmed of white space and line
    // breaks, differs from the passage as stored (no speaker counts as the
    // empty name). The stored text is compared as it is, untrimmed.
    static bool hasChanges(const TranscriptUtterance& passage, const std::string& text, const std::string& speaker);
    // Save revision: corrections allowed, not saving, some text once
    // trimmed, and a change.
    static bool canSave(bool correctionsAllowed, bool saving, const TranscriptUtterance& passage,
                        const std::string& text, const std::string& speaker);
    // "<source name> · 0:12–0:15": the source as the meeting names it
    // (its id without a name) and the passage's times as the review writes
    // offsets.
    static std::string caption(const TranscriptCorrectionDraft& draft);

    const TranscriptCorrectionDraft& draft() const { return draft_; }
    bool isSaving() const { return saving_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool canSave() const;

    // Asks `correctionsAllowed` again and redraws.
    void refresh();
    // The save button's action; nothing unless allowed and not saving.
    void save();

    QLineEdit* speakerField() const { return speaker_; }
    QPlainTextEdit* textEditor() const { return text_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* unavailableLabel() const { return unavailable_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }

public slots:
    // Refused while a save runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startSave();
    std::string typedText() const;
    std::string typedSpeaker() const;

    TranscriptCorrectionDraft draft_;
    std::filesystem::path directory_;
    CatalogService& service_;
    Saved saved_;
    CorrectionsAllowed correctionsAllowed_;
    bool saving_ = false;
    std::optional<std::string> problem_;

    QLineEdit* speaker_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* unavailable_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace mirvak
