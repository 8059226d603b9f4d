#include "Mirvak/recorder/RecordingNoteComposer.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <cmath>
#include <exception>
#include <utility>

namespace mirvak {

RecordingNoteComposer::RecordingNoteComposer(ArchiveEntry entry, std::shared_ptr<CatalogService> catalog,
                                             Callbacks callbacks)
    : entry_(std::move(entry)), catalog_(std::move(catalog)), callbacks_(std::move(callbacks)) {}

RecordingNoteComposer::~RecordingNoteComposer() = default;

bool RecordingNoteComposer::hasUnsavedChanges() const {
    if (marker_ != persisted_) {
        return true;
    }
    return marker_ && text_ != marker_->note;
}

bool RecordingNoteComposer::isEditable() const {
    const bool canEdit = callbacks_.canEdit && callbacks_.canEdit();
    return canEdit && (marker_ || (callbacks_.canBegin && callbacks_.canBegin()));
}

std::string RecordingNoteComposer::saveProblem(const std::string& description) {
    return "Note could not be saved: " + description + " Your draft is still here.";
}

void RecordingNoteComposer::setText(const std::string& text) {
    const std::string previous = std::exchange(text_, text);
    if (previous != text_) {
        emit changed();
    }
    if (resetting_) {
        return;
    }
    // While quitting or moving the meeting to the Trash typing has no
    // effect: the edit is taken back at once, without a message.
    if (!callbacks_.canEdit || !callbacks_.canEdit()) {
        rewriteText(previous);
        return;
    }
    textChanged();
}

void RecordingNoteComposer::rewriteText(const std::string& text) {
    resetting_ = true;
    if (text_ != text) {
        text_ = text;
        emit changed();
    }
    resetting_ = false;
}

double RecordingNoteComposer::offsetNow() const {
    const double now = callbacks_.clock ? callbacks_.clock() : 0.0;
    const double offset = now - entry_.meeting.hostStart;
    // NaN fails this comparison too, and a clock behind the manifest's start
    // (a copy taken before a restart) must not give a negative time.
    return offset >= 0 && std::isfinite(offset) ? offset : 0.0;
}

bool RecordingNoteComposer::overLimit() const {
    return text::characterCount(text_) > maximumCharacters;
}

void RecordingNoteComposer::textChanged() {
    if (!marker_) {
        if (text::trimmed(text_).empty()) {
            return;
        }
        // Text typed while this meeting is not capturing cannot be timed: it
        // is removed rather than kept as a note with a made-up time.
        if (!callbacks_.canBegin || !callbacks_.canBegin()) {
            rewriteText("");
            return;
        }
        marker_ = MomentMarker{Uuid::random().text(), offsetNow(), "", ""};
        emit changed();
    }
    if (overLimit()) {
        if (problem_ != limitProblem) {
            problem_ = limitProblem;
            emit changed();
        }
        return;
    }
    bool notify = false;
    if (marker_->note != text_) {
        marker_->note = text_;
        notify = true;
    }
    if (problem_) {
        problem_.reset();
        notify = true;
    }
    if (notify) {
        emit changed();
    }
    if (isSaving_ || !hasUnsavedChanges()) {
        return;
    }
    isSaving_ = true;
    if (callbacks_.pendingChanged) {
        callbacks_.pendingChanged(1);
    }
    emit changed();
    // The chain keeps the composer alive until it ends; a composer not owned
    // by a shared pointer (a test's) is kept by its owner instead.
    saveNext(weak_from_this().lock());
}

void RecordingNoteComposer::saveNext(std::shared_ptr<RecordingNoteComposer> self) {
    if (!marker_ || marker_ == persisted_ || overLimit()) {
        finishChain();
        return;
    }
    const MomentMarker sent = *marker_;
    const bool isNew = !persisted_;
    std::future<void> saved;
    try {
        saved = catalog_->saveNote(sent, entry_, isNew);
    } catch (...) {
        std::promise<void> failed;
        failed.set_exception(std::current_exception());
        saved = failed.get_future();
    }
    continueOnGuiThread(this, std::move(saved), [this, self, sent](std::future<void> result) {
        try {
            result.get();
        } catch (const std::exception& error) {
            problem_ = saveProblem(describe(error));
            finishChain();
            return;
        }
        // What was sent is what is stored, not the marker as it is now: an
        // edit made during the save is sent by the next step.
        persisted_ = sent;
        saveNext(self);
    });
}

void RecordingNoteComposer::finishChain() {
    isSaving_ = false;
    if (callbacks_.pendingChanged) {
        callbacks_.pendingChanged(-1);
    }
    emit changed();
    if (callbacks_.changed) {
        callbacks_.changed();
    }
    std::vector<std::function<void()>> waiters = std::move(settledWaiters_);
    settledWaiters_.clear();
    for (const std::function<void()>& settled : waiters) {
        settled();
    }
}

void RecordingNoteComposer::whenSettled(std::function<void()> settled) {
    if (!isSaving_) {
        settled();
        return;
    }
    settledWaiters_.push_back(std::move(settled));
}

void RecordingNoteComposer::startNewNote() {
    if (isSaving_ || hasUnsavedChanges() || problem_) {
        return;
    }
    resetting_ = true;
    text_.clear();
    marker_.reset();
    persisted_.reset();
    resetting_ = false;
    emit changed();
    if (callbacks_.changed) {
        callbacks_.changed();
    }
}

void RecordingNoteComposer::discardChanges() {
    if (isSaving_) {
        return;
    }
    resetting_ = true;
    marker_ = persisted_;
    text_ = persisted_ ? persisted_->note : std::string();
    problem_.reset();
    resetting_ = false;
    emit changed();
    if (callbacks_.changed) {
        callbacks_.changed();
    }
}

} // namespace mirvak
