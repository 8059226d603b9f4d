// The archive as the views list it: reloads (with the repair of interrupted
// recordings at start), the catalog refresh after them, the organisation,
// and the calendar links of finished meetings.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FreedMemory.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <future>
#include <unordered_set>
#include <utility>

namespace mirvak {
namespace {

// The archive reports an unreadable manifest by the manifest's own path;
// users are told about the meeting folder.
std::filesystem::path reportedFolder(const std::filesystem::path& location) {
    return location.filename() == "manifest.json" ? location.parent_path() : location;
}

// Copies the cache's entries into memory of their own. The walk made them
// among the meetings it decoded, which the rows' copies have replaced: left
// where they are, a few small entries on each page would keep the pages of
// those meetings from being handed back.
void compact(Archive::ManifestCache& cache) {
    auto manifests = cache.manifests;
    auto folders = cache.folders;
    cache.manifests = std::move(manifests);
    cache.folders = std::move(folders);
}

} // namespace

// What one listing found, built off the GUI thread.
struct RecorderStore::ArchiveListing {
    bool failed = false;
    std::vector<std::string> problems;
    std::shared_ptr<const std::vector<ArchiveEntry>> rows;
};

// Reads the library (repairing interrupted recordings first when asked) and
// builds its rows. Runs on the listing executor, the only user of `cache`.
void RecorderStore::RecordingClaims::claim(const std::string& meetingID) {
    std::lock_guard lock(mutex);
    meetingIDs.insert(meetingID);
}

bool RecorderStore::RecordingClaims::claimed(const std::string& meetingID) {
    std::lock_guard lock(mutex);
    return meetingIDs.contains(meetingID);
}

std::filesystem::path RecorderStore::createRecordingFolder(const Meeting& manifest) {
    recordingClaims_->claim(manifest.id());
    return archive_.create(manifest);
}

RecorderStore::ArchiveListing RecorderStore::listLibrary(const Archive& archive, bool recovering,
                                                         ListingMemory& memory, RecordingClaims& claims,
                                                         std::stop_token stop) {
    RecorderStore::ArchiveListing listing;
    if (recovering) {
        // The library is being opened: what writers killed part way left
        // behind goes now (recovering a meeting clears its own folder).
        archive.removeAbandonedTemporaries(stop);
    }
    const auto reportProblem = [&listing](const std::filesystem::path& folder, const Error& error) {
        listing.problems.push_back("Meeting could not be read at " + reportedFolder(folder).string() + ": " +
                                   error.description() + ". Original files have been kept.");
    };
    std::vector<Archive::SharedSession> sessions;
    try {
        // The repair looks at every meeting, so a listing that recovers
        // always has them; otherwise an unchanged library keeps its rows.
        if (recovering || !memory.rows) {
            sessions = archive.sharedSessions(reportProblem, memory.manifests, stop);
        } else if (auto changed = archive.sessionsIfChanged(reportProblem, memory.manifests, stop)) {
            sessions = std::move(*changed);
        } else {
            listing.rows = memory.rows;
            return listing;
        }
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        listing.problems.push_back("Archive could not be read: " + describe(error) + ". Previously loaded meetings have been kept.");
        listing.failed = true;
        memory.rows.reset();
        return listing;
    }
    std::vector<ArchiveEntry> rows;
    rows.reserve(sessions.size());
    for (auto& [folder, meeting] : sessions) {
        if (recovering && stop.stop_requested()) {
            // What is not recovered now is on the next opening.
            throw CancellationError();
        }
        if (recovering && !claims.claimed(meeting->id())) {
            try {
                rows.emplace_back(folder, archive.recover(folder));
                continue;
            } catch (const std::exception& error) {
                listing.problems.push_back("Recovery could not finish at " + folder.string() + ": " + describe(error) + ". The saved meeting and original media remain available.");
            }
        }
        rows.emplace_back(folder, *meeting);
    }
    sessions.clear();
    listing.rows = std::make_shared<const std::vector<ArchiveEntry>>(std::move(rows));
    // The rows are the one copy of each meeting: the listing's cache (and
    // through it the catalog's reading of the library) holds the rows'
    // meetings instead of copies of its own. A row a recovery changed
    // differs from what the cache read, which keeps its own until the
    // rewritten manifest is read.
    for (const ArchiveEntry& row : *listing.rows) {
        archive.shareMeeting(memory.manifests, row.directory,
                             std::shared_ptr<const Meeting>(listing.rows, &row.meeting));
    }
    compact(memory.manifests);
    // Rows a recovery changed are read from their rewritten manifests next
    // time; a recovery that failed leaves rows the next listing rebuilds.
    memory.rows = recovering && !listing.problems.empty() ? nullptr : listing.rows;
    return listing;
}

void RecorderStore::reloadArchive(bool recovering, std::function<void()> then) {
    if (processing_) {
        processing_->scheduleScan();
    }
    if (listingRunning_) {
        // The running listing may have read the library before the change
        // that asked for this one: one more runs after it, for every request
        // made meanwhile.
        listingQueued_ = true;
        queuedRecovering_ = queuedRecovering_ || recovering;
        if (then) {
            queuedListingWaiters_.push_back(std::move(then));
        }
        return;
    }
    startListing(recovering, then ? std::vector<std::function<void()>>{std::move(then)}
                                  : std::vector<std::function<void()>>{});
}

void RecorderStore::startListing(bool recovering, std::vector<std::function<void()>> waiters) {
    listingRunning_ = true;
    const std::int64_t generation = ++listingGeneration_;
    auto listed = listingExecutor_->submit(
        [archive = archive_, recovering, memory = listingMemory_, claims = recordingClaims_](std::stop_token stop) {
            return listLibrary(archive, recovering, *memory, *claims, std::move(stop));
        });
    continueOnGuiThread(this, std::move(listed),
                        [this, generation, waiters = std::move(waiters)](std::future<ArchiveListing> done) mutable {
                            listingRunning_ = false;
                            ArchiveListing listing;
                            try {
                                listing = done.get();
                            } catch (const std::exception& error) {
                                listing.failed = true;
                                listing.problems.push_back("Archive could not be read: " + describe(error) + ". Previously loaded meetings have been kept.");
                            }
                            if (generation == listingGeneration_) {
                                applyListing(std::move(listing));
                            }
                            if (listingQueued_) {
                                listingQueued_ = false;
                                const bool recovering = std::exchange(queuedRecovering_, false);
                                startListing(recovering, std::exchange(queuedListingWaiters_, {}));
                            }
                            for (auto& waiter : waiters) {
                                waiter();
                            }
                        });
}

void RecorderStore::whenArchiveLoaded(std::function<void()> work) {
    if (archiveLoaded_) {
        work();
        return;
    }
    archiveLoadedWaiters_.push_back(std::move(work));
}

void RecorderStore::applyListing(ArchiveListing listing) {
    // Whatever the listing found, those waiting for it go once it is applied.
    struct RunWaiters {
        RecorderStore& store;
        ~RunWaiters() {
            for (auto& waiter : std::exchange(store.archiveLoadedWaiters_, {})) {
                waiter();
            }
        }
    } runWaiters{*this};
    if (listing.failed) {
        write(archiveLoaded_, true);
        setArchiveProblems(std::move(listing.problems));
        return;
    }
    // The rows and their revision in one notification: a view that keys
    // what it shows by the revision must find the new rows with it.
    std::shared_ptr<const std::vector<ArchiveEntry>> previous;
    write(archiveRevision_, archiveRevision_ + 1, [&] {
        previous = std::exchange(entries_, std::move(listing.rows));
    });
    // Freeing ten thousand manifests takes the GUI thread tens of
    // milliseconds; the listing thread lets go of the old rows instead
    // (those a presentation still shows go with its next update).
    listingExecutor_->submit([rows = std::move(previous)] {});
    write(archiveLoaded_, true);

    std::unordered_set<std::string> listed;
    listed.reserve(entries().size());
    for (const ArchiveEntry& entry : entries()) {
        listed.insert(entry.id());
    }
    std::vector<TranscriptSearchHit> hits;
    for (const TranscriptSearchHit& hit : searchHits_) {
        if (listed.contains(hit.meetingID)) {
            hits.push_back(hit);
        }
    }
    if (hits.size() != searchHits_.size()) {
        setSearchHits(std::move(hits));
    }
    if (!isRecording() && selection_ && !listed.contains(*selection_)) {
        showArchive();
    }
    loadOrganization();
    refreshSavedNoteSearch();
    refreshCatalog();
    setArchiveProblems(std::move(listing.problems));
}

void RecorderStore::replaceEntries(std::vector<ArchiveEntry> entries) {
    writeAlways(entries_, std::make_shared<const std::vector<ArchiveEntry>>(std::move(entries)));
}

void RecorderStore::setArchiveProblems(std::vector<std::string> problems) {
    write(archiveProblems_, std::move(problems));
}

void RecorderStore::refreshCatalog() {
    continueOnGuiThread(this, catalogService_->refresh(), [this](std::future<void> done) {
        releaseFreedMemoryWhenQuiet();
        try {
            done.get();
        } catch (const std::exception& error) {
            setCatalogProblem("Search index unavailable: " + describe(error) + ". Original recordings remain available.");
            return;
        }
        setCatalogProblem(std::nullopt);
        scheduleSearch(false);
    });
}

void RecorderStore::releaseFreedMemoryWhenQuiet() {
    if (!freedMemoryRelease_) {
        freedMemoryRelease_ = new QTimer(this);
        freedMemoryRelease_->setSingleShot(true);
        freedMemoryRelease_->setInterval(freedMemoryReleaseDelayMilliseconds);
        connect(freedMemoryRelease_, &QTimer::timeout, this, [this] {
            // Queued behind any listing and behind the release of the rows
            // a listing replaced.
            listingExecutor_->submit([] { releaseFreedMemory(); });
        });
    }
    freedMemoryRelease_->start();
}

void RecorderStore::refreshSavedNoteSearch() {
    emit savedNoteSearchRequested();
    refreshSearch();
}

void RecorderStore::loadOrganization() {
    const std::int64_t revision = organizationRevision_ + 1;
    write(organizationRevision_, revision);
    write(organizationLoading_, true);
    continueOnGuiThread(this, catalogService_->loadTrashAndCollections(),
                        [this, revision](std::future<ArchiveOrganizationSnapshot> loaded) {
                            if (revision != organizationRevision_) {
                                return; // a newer load or a collection change took over
                            }
                            ArchiveOrganizationSnapshot snapshot;
                            try {
                                snapshot = loaded.get();
                            } catch (const std::exception& error) {
                                snapshot.problems.push_back("Collections: " + describe(error));
                            }
                            writeAlways(organization_, std::move(snapshot));
                            write(organizationLoading_, false);
                            write(organizationLoaded_, true);
                        });
}

void RecorderStore::enrichWithCalendar(const std::filesystem::path& directory) {
    if (!calendars_->appleEnabled() && !calendars_->hasAccounts()) {
        return;
    }
    const auto row = std::find_if(entries().begin(), entries().end(),
                                  [&](const ArchiveEntry& entry) { return entry.directory == directory; });
    if (row == entries().end() || !isStopped(row->meeting.state)) {
        return;
    }
    const ArchiveEntry carried = *row;
    // Links the meeting to the event it matches among the events listed
    // now; whether one matched.
    auto link = [this](const ArchiveEntry& carried) {
        if (isQuitting_ || activeDirectory_ == carried.directory) {
            return true; // nothing more to do for this meeting
        }
        const auto match = environment_.calendarMatcher->match(carried.meeting, calendars_->events(carried.meeting));
        if (!match) {
            return false;
        }
        auto written = catalogService_->setCalendarEvent(carried.directory, carried.id(), match->event, true,
                                                         carried.meeting.title(), calendars_->useEventTitles());
        continueOnGuiThread(this, std::move(written), [this, carried](std::future<ArchiveEntry> result) {
            try {
                calendarLinkWritten(carried.id(), result.get());
            } catch (const std::exception& error) {
                calendars_->setProblem("Calendar enrichment: " + describe(error));
            }
        });
        return true;
    };
    std::shared_future<void> refreshed = calendars_->refresh();
    // A meeting that just ended lies among the events already listed,
    // unless the calendar changed meanwhile: a refresh of a large or busy
    // calendar can take long, and the title should not wait for it. Only a
    // meeting they do not match waits for the refresh's events.
    if (link(carried)) {
        return;
    }
    continueOnGuiThread(this, std::async(std::launch::deferred, [refreshed] { refreshed.get(); }),
                        [carried, link](std::future<void> done) {
                            try {
                                done.get();
                            } catch (const std::exception&) {
                                // A failed refresh leaves the cached events,
                                // which may still match.
                            }
                            link(carried);
                        });
}

void RecorderStore::calendarLinkWritten(const std::string& meetingID, ArchiveEntry row) {
    auto current = std::find_if(entries().begin(), entries().end(),
                                [&](const ArchiveEntry& entry) { return entry.id() == meetingID; });
    if (current == entries().end()) {
        return;
    }
    std::vector<ArchiveEntry> rows = entries();
    rows[static_cast<std::size_t>(current - entries().begin())] = std::move(row);
    // One notification for the row and the revision, as a reload gives.
    write(archiveRevision_, archiveRevision_ + 1,
          [&] { entries_ = std::make_shared<const std::vector<ArchiveEntry>>(std::move(rows)); });
    scheduleSearch(true);
}

} // namespace mirvak
