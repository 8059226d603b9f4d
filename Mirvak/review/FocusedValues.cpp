/*
 * Holds what a window's views publish for its menu commands, each slot beside an owner pointer
 * that is only compared, never dereferenced. Publishing replaces value and owner whoever held the
 * slot before, while withdraw clears just the slots whose owner matches. So when a new view
 * publishes before the old one withdraws, the late withdrawal leaves the new value in place.
 * Listeners get one changed signal without arguments and read the values again.
 */
#include "Mirvak/review/FocusedValues.h"

#include <QWidget>

namespace mirvak {

FocusedValues* FocusedValues::of(const QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    const QWidget* window = widget->window();
    // Searches direct children only, so a registry must be parented to the window itself to be
    // found; one nested deeper gives nullptr.
    return window ? window->findChild<FocusedValues*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusedValues::publishReviewMeeting(const void* owner, std::optional<ReviewMeetingCommand> command) {
    reviewMeetingOwner_ = command ? owner : nullptr;
    reviewMeeting_ = std::move(command);
    emit changed();
}

void FocusedValues::publishReviewNote(const void* owner, std::function<void()> action) {
    // The owner is chosen before the move, because a moved-from std::function is in an unspecified
    // state and could no longer be tested.
    reviewNoteOwner_ = action ? owner : nullptr;
    reviewNote_ = std::move(action);
    emit changed();
}

void FocusedValues::publishReviewTranscript(const void* owner, std::optional<ReviewTranscriptCommand> command) {
    reviewTranscriptOwner_ = command ? owner : nullptr;
    reviewTranscript_ = std::move(command);
    emit changed();
}

void FocusedValues::publishReviewDeepLink(const void* owner, std::optional<ReviewDeepLinkAction> action) {
    reviewDeepLinkOwner_ = action ? owner : nullptr;
    reviewDeepLink_ = std::move(action);
    emit changed();
}

void FocusedValues::publishReviewPlayback(const void* owner, std::optional<ReviewPlaybackCommand> playback,
                                          std::optional<ReviewPlaybackSpeedCommand> speed) {
    // Playback and speed share one owner: either of them is enough to hold the slot, and a
    // withdrawal clears both.
    reviewPlaybackOwner_ = playback || speed ? owner : nullptr;
    reviewPlayback_ = std::move(playback);
    reviewPlaybackSpeed_ = std::move(speed);
    emit changed();
}

void FocusedValues::publishTranscriptFind(const void* owner, TranscriptFindModel* find) {
    // Drops the previous model's connection first. Otherwise a replaced model would still raise
    // changed here, and publishing the same model twice would connect it twice.
    if (transcriptFind_) {
        disconnect(transcriptFind_, nullptr, this, nullptr);
    }
    transcriptFindOwner_ = find ? owner : nullptr;
    transcriptFind_ = find;
    if (find) {
        // The commands follow its search (Next and Previous need matches).
        connect(find, &TranscriptFindModel::changed, this, &FocusedValues::changed);
    }
    emit changed();
}

namespace {

// A value and its owner: publishing sets both (a withdrawal by publishing
// nothing clears the owner too).
template <typename Value>
void publishOwned(std::optional<Value>& slot, const void*& slotOwner, const void* owner, std::optional<Value> value) {
    slotOwner = value ? owner : nullptr;
    slot = std::move(value);
}

template <typename Value>
bool withdrawOwned(std::optional<Value>& slot, const void*& slotOwner, const void* owner) {
    // A free slot has a null owner, so without the first test a null caller would match it and
    // report a clearing that never happened.
    if (!owner || slotOwner != owner) {
        return false;
    }
    slot.reset();
    slotOwner = nullptr;
    return true;
}

} // namespace

void FocusedValues::publishArchiveSearchFocus(const void* owner, std::optional<ArchiveSearchFocus> focus) {
    publishOwned(archiveSearchFocus_, archiveSearchFocusOwner_, owner, std::move(focus));
    emit changed();
}

void FocusedValues::publishArchiveOrganizationEditorPresented(const void* owner, std::optional<bool> presented) {
    // The owner is compared as well as the value. If A published true and B now publishes true,
    // the slot must pass to B, or A's withdrawal would clear it.
    if (presented == organizationEditorPresented_ && organizationEditorOwner_ == (presented ? owner : nullptr)) {
        return;
    }
    publishOwned(organizationEditorPresented_, organizationEditorOwner_, owner, presented);
    emit changed();
}

void FocusedValues::publishArchiveViewMode(const void* owner, std::optional<ArchiveViewModeBinding> mode) {
    publishOwned(archiveViewMode_, archiveViewModeOwner_, owner, std::move(mode));
    emit changed();
}

// Gathers the result of every slot and emits at most once, and not at all when the owner holds
// nothing.
void FocusedValues::withdraw(const void* owner) {
    bool cleared = false;
    if (owner && transcriptFindOwner_ == owner) {
        // The QPointer is null once the model is destroyed; the owner is still cleared then.
        if (transcriptFind_) {
            disconnect(transcriptFind_, nullptr, this, nullptr);
        }
        transcriptFind_ = nullptr;
        transcriptFindOwner_ = nullptr;
        cleared = true;
    }
    if (owner && reviewTranscriptOwner_ == owner) {
        reviewTranscript_.reset();
        reviewTranscriptOwner_ = nullptr;
        cleared = true;
    }
    if (owner && reviewPlaybackOwner_ == owner) {
        reviewPlayback_.reset();
        reviewPlaybackSpeed_.reset();
        reviewPlaybackOwner_ = nullptr;
        cleared = true;
    }
    if (owner && reviewMeetingOwner_ == owner) {
        reviewMeeting_.reset();
        reviewMeetingOwner_ = nullptr;
        cleared = true;
    }
    if (owner && reviewNoteOwner_ == owner) {
        reviewNote_ = {};
        reviewNoteOwner_ = nullptr;
        cleared = true;
    }
    if (owner && reviewDeepLinkOwner_ == owner) {
        reviewDeepLink_.reset();
        reviewDeepLinkOwner_ = nullptr;
        cleared = true;
    }
    // The call stands left of || so that it runs even when cleared is already true; the other
    // order would skip it and leave the value behind.
    cleared = withdrawOwned(archiveSearchFocus_, archiveSearchFocusOwner_, owner) || cleared;
    cleared = withdrawOwned(organizationEditorPresented_, organizationEditorOwner_, owner) || cleared;
    cleared = withdrawOwned(archiveViewMode_, archiveViewModeOwner_, owner) || cleared;
    if (cleared) {
        emit changed();
    }
}

} // namespace mirvak
