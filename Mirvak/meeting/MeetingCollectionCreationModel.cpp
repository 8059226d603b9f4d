/*
 * Runs one creation attempt at a time: save() checks canSave(), hands the trimmed name to the
 * asynchronous create, and finish() takes the answer. A counter shared with cancel() ties each
 * answer to its attempt.
 */
#include "Mirvak/meeting/MeetingCollectionCreationModel.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QPointer>

namespace mirvak {

MeetingCollectionCreationModel::MeetingCollectionCreationModel(std::function<bool()> allowed, Create create,
                                                               QObject* parent)
    : QObject(parent), allowed_(std::move(allowed)), create_(std::move(create)) {}

std::string MeetingCollectionCreationModel::meetingTitle(std::string_view title) {
    std::string trimmed = text::trimmed(title);
    return trimmed.empty() ? "Untitled meeting" : trimmed;
}

void MeetingCollectionCreationModel::setName(std::string name) {
    if (name == name_) {
        return;
    }
    name_ = std::move(name);
    emit changed();
}

bool MeetingCollectionCreationModel::canSave() const {
    // Nothing resets didCreate_, so one success ends saving for this object.
    if (isSaving_ || didCreate_) {
        return false;
    }
    // Calling an empty std::function would throw, so a missing check counts as a refusal.
    if (!allowed_ || !allowed_()) {
        return false;
    }
    return !text::trimmed(name_).empty();
}

void MeetingCollectionCreationModel::save() {
    if (!canSave() || !create_) {
        return;
    }
    isSaving_ = true;
    problem_.reset();
    const std::uint64_t attempt = ++attempt_;
    const std::string trimmed = text::trimmed(name_);
    emit changed();
    // The answer may come after this object is destroyed; the QPointer is then null.
    QPointer<MeetingCollectionCreationModel> self(this);
    create_(trimmed, [self, attempt, trimmed](std::exception_ptr failure) {
        if (self) {
            self->finish(attempt, trimmed, failure);
        }
    });
}

void MeetingCollectionCreationModel::cancel() {
    if (!isSaving_) {
        return;
    }
    // The create call keeps running; only its answer is dropped. Cancelling attempt 1 makes the
    // counter 2, so finish(1) returns early.
    ++attempt_;
    isSaving_ = false;
    emit changed();
}

void MeetingCollectionCreationModel::finish(std::uint64_t attempt, const std::string& trimmed,
                                            std::exception_ptr failure) {
    if (attempt != attempt_) {
        return;
    }
    if (!failure) {
        // Replaces whatever was typed while the save ran.
        name_ = trimmed;
        didCreate_ = true;
    } else if (!isCancellation(failure)) {
        problem_ = failurePrefix + describe(failure);
    }
    isSaving_ = false;
    emit changed();
}

} // namespace mirvak
