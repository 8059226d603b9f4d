#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// The rename sheet's state: the title as the user edits it, whether a save
// runs, whether it is done, the last failure and the index warning of a
// save whose search indexing failed.
//
// `canSave` holds while nothing is saving or saved, the title is a valid
// meeting title, and its trimmed text differs from the opening title
// exactly (a change of letter case counts; spaces around do not). `save`
// hands the validated title to the save action, which answers once on the
// GUI thread with the index warning or a failure. A cancelled save
// (CancellationError, or `cancel()` before the answer) shows nothing.
//
// Threading: GUI thread only.
class MeetingRenameModel : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<std::string> warning, std::exception_ptr failure)>;
    using SaveTitle = std::function<void(const std::string& title, Done done)>;

    static constexpr const char* failurePrefix = "Could not rename meeting: ";

    MeetingRenameModel(std::string title, SaveTitle saveTitle, QObject* parent = nullptr);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& originalTitle() const { return originalTitle_; }
    bool isSaving() const { return isSaving_; }
    bool didSave() const { return didSave_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& indexWarning() const { return indexWarning_; }

    bool canSave() const;
    // The message row: the last failure, else the title's validation
    // message, else none.
    std::optional<std::string> message() const;
    // Why the title is not a valid meeting title; none when it is.
    std::optional<std::string> validationMessage() const;

    void save();
    // The running save no longer speaks for the sheet.
    void cancel();

signals:
    void changed();

private:
    void finish(std::uint64_t attempt, const std::string& validated, std::optional<std::string> warning,
                std::exception_ptr failure);

    std::string title_;
    std::string originalTitle_;
    SaveTitle saveTitle_;
    bool isSaving_ = false;
    bool didSave_ = false;
    std::optional<std::string> problem_;
    std::optional<std::string> indexWarning_;
    std::uint64_t attempt_ = 0;
};

} // namespace mirvak
