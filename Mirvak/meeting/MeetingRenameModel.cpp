/*
 * Holds a title being edited and saves it through a callback that may answer later. save() numbers
 * each attempt and finish() accepts an answer only while its number is current, so cancel() needs
 * just to count on.
 */
#include "Mirvak/meeting/MeetingRenameModel.h"

#include "MirvakCore/archive/library/MeetingTitle.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QPointer>

namespace mirvak {

namespace {

// The validation failure's text, none for a valid title.
std::optional<std::string> validationFailure(const std::string& title) {
    try {
        MeetingTitle::validated(title);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

} // namespace

MeetingRenameModel::MeetingRenameModel(std::string title, SaveTitle saveTitle, QObject* parent)
    : QObject(parent), title_(title), originalTitle_(std::move(title)), saveTitle_(std::move(saveTitle)) {}

void MeetingRenameModel::setTitle(std::string title) {
    if (title == title_) {
        return;
    }
    title_ = std::move(title);
    emit changed();
}

// The comparison ignores outer blanks: with the original "Standup", typing "Standup " leaves
// nothing to save.
bool MeetingRenameModel::canSave() const {
    if (isSaving_ || didSave_ || validationFailure(title_)) {
        return false;
    }
    return text::trimmed(title_) != originalTitle_;
}

// A failed save's text goes before the validation text and stays through further typing until the
// next save starts.
std::optional<std::string> MeetingRenameModel::message() const {
    if (problem_) {
        return problem_;
    }
    return validationFailure(title_);
}

void MeetingRenameModel::save() {
    if (!canSave() || !saveTitle_) {
        return;
    }
    // Set before the callback runs, so that a second save() meanwhile is refused by canSave().
    isSaving_ = true;
    problem_.reset();
    const std::uint64_t attempt = ++attempt_;
    std::string validated;
    try {
        validated = MeetingTitle::validated(title_);
    } catch (...) {
        finish(attempt, {}, std::nullopt, std::current_exception());
        return;
    }
    emit changed();
    // The answer may come after the model is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<MeetingRenameModel> self(this);
    saveTitle_(validated, [self, attempt, validated](std::optional<std::string> warning, std::exception_ptr failure) {
        if (self) {
            self->finish(attempt, validated, std::move(warning), failure);
        }
    });
}

void MeetingRenameModel::cancel() {
    if (!isSaving_) {
        return;
    }
    // The callback's work is not stopped. If attempt 1 is running, the counter becomes 2 and its
    // answer no longer matches.
    ++attempt_;
    isSaving_ = false;
    emit changed();
}

void MeetingRenameModel::finish(std::uint64_t attempt, const std::string& validated,
                                std::optional<std::string> warning, std::exception_ptr failure) {
    if (attempt != attempt_) {
        return; // cancelled, or replaced by a later attempt
    }
    if (!failure) {
        indexWarning_ = std::move(warning);
        // Takes over the validated form, so the model shows the title that was handed to the
        // callback.
        title_ = validated;
        didSave_ = true;
    } else if (!isCancellation(failure)) {
        // A cancellation skips this and leaves no message, so the title can be saved again.
        problem_ = failurePrefix + describe(failure);
    }
    isSaving_ = false;
    emit changed();
}

} // namespace mirvak
