#pragma once

#include "Mirvak/archive/ArchiveWorkspaceSheet.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/search/ArchiveWorkspace.h"

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// The sheet that edits one meeting's tags as comma-separated text. The
// field starts with the stored tags; "Add Existing Tag" appends a tag in
// use; "Save Tags" checks the text with the core's tag rules (a refusal
// shows under the menu and keeps the text) and sends one tags change
// through the model, closing the sheet only once the repository accepted
// it. A failed save leaves the sheet open with the model's problem and its
// reload, which keeps the text. GUI thread only.
class ArchiveTagEditor : public ArchiveWorkspaceSheet {
    Q_OBJECT

public:
    ArchiveTagEditor(ArchiveWorkspaceModel& workspace, ArchiveEntry entry, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return field_; }
    QPushButton* addExistingTag() const { return addExisting_; }
    ProblemLabel* validationLine() const { return validation_; }
    const std::optional<std::string>& validationProblem() const { return validationProblem_; }

    static constexpr const char* fieldName = "archive-meeting-tags";

    // The meeting's stored tags in their stored order, joined by ", ".
    static std::string initialText(const ArchiveWorkspace& document, const std::string& meetingID);
    // `text` with `tag` appended: after ", " when anything but spaces and
    // tabs is there already, else alone.
    static std::string appending(const std::string& text, const std::string& tag);
    // The tags the text stands for, by the core's rules; throws their
    // refusal.
    static std::vector<std::string> parse(const std::string& text);
    // The title shown under the heading: trimmed, or "Untitled meeting".
    static std::string shownTitle(const std::string& title);

protected:
    void refresh() override;
    void save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitField();
    void fillTagMenu();

    ArchiveEntry entry_;
    QPlainTextEdit* field_;
    QPushButton* addExisting_;
    ProblemLabel* validation_;
    std::optional<std::string> validationProblem_;
};

} // namespace mirvak
