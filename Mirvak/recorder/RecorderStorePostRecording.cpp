// Processing one finished meeting on the user's request: the request goes
// into the meeting's manifest first (so the queue may plan it even while
// automatic processing is off), then to the processing coordinator.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/catalog/PostRecordingRequestPersisting.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/MeetingIdentity.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <QPointer>

#include <algorithm>

namespace mirvak {
namespace {

constexpr const char* notNowMessage = "Finish recording and other archive changes before transcribing this meeting.";
constexpr const char* changedBeforeRequestMessage =
    "Processing settings changed. Run the action again to confirm the current provider.";
constexpr const char* changedBeforeRetryMessage =
    "Processing settings changed. Request processing again to confirm the current provider before retrying.";

// Packs the message as an exception without throwing it, so callers receive refusals and real
// failures through the same argument.
std::exception_ptr refusal(const char* message) {
    return std::make_exception_ptr(CatalogError::invalid(message));
}

std::optional<std::string> storedFingerprint(const Meeting& meeting) {
    // An empty result has two meanings: no request is stored, or one is stored without a summary
    // fingerprint. Callers that must tell them apart also test postRecordingProcessing.
    return meeting.postRecordingProcessing ? meeting.postRecordingProcessing->summarySettingsFingerprint
                                           : std::nullopt;
}

} // namespace

bool RecorderStore::canRequestPostRecordingProcessing(const ArchiveEntry& entry) const {
    // listedUnderSameFolder has to come before the dereference, since it proves that the row
    // exists.
    if (isTrashingMeeting_ || restoringMeetingID_ || !listedUnderSameFolder(entry) || !isFinishedRecording(*firstRowWithID(entry.id()))) {
        return false;
    }
    return allowedBesideActiveRecording(entry);
}

void RecorderStore::recordPostRecordingRequest(const ArchiveEntry& entry,
                                               std::optional<SummaryPreferences> confirmedSummary,
                                               std::function<void(ProcessingCoordinator*, std::exception_ptr)> done) {
    // done receives either the coordinator or an exception. It is called without a test, so it
    // must not be empty, and on the early paths it runs before this method returns.
    ProcessingCoordinator* coordinator = processing_.get();
    if (!coordinator || !canRequestPostRecordingProcessing(entry)) {
        done(nullptr, refusal(notNowMessage));
        return;
    }
    // Prefers the listed row, as the caller's copy may be older and lack a request stored since.
    const ArchiveEntry* listed = firstRowWithID(entry.id());
    const Meeting& meeting = listed ? listed->meeting : entry.meeting;
    std::optional<std::string> fingerprint;
    try {
        // Without a confirmed summary the fingerprint stays empty, and the request is stored that
        // way.
        if (confirmedSummary) {
            fingerprint = confirmedSummary->settingsFingerprint();
        }
    } catch (...) {
        done(nullptr, std::current_exception());
        return;
    }
    // An identical request needs no second write. The first test is needed: with no request stored
    // and no summary confirmed, both fingerprints are empty and equal, and the write would be
    // skipped wrongly.
    if (meeting.postRecordingProcessing && storedFingerprint(meeting) == fingerprint) {
        done(coordinator, nullptr);
        return;
    }
    std::future<ArchiveEntry> persisted;
    // Catches a failure raised before a future exists; a failure of the write itself surfaces at
    // get() in the continuation.
    try {
        persisted = postRecordingRequests_->persistPostRecordingRequest(entry, fingerprint);
    } catch (...) {
        done(nullptr, std::current_exception());
        return;
    }
    continueOnGuiThread(this, std::move(persisted), [this, entry, done](std::future<ArchiveEntry> written) {
        ArchiveEntry stored = entry;
        try {
            stored = written.get();
        } catch (...) {
            done(nullptr, std::current_exception());
            return;
        }
        // The store may have changed during the write: only the row of the
        // same meeting in the same folder takes the stored entry.
        const auto row = std::find_if(entries().begin(), entries().end(), [&](const ArchiveEntry& candidate) {
            return candidate.id() == entry.id() && sameStandardizedFolder(candidate.directory, entry.directory);
        });
        // If the row has gone, the list is left as it is, yet the request is written and is still
        // reported as recorded.
        if (row != entries().end()) {
            std::vector<ArchiveEntry> rows = entries();
            rows[static_cast<std::size_t>(row - entries().begin())] = std::move(stored);
            replaceEntries(std::move(rows));
        }
        // Unlike a rename, this leaves archiveTitleRevision_ alone, so the difference that keys a
        // review's loads changes: from 7 and 2 to 8 and 2 it goes from 5 to 6.
        write(archiveRevision_, archiveRevision_ + 1);
        loadOrganization();
        // Reads processing_ afresh instead of reusing the pointer taken before the wait.
        done(processing_.get(), nullptr);
    });
}

void RecorderStore::requestPostRecordingProcessing(const ArchiveEntry& entry,
                                                   std::optional<SummaryPreferences> confirmedSummary,
                                                   Completion done) {
    const std::string meetingID = entry.id();
    recordPostRecordingRequest(
        entry, confirmedSummary,
        [meetingID, confirmedSummary, done](ProcessingCoordinator* coordinator, std::exception_ptr failure) {
            // Must be tested first, because the coordinator is null whenever there is a failure.
            if (failure) {
                if (done) {
                    done(failure);
                }
                return;
            }
            // The request stays stored with the confirmed fingerprint, so
            // the panel offers it again under the new settings.
            if (confirmedSummary && coordinator->preferences().summarySettings() != *confirmedSummary) {
                if (done) {
                    done(refusal(changedBeforeRequestMessage));
                }
                return;
            }
            coordinator->request(meetingID);
            if (done) {
                done(nullptr);
            }
        });
}

void RecorderStore::retryPostRecordingProcessing(const ArchiveEntry& entry, std::vector<std::string> jobIDs,
                                                 Completion done) {
    ProcessingCoordinator* coordinator = processing_.get();
    if (!coordinator) {
        if (done) {
            done(nullptr);
        }
        return;
    }
    const ArchiveEntry* listed = firstRowWithID(entry.id());
    const Meeting& meeting = listed ? listed->meeting : entry.meeting;
    std::optional<SummaryPreferences> confirmed;
    // Settings are compared only if the stored request carries a fingerprint. Otherwise confirmed
    // stays empty and the later check is skipped too.
    if (const std::optional<std::string> stored = storedFingerprint(meeting)) {
        const SummaryPreferences current = coordinator->preferences().summarySettings();
        try {
            // The user agreed to the settings behind the stored fingerprint; if the current ones
            // give another, the retry is refused instead of running under settings nobody
            // confirmed.
            if (current.settingsFingerprint() != *stored) {
                if (done) {
                    done(refusal(changedBeforeRetryMessage));
                }
                return;
            }
        } catch (...) {
            if (done) {
                done(std::current_exception());
            }
            return;
        }
        confirmed = current;
    }
    // With automatic processing on, the jobs can be retried without first writing a request to the
    // manifest.
    if (coordinator->preferences().enabled) {
        // Not awaited: the coordinator reports its own failures as its
        // problem text.
        QPointer<RecorderStore> self(this);
        // The call runs in a later turn of the event loop, so both the store and its coordinator
        // are tested again there.
        QMetaObject::invokeMethod(
            this,
            [self, jobIDs] {
                if (self && self->processing_) {
                    self->processing_->retry(jobIDs);
                }
            },
            Qt::QueuedConnection);
        if (done) {
            // Reports only that the retry was queued, not that it succeeded.
            done(nullptr);
        }
        return;
    }
    // With automatic processing off, the request has to be in the manifest before the jobs are
    // handed over.
    const std::string meetingID = entry.id();
    recordPostRecordingRequest(
        entry, confirmed,
        [meetingID, confirmed, jobIDs, done](ProcessingCoordinator* coordinator, std::exception_ptr failure) {
            // The settings may have changed during the write, so they are compared once more.
            // Testing failure first keeps a null coordinator from being dereferenced.
            if (!failure && confirmed && coordinator->preferences().summarySettings() != *confirmed) {
                failure = refusal(changedBeforeRetryMessage);
            }
            if (!failure) {
                coordinator->request(meetingID, jobIDs);
            }
            if (done) {
                done(failure);
            }
        });
}

} // namespace mirvak
