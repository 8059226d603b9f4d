// Action items of meetings: every read and change passes the meeting check
// first, and the checklist export proves its meetings and destination
// again just before the file is moved into place.

#include "Mirvak/catalog/CatalogService.h"

#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ActionItemChecklistExport.h"
#include "MirvakCore/platform/ZonedCalendar.h"

namespace mirvak {

namespace fs = std::filesystem;

// The entry is moved into the task, which may run after the caller's own copy is gone. Capturing
// `this` relies on executor_ being the last member, so its thread is joined before the state used
// here is destroyed.
std::future<MeetingActionItems> CatalogService::actionItems(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return actionItemsNow(entry, cancellation);
    });
}

std::future<MeetingActionItems> CatalogService::rescanActionItems(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return rescanActionItemsNow(entry, cancellation);
    });
}

std::future<ActionItemsDocument> CatalogService::applyActionItemChange(ActionItemChange change, ArchiveEntry entry,
                                                                       std::stop_token stop) {
    return perform(std::move(stop),
                   [this, change = std::move(change), entry = std::move(entry)](const Cancellation& cancellation) {
                       // The last point at which a stop is seen: apply takes no token, so an edit
                       // that has begun is not broken off by one.
                       cancellation.check();
                       const Meeting meeting = actionItemsMeetingNow(entry);
                       return ActionItemArtifacts::apply(change, entry.directory, meeting.id(), Date::now());
                   });
}

std::future<std::vector<std::string>> CatalogService::scanActionItems(std::vector<ArchiveEntry> entries,
                                                                      std::stop_token stop) {
    return perform(std::move(stop), [this, entries = std::move(entries)](const Cancellation& cancellation) {
        return scanActionItemsNow(entries, cancellation);
    });
}

std::future<ActionItemOverview> CatalogService::actionItemOverview(std::vector<ArchiveEntry> entries,
                                                                   std::stop_token stop) {
    return perform(std::move(stop), [this, entries = std::move(entries)](const Cancellation& cancellation) {
        return actionItemOverviewNow(entries, cancellation);
    });
}

std::future<void> CatalogService::validateActionItemExport(std::vector<ActionItemMeetingGroup> groups,
                                                           std::stop_token stop) {
    // The future carries no value: completing means that the groups passed, and a refusal arrives
    // as its exception.
    return perform(std::move(stop), [this, groups = std::move(groups)](const Cancellation& cancellation) {
        validateActionItemExportNow(groups, cancellation);
    });
}

std::future<void> CatalogService::exportActionItems(std::vector<ActionItemMeetingGroup> groups, fs::path destination,
                                                    std::stop_token stop) {
    return perform(std::move(stop), [this, groups = std::move(groups),
                                     destination = std::move(destination)](const Cancellation& cancellation) {
        exportActionItemsNow(groups, destination, cancellation);
    });
}

std::future<std::string> CatalogService::actionItemChecklist(std::vector<ActionItemMeetingGroup> groups,
                                                             std::stop_token stop) {
    // Nothing is written, so the groups are checked once and no destination is involved, unlike in
    // exportActionItemsNow.
    return perform(std::move(stop), [this, groups = std::move(groups)](const Cancellation& cancellation) {
        validateActionItemExportNow(groups, cancellation);
        return ActionItemChecklistExport::markdown(groups, ZonedCalendar::current());
    });
}

std::future<Meeting> CatalogService::actionItemsMeeting(ArchiveEntry entry) {
    // There is no caller token, and the body ignores its Cancellation, so the check runs to its
    // end once begun.
    return perform({}, [this, entry = std::move(entry)](const Cancellation&) { return actionItemsMeetingNow(entry); });
}

// The folder's place is tested before its manifest is read, so nothing outside the live archive is
// opened. Identity and state are then judged by the manifest just read, because the entry may be
// an older row: one listed while recording passes once its manifest says it has stopped.
Meeting CatalogService::actionItemsMeetingNow(const ArchiveEntry& entry) const {
    if (!isLiveMeetingFolder(entry.directory)) {
        throw CatalogError::invalid("Choose a meeting in the live archive before changing its action items.");
    }
    Meeting meeting = Archive::read(entry.directory);
    // Without the empty test, an entry with no id would match a manifest with no id, since two
    // empty strings are equal.
    if (entry.meeting.id().empty() || entry.meeting.id() != meeting.id()) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload the archive.");
    }
    if (!isStopped(meeting.state)) {
        throw CatalogError::invalid("Finish recording before reviewing action items.");
    }
    return meeting;
}

MeetingActionItems CatalogService::actionItemsNow(const ArchiveEntry& entry, const Cancellation& cancellation) const {
    cancellation.check();
    const Meeting meeting = actionItemsMeetingNow(entry);
    MeetingActionItems result;
    result.hasTranscripts = ActionItemArtifacts::hasTranscripts(entry.directory);
    // Outside the try block on purpose: a saved document that cannot be loaded fails the request,
    // while a failed refresh only adds a problem text.
    result.document = ActionItemArtifacts::load(entry.directory, meeting.id());
    // Without a saved document the meeting was never scanned and stays so; without transcripts the
    // saved document is returned as loaded.
    if (result.document && result.hasTranscripts) {
        cancellation.check();
        try {
            // Passing true limits the work to a stale document, where a rescan passes false. If
            // refresh throws, the assignment does not happen and result.document still holds the
            // loaded version.
            result.document = ActionItemArtifacts::refresh(entry.directory, meeting, true, Date::now());
        } catch (const CancellationError&) {
            // Handled ahead of the general case so that a stop ends the request instead of turning
            // into a problem text.
            throw;
        } catch (const std::exception& error) {
            result.refreshProblem =
                "Action items could not be updated from the latest transcript: " + describe(error);
        }
    }
    return result;
}

MeetingActionItems CatalogService::rescanActionItemsNow(const ArchiveEntry& entry,
                                                        const Cancellation& cancellation) const {
    cancellation.check();
    const Meeting meeting = actionItemsMeetingNow(entry);
    MeetingActionItems result;
    // Errors are not caught here, unlike in actionItemsNow: the caller asked for this extraction
    // and must learn that it failed. scanActionItemsNow relies on this to collect its failures.
    result.document = ActionItemArtifacts::refresh(entry.directory, meeting, false, Date::now());
    result.hasTranscripts = ActionItemArtifacts::hasTranscripts(entry.directory);
    return result;
}

// Each failure is kept and the loop goes on: if the second of three meetings fails, the third is
// still scanned and the list holds one text. A stop ends the loop too, so an empty list means that
// no failure was met, not that every entry was scanned.
std::vector<std::string> CatalogService::scanActionItemsNow(const std::vector<ArchiveEntry>& entries,
                                                            const Cancellation& cancellation) const {
    std::vector<std::string> failures;
    for (const ArchiveEntry& entry : entries) {
        if (cancellation.token().stop_requested()) {
            break;
        }
        try {
            rescanActionItemsNow(entry, cancellation);
        } catch (const CancellationError&) {
            break;
        } catch (const std::exception& error) {
            // The title comes from the entry, since reading the manifest may be the very step that
            // failed.
            failures.push_back(entry.meeting.title() + ": " + describe(error));
        }
    }
    return failures;
}

ActionItemOverview CatalogService::actionItemOverviewNow(const std::vector<ArchiveEntry>& entries,
                                                         const Cancellation& cancellation) const {
    std::vector<ActionItemOverview::Input> inputs;
    for (const ArchiveEntry& entry : entries) {
        // Entries elsewhere are skipped rather than refused, so one meeting moved to the Trash
        // does not cost the overview of the others.
        if (isLiveMeetingFolder(entry.directory)) {
            inputs.push_back({entry.directory, entry.meeting});
        }
    }
    return ActionItemOverview::load(inputs, cancellation.token());
}

// The manifests returned by exportableMeetingNow are dropped; only its exceptions matter. The
// first refused group ends the check, and a stop is looked for before each group because each one
// reads from disk.
void CatalogService::validateActionItemExportNow(const std::vector<ActionItemMeetingGroup>& groups,
                                                 const Cancellation& cancellation) const {
    cancellation.check();
    if (groups.empty()) {
        throw CatalogError::invalid("Choose action items to export.");
    }
    for (const ActionItemMeetingGroup& group : groups) {
        cancellation.check();
        exportableMeetingNow(group.directory, group.meetingID);
    }
}

void CatalogService::exportActionItemsNow(const std::vector<ActionItemMeetingGroup>& groups,
                                          const fs::path& destination, const Cancellation& cancellation) const {
    validateActionItemExportNow(groups, cancellation);
    // Rendered once, after the first check. The later check does not render again, so the file
    // holds the groups as they were passed in. The string must outlive replaceExportFile, which
    // gets only a view of it.
    const std::string text = ActionItemChecklistExport::markdown(groups, ZonedCalendar::current());
    validateExportDestinationNow(destination);
    if (beforeActionItemExportWrite_) {
        beforeActionItemExportWrite_();
    }
    // The callback repeats both checks because the library can change while the file is being
    // written. If a meeting passes the first check and is then moved away, the callback throws and
    // the destination keeps its earlier content.
    replaceExportFile(
        destination,
        [&] {
            validateActionItemExportNow(groups, cancellation);
            validateExportDestinationNow(destination);
        },
        std::string_view(text), cancellation.token());
}

} // namespace mirvak
