// Marked moments, the recording note composers and the quit check. Writes
// that a quit must not cut off are counted in `pendingMomentWrites` before
// they start; quitting waits for them, but not for ever.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Error.h"

#include <QPointer>
#include <QTimer>

namespace mirvak {
namespace {

// False without a notice, so callers may dereference the notice after a true result.
bool showsLiveRecording(const std::optional<RecordingIndicatorNotice>& notice) {
    return notice && isLive(notice->status);
}

} // namespace

// Finds the row by its folder, not its id, and returns a copy. The result is empty when nothing is
// active and also while the active folder has no row in the list.
std::optional<ArchiveEntry> RecorderStore::activeEntry() const {
    if (!activeDirectory_) {
        return std::nullopt;
    }
    for (const ArchiveEntry& entry : entries()) {
        if (entry.directory == *activeDirectory_) {
            return entry;
        }
    }
    return std::nullopt;
}

// Besides a running, unpaused worker, this needs the recording's row, which the mark is saved
// against, and an indicator that shows the recording as live.
bool RecorderStore::canMarkMoment() const {
    return process_ && !isPaused_ && !requestedStop_ && !isQuitting_ && activeEntry()
           && showsLiveRecording(recordingIndicator_->currentNotice());
}

// Each +1 needs exactly one -1, on failure too; a count left above zero makes every later quit
// wait out its limit and then be refused.
void RecorderStore::addPendingMomentWrites(std::int64_t delta) {
    writeAlways(pendingMomentWrites_, pendingMomentWrites_ + delta);
}

// True means the save has started, not that it succeeded. A failure is shown by saveMarkedMoment,
// so the callback ignores the exception and only lowers the count.
bool RecorderStore::markMoment(double hostTime) {
    if (!canMarkMoment()) {
        return false;
    }
    const auto entry = activeEntry();
    if (!entry) {
        return false;
    }
    // Counted before the save starts, so a quit check that runs in between already waits for it.
    addPendingMomentWrites(1);
    QPointer<RecorderStore> self(this);
    saveMarkedMoment(*entry, hostTime, [self](std::exception_ptr) {
        if (self) {
            self->addPendingMomentWrites(-1);
        }
    });
    return true;
}

// Like markMoment, but passes the outcome to `done`: a null exception_ptr on success. When marking
// is not possible, `done` runs with an error before this method returns.
void RecorderStore::markMomentAndWait(double hostTime, Completion done) {
    const auto entry = canMarkMoment() ? activeEntry() : std::nullopt;
    if (!entry) {
        done(std::make_exception_ptr(CatalogError::invalid("Mark Moment requires an active recording.")));
        return;
    }
    addPendingMomentWrites(1);
    QPointer<RecorderStore> self(this);
    saveMarkedMoment(*entry, hostTime, [self, done](std::exception_ptr failure) {
        if (self) {
            // The count drops before `done` runs, so a caller that quits from there is not held up
            // by this write.
            self->addPendingMomentWrites(-1);
        }
        done(failure);
    });
}

// `entry` is the recording as it was when marked. By the time the answer arrives that recording
// may have ended or another may have begun, so both outcomes compare its folder with the active
// one before touching live state.
void RecorderStore::saveMarkedMoment(const ArchiveEntry& entry, double hostTime, Completion done) {
    continueOnGuiThread(this, catalogService_->markMoment(entry, hostTime),
                        [this, entry, done](std::future<MomentMarker> marked) {
                            MomentMarker marker;
                            try {
                                // get() rethrows whatever made the save fail.
                                marker = marked.get();
                            } catch (const std::exception& error) {
                                const std::string message = "Moment in " + entry.meeting.title()
                                                            + " could not be saved: " + describe(error);
                                // A failure in the active recording appears beside it and briefly
                                // on the indicator. For any other recording it becomes a general
                                // problem, and the title in the message tells the user which one
                                // was meant.
                                if (activeDirectory_ && *activeDirectory_ == entry.directory) {
                                    write(momentProblem_, message);
                                    const auto& notice = recordingIndicator_->currentNotice();
                                    if (showsLiveRecording(notice)) {
                                        recordingIndicator_->present(
                                            {notice->status, notice->meetingTitle, "Moment could not be saved"},
                                            momentNoticeDuration);
                                    }
                                } else {
                                    setProblem(MirvakProblem::make("Couldn’t Save Moment", message));
                                }
                                done(std::current_exception());
                                return;
                            }
                            // Raised for every saved moment, even when its recording is no longer
                            // active.
                            write(momentsRevision_, momentsRevision_ + 1);
                            // Saves finish in the order they were asked for, but their answers may
                            // reach this thread out of it: a mark made earlier never replaces a later
                            // one as the moment last marked.
                            const bool latest = !lastMarkedMoment_ || lastMarkedMoment_->offset <= marker.offset;
                            // With marks at 12.0 and 15.5 seconds, if the answer for 15.5 comes
                            // first, the one for 12.0 fails the test (15.5 <= 12.0) and changes
                            // neither the last moment nor the problem text. Equal offsets pass.
                            if (activeDirectory_ && *activeDirectory_ == entry.directory && isRecording() && latest) {
                                write(momentProblem_, std::nullopt);
                                write(lastMarkedMoment_, marker);
                                const auto& notice = recordingIndicator_->currentNotice();
                                if (showsLiveRecording(notice)) {
                                    recordingIndicator_->present(
                                        {notice->status, notice->meetingTitle, "Moment marked · " + marker.timestamp()},
                                        momentNoticeDuration);
                                }
                            }
                            done(std::exception_ptr());
                        });
}

// The search is repeated only while the archive is on screen and nothing is recording; otherwise
// the new revision is the only sign of the change.
void RecorderStore::momentsDidChange() {
    write(momentsRevision_, momentsRevision_ + 1);
    if (archivePresented_ && !isRecording()) {
        refreshSearch();
    }
}

// --- Note composers and quitting ----------------------------------------------------

RecordingNoteComposer& RecorderStore::noteComposer(const ArchiveEntry& entry) {
    // One composer is kept per meeting id, so a draft survives when the view asks again.
    if (const auto found = recordingNoteComposers_.find(entry.id()); found != recordingNoteComposers_.end()) {
        return *found->second;
    }
    QPointer<RecorderStore> self(this);
    const std::string meetingID = entry.id();
    RecordingNoteComposer::Callbacks callbacks;
    // A note can begin only in the meeting being recorded now, under the same conditions as a
    // marked moment.
    callbacks.canBegin = [self, meetingID] {
        if (!self) {
            return false;
        }
        const auto active = self->activeEntry();
        return active && active->id() == meetingID && self->canMarkMoment();
    };
    callbacks.canEdit = [self] { return self && !self->isQuitting_ && !self->isTrashingMeeting_; };
    callbacks.clock = [self] { return self ? self->environment_.uptime() : 0.0; };
    // Note writes share the counter with marked moments, so a quit waits for both.
    callbacks.pendingChanged = [self](std::int64_t delta) {
        if (self) {
            self->addPendingMomentWrites(delta);
        }
    };
    callbacks.changed = [self] {
        if (self) {
            self->momentsDidChange();
        }
    };
    auto composer = environment_.makeNoteComposer(entry, catalogService_, std::move(callbacks));
    // The reference is taken before the pointer moves into the map. The composer itself does not
    // move, so the reference stays good while the map keeps it.
    RecordingNoteComposer& result = *composer;
    recordingNoteComposers_.emplace(meetingID, std::move(composer));
    return result;
}

// True for a save under way as well as for unsaved text; canChangeSelection uses it to hold the
// selection on that meeting.
bool RecorderStore::hasNoteInProgress(const std::string& meetingID) const {
    const auto found = recordingNoteComposers_.find(meetingID);
    return found != recordingNoteComposers_.end()
           && (found->second->hasUnsavedChanges() || found->second->isSaving());
}

// isQuitting_ is set first because it stops new marks and note edits, so the count can only be
// expected to fall while waiting. `done` gets true when quitting may go on, and may run before
// this method returns.
void RecorderStore::prepareToQuit(std::function<void(bool)> done) {
    setIsQuitting(true);
    waitForMomentWrites(environment_.uptime(), std::move(done));
}

// Checks the count, then calls itself again by timer until the writes are finished or the limit is
// reached. `since` is passed on unchanged, so the limit covers the whole wait and not each round.
void RecorderStore::waitForMomentWrites(double since, std::function<void(bool)> done) {
    if (pendingMomentWrites_ <= 0) {
        finishQuitCheck(std::move(done));
        return;
    }
    if (environment_.uptime() - since >= quitWriteWaitSeconds) {
        // A write that never ends must not keep the application from ever
        // quitting, nor may a quit cut it off: stay open and say so.
        setIsQuitting(false);
        setProblem(MirvakProblem::make("Mirvak Is Still Saving",
                                       "A note or marked moment is still being saved. Try quitting again in a "
                                       "moment."));
        done(false);
        return;
    }
    QPointer<RecorderStore> self(this);
    // The lambda is mutable so that `done` can be moved out of it into the next round.
    QTimer::singleShot(quitWritePoll, Qt::PreciseTimer, this, [self, since, done = std::move(done)]() mutable {
        if (self) {
            self->waitForMomentWrites(since, std::move(done));
        }
    });
}

// Stops at the first composer with unsaved changes. On success isQuitting_ stays set, since the
// caller is about to end the application.
void RecorderStore::finishQuitCheck(std::function<void(bool)> done) {
    for (const auto& [meetingID, composer] : recordingNoteComposers_) {
        if (!composer->hasUnsavedChanges()) {
            continue;
        }
        setIsQuitting(false);
        // During a recording the selection is left alone. Otherwise the meeting with the draft is
        // brought up, without the previous/next order, which belonged to the earlier selection.
        if (!isRecording()) {
            setReviewSequence(std::nullopt);
            setArchivePresented(false);
            select(meetingID);
        }
        setProblem(MirvakProblem::make("Unsaved Recording Note",
                                       "Mirvak stayed open to keep your draft. Retry saving, copy the text, or "
                                       "discard the unsaved changes before quitting."));
        done(false);
        return;
    }
    done(true);
}

} // namespace mirvak
