// Organising meetings: collections, rename, move to the Trash with undo,
// and restore. One action of each kind at a time; each keeps its flag set
// while it awaits the catalog service, and the others test those flags.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/MeetingIdentity.h"
#include "Mirvak/recorder/UndoRegistrar.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"

#include <QPointer>

#include <algorithm>

namespace mirvak {
namespace {

// Runs the callback only if one was given. Invoking an empty std::function throws
// std::bad_function_call, so the methods below go through here and callers may leave their
// callbacks out.
template <class F, class... A>
void call(const F& done, A&&... arguments) {
    if (done) {
        done(std::forward<A>(arguments)...);
    }
}

} // namespace

// The pointer leads into the current list and is null when no row has this ID. Use it at once and
// don't keep it across replaceEntries or a wait for the catalog service.
const ArchiveEntry* RecorderStore::firstRowWithID(const std::string& meetingID) const {
    return firstRow(entries(), meetingID);
}

// --- Collections ---------------------------------------------------------------------

bool RecorderStore::canOrganize(const ArchiveEntry& entry) const {
    // restoringMeetingID_ is an optional that doubles as a flag: holding a value means a restore
    // is under way.
    if (isRecording() || collectionMutationPending_ || isTrashingMeeting_ || isRenamingMeeting_
        || restoringMeetingID_) {
        return false;
    }
    // The caller's entry may be a copy taken before the list changed, so the finished state is
    // read from the listed row and the copy serves only to prove identity.
    const ArchiveEntry* listed = firstRowWithID(entry.id());
    return listed && sameMeetingIdentity(entry, *listed) && isFinishedRecording(*listed);
}

void RecorderStore::beginNewCollection(const ArchiveEntry& entry) {
    // The first request wins: while one entry is pending, a second call leaves it in place.
    if (!pendingNewCollectionEntry_ && canOrganize(entry)) {
        setPendingNewCollectionEntry(entry);
    }
}

void RecorderStore::setPendingNewCollectionEntry(std::optional<ArchiveEntry> entry) {
    writeAlways(pendingNewCollectionEntry_, std::move(entry));
}

void RecorderStore::createCollection(std::string name, const ArchiveEntry& entry, Completion done) {
    // A refusal reaches done before this method returns and before the flag is set, so there is
    // nothing to clear on this path.
    if (!canOrganize(entry)) {
        call(done, std::make_exception_ptr(CatalogError::invalid(
                       "Finish recording and other archive changes before creating a collection for this meeting.")));
        return;
    }
    // Set before the service is asked, so that canOrganize refuses a second change during the
    // wait. The catch below clears it on failure, applyReturnedCollections on success.
    write(collectionMutationPending_, true);
    continueOnGuiThread(this, catalogService_->createCollection(std::move(name), entry),
                        [this, done](std::future<ArchiveCollections> created) {
                            ArchiveCollections collections;
                            try {
                                collections = created.get();
                            } catch (...) {
                                // Cleared before done runs, so the callback can start the next
                                // collection change itself.
                                write(collectionMutationPending_, false);
                                call(done, std::current_exception());
                                return;
                            }
                            applyReturnedCollections(std::move(collections), false);
                            call(done, std::exception_ptr());
                        });
}

// Tests only its own flag, so an edit can go ahead during a recording, a rename or a move to the
// Trash. An edit that arrives while another is pending gets false and no problem text.
void RecorderStore::updateCollections(CollectionChange change, std::function<void(bool)> done) {
    if (collectionMutationPending_) {
        call(done, false);
        return;
    }
    write(collectionMutationPending_, true);
    continueOnGuiThread(this, catalogService_->applyCollectionEdit(std::move(change)),
                        [this, done](std::future<ArchiveCollections> edited) {
                            ArchiveCollections collections;
                            try {
                                collections = edited.get();
                            } catch (const std::exception& error) {
                                // done carries only a bool here, so the reason has to be shown by
                                // the store. createCollection instead hands the exception to its
                                // caller.
                                setProblem(MirvakProblem::make("Couldn’t Update Collection", describe(error)));
                                write(collectionMutationPending_, false);
                                call(done, false);
                                return;
                            }
                            applyReturnedCollections(std::move(collections), true);
                            call(done, true);
                        });
}

void RecorderStore::applyReturnedCollections(ArchiveCollections collections, bool afterUpdate) {
    // A load that started before this change must not bring back the
    // collections it read.
    write(organizationRevision_, organizationRevision_ + 1);
    // The load overtaken by the new revision no longer counts as running.
    write(organizationLoading_, false);
    // Works on a copy of the whole snapshot and swaps just the collections, so its other parts,
    // such as the trash rows, are kept.
    ArchiveOrganizationSnapshot organization = organization_;
    organization.collections = std::move(collections);
    writeAlways(organization_, std::move(organization));
    // An edit can remove the very collection on show. The view then falls back to the list of
    // collections, but not during a recording, when it is left alone.
    if (afterUpdate && archiveSection_.kind == ArchiveSection::Kind::collection && !isRecording()) {
        const auto& all = organization_.collections.collections;
        // In a collection section the payload holds the ID of the collection shown. With payload
        // "b" and returned IDs "a" and "c" nothing matches, and the section is left.
        const bool shownRemains = std::any_of(all.begin(), all.end(), [this](const MeetingCollection& collection) {
            return collection.id == archiveSection_.payload;
        });
        if (!shownRemains) {
            setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::collections));
            showArchive();
            scheduleSearch(true);
            loadOrganization();
        }
    }
    scheduleSearch(true);
    // Cleared last, so the next change is accepted only once the returned collections are in
    // place.
    write(collectionMutationPending_, false);
}

// --- Rename -------------------------------------------------------------------------------

bool RecorderStore::listedUnderSameFolder(const ArchiveEntry& entry) const {
    // The ID alone is not enough, as the folder must match too. Only the first row with the ID is
    // compared: if folders A and B both list it in that order, an entry from B is refused.
    const ArchiveEntry* listed = firstRowWithID(entry.id());
    return listed && sameStandardizedFolder(listed->directory, entry.directory);
}

bool RecorderStore::allowedBesideActiveRecording(const ArchiveEntry& entry) const {
    // A running recording blocks only the meeting in its own folder; other meetings can still be
    // renamed, trashed or processed meanwhile.
    if (!isRecording() || !activeDirectory_) {
        return true;
    }
    return !sameStandardizedFolder(*activeDirectory_, entry.directory);
}

bool RecorderStore::canRename(const ArchiveEntry& entry) const {
    // The order matters: listedUnderSameFolder proves that a row with this ID exists, and only
    // then may the result of firstRowWithID be dereferenced.
    if (isRenamingMeeting_ || isTrashingMeeting_ || restoringMeetingID_ || !listedUnderSameFolder(entry)
        || !isFinishedRecording(*firstRowWithID(entry.id()))) {
        return false;
    }
    return allowedBesideActiveRecording(entry);
}

void RecorderStore::beginRename(const ArchiveEntry& entry) {
    if (!pendingRenameEntry_ && canRename(entry)) {
        setPendingRenameEntry(entry);
    }
}

void RecorderStore::setPendingRenameEntry(std::optional<ArchiveEntry> entry) {
    writeAlways(pendingRenameEntry_, std::move(entry));
}

void RecorderStore::rename(const ArchiveEntry& entry, std::string title,
                           std::function<void(std::optional<std::string>, std::exception_ptr)> done) {
    // done can report three outcomes: an exception means the rename failed, a string without an
    // exception means it succeeded with an index warning, and neither means plain success.
    if (!canRename(entry)) {
        call(done, std::nullopt,
             std::make_exception_ptr(
                 CatalogError::invalid("Finish recording and other archive changes before renaming this meeting.")));
        return;
    }
    write(isRenamingMeeting_, true);
    continueOnGuiThread(
        this, catalogService_->rename(entry, std::move(title)), [this, entry, done](std::future<MeetingRenameResult> renamed) {
            // A placeholder that is never used as a result: either get() replaces it or the catch
            // returns.
            MeetingRenameResult result{entry, std::nullopt};
            try {
                result = renamed.get();
            } catch (...) {
                write(isRenamingMeeting_, false);
                call(done, std::nullopt, std::current_exception());
                return;
            }
            // The list may have changed during the wait, so the row is looked up again by ID and
            // folder. If it is gone, no row is replaced, but the revisions and the search are
            // still updated.
            const auto row = std::find_if(entries().begin(), entries().end(), [&](const ArchiveEntry& listed) {
                return listed.id() == entry.id() && sameStandardizedFolder(listed.directory, entry.directory);
            });
            if (row != entries().end()) {
                std::vector<ArchiveEntry> rows = entries();
                // The iterator's distance from the start gives the same position in the copy: the
                // third row yields index 2, so the renamed meeting keeps its place.
                rows[static_cast<std::size_t>(row - entries().begin())] = result.entry;
                replaceEntries(std::move(rows));
            }
            // Both in one notification: a review keys its loads by their
            // difference, which a rename leaves as it was.
            write(archiveRevision_, archiveRevision_ + 1, [this] { ++archiveTitleRevision_; });
            // Set only when there is a warning, so a rename without one doesn't wipe a catalog
            // problem already on show.
            if (result.indexWarning) {
                setCatalogProblem(result.indexWarning);
            }
            scheduleSearch(true);
            write(isRenamingMeeting_, false);
            call(done, result.indexWarning, std::exception_ptr());
        });
}

// --- Trash ----------------------------------------------------------------------------------

bool RecorderStore::canTrash(const ArchiveEntry& entry) const {
    // Leaves out isTrashingMeeting_ on purpose of its callers: performTrash asks again after
    // setting that flag, and a test here would then refuse every move. As in canRename, the folder
    // check must precede the dereference.
    if (hasNoteInProgress(entry.id()) || !listedUnderSameFolder(entry)
        || !isFinishedRecording(*firstRowWithID(entry.id()))) {
        return false;
    }
    return allowedBesideActiveRecording(entry);
}

void RecorderStore::beginTrash(const ArchiveEntry& entry) {
    // The flags for a running move or rename are tested here because canTrash does not look at
    // them.
    if (!pendingTrashEntry_ && !isTrashingMeeting_ && !isRenamingMeeting_ && canTrash(entry)) {
        writeAlways(pendingTrashEntry_, entry);
    }
}

// The registrar is held as a plain pointer until the move has ended, so it must live at least that
// long. It may be null, in which case no undo step is registered.
void RecorderStore::moveToTrash(const ArchiveEntry& entry, UndoRegistrar* undo, std::function<void()> done,
                                std::function<void(const ArchiveEntry& trashed)> moved) {
    // Does nothing if this meeting is already pending, so the method works both after a separate
    // beginTrash and on its own.
    beginTrash(entry);
    // Either the request was refused or another meeting is pending; that one stays pending and
    // this call ends without a problem text.
    if (!pendingTrashEntry_ || pendingTrashEntry_->id() != entry.id()) {
        call(done);
        return;
    }
    // The callbacks may run after the store is destroyed. QPointer then turns null, where a
    // captured this would dangle.
    QPointer<RecorderStore> self(this);
    performTrash(entry, [self, undo, done, moved](std::optional<ArchiveEntry> trashed) {
        if (self && trashed && undo) {
            // Keeps a copy of the trashed entry, whose directory is the folder in the Trash; that
            // is what a restore has to start from.
            undo->registerUndo("Move to Trash", [self, row = *trashed] {
                if (self) {
                    self->restoreAfterUndo(row);
                }
            });
        }
        if (self && trashed && moved) {
            moved(*trashed);
        }
        call(done);
    });
}

// Ends a move that had already set the flag. Callers still run their own done afterwards.
void RecorderStore::reportTrashFailure(const std::string& message) {
    setProblem(MirvakProblem::make("Couldn’t Move to Trash", message));
    reloadArchive(false);
    finishTrash(std::nullopt);
}

void RecorderStore::performTrash(const ArchiveEntry& entry, std::function<void(std::optional<ArchiveEntry>)> done) {
    // The pending entry works as a ticket for one move and must match in both ID and folder.
    if (!pendingTrashEntry_ || pendingTrashEntry_->id() != entry.id()
        || !sameStandardizedFolder(pendingTrashEntry_->directory, entry.directory) || isTrashingMeeting_) {
        call(done, std::nullopt);
        return;
    }
    // Used up before the next check, so after a refusal the move has to begin again with
    // beginTrash.
    writeAlways(pendingTrashEntry_, std::nullopt);
    if (!canTrash(entry)) {
        setProblem(MirvakProblem::make("Can’t Move to Trash", "Finish recording before moving this meeting to Trash."));
        call(done, std::nullopt);
        return;
    }
    write(isTrashingMeeting_, true);
    QPointer<RecorderStore> self(this);
    // Captures copies of entry and done, because the coordinator may run this after performTrash
    // has returned.
    const auto move = [self, entry, done] {
        if (!self) {
            return;
        }
        // The wait for processing may have let a note edit or a reload in.
        if (!self->canTrash(entry)) {
            self->reportTrashFailure("Finish recording before moving this meeting to Trash");
            call(done, std::nullopt);
            return;
        }
        continueOnGuiThread(self.data(), self->catalogService_->moveToTrash(entry),
                            [self, entry, done](std::future<std::filesystem::path> moved) {
                                std::filesystem::path trashFolder;
                                try {
                                    trashFolder = moved.get();
                                } catch (const std::exception& error) {
                                    self->reportTrashFailure(describe(error));
                                    call(done, std::nullopt);
                                    return;
                                }
                                self->trashSucceeded(entry, trashFolder, done);
                            });
    };
    // With a coordinator, the move waits until it calls back; finishTrash later tells it how the
    // move ended. Without one, the move starts at once.
    if (processing_) {
        processing_->prepareToTrash(entry.id(), move);
    } else {
        move();
    }
}

void RecorderStore::trashSucceeded(const ArchiveEntry& entry, const std::filesystem::path& trashFolder,
                                   const std::function<void(std::optional<ArchiveEntry>)>& done) {
    // Removes the meeting from rows, search hits, playback and selection first, so none of them
    // points to the moved folder while the reload runs.
    const std::string meetingID = entry.id();
    std::vector<ArchiveEntry> rows;
    for (const ArchiveEntry& row : entries()) {
        if (row.id() != meetingID) {
            rows.push_back(row);
        }
    }
    replaceEntries(std::move(rows));
    std::vector<TranscriptSearchHit> hits;
    for (const TranscriptSearchHit& hit : searchHits_) {
        if (hit.meetingID != meetingID) {
            hits.push_back(hit);
        }
    }
    setSearchHits(std::move(hits));
    if (playbackRequest_ && playbackRequest_->meetingID == meetingID) {
        setPlaybackRequest(std::nullopt);
    }
    if (selection_ == meetingID) {
        setSelection(std::nullopt);
        if (!isRecording()) {
            showArchive();
        }
    }
    // The trashed entry joins the new folder to the old meeting data. The busy flag stays set
    // until the reload has finished, and done runs after it is cleared.
    reloadArchive(false, [this, meetingID, trashed = ArchiveEntry(trashFolder, entry.meeting), done] {
        finishTrash(meetingID);
        call(done, std::optional<ArchiveEntry>(trashed));
    });
}

// An ID means that meeting was moved; an empty value means the move failed and the meeting is
// still in the archive.
void RecorderStore::finishTrash(const std::optional<std::string>& trashedMeetingID) {
    write(isTrashingMeeting_, false);
    if (processing_) {
        processing_->finishTrash(trashedMeetingID);
    }
}

void RecorderStore::restoreAfterUndo(const ArchiveEntry& trashed) {
    // The undo handler returns at once; the restore registers nothing, so
    // no redo step follows.
    QPointer<RecorderStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, trashed] {
            if (self) {
                self->restoreFromTrash(trashed);
            }
        },
        Qt::QueuedConnection);
}

void RecorderStore::restoreFromTrash(const ArchiveEntry& trashed, std::function<void()> done) {
    if (isRecording() || restoringMeetingID_ || isTrashingMeeting_) {
        call(done);
        return;
    }
    // Holds the path of the folder in the Trash, not the meeting's ID.
    write(restoringMeetingID_, trashed.directory.string());
    continueOnGuiThread(this, catalogService_->restoreFromTrash(trashed),
                        [this, trashed, done](std::future<std::optional<std::string>> restored) {
                            std::optional<std::string> warning;
                            try {
                                // A returned string is a warning about a restore that did succeed,
                                // so the code goes on; only an exception counts as failure.
                                warning = restored.get();
                            } catch (const std::exception& error) {
                                setProblem(MirvakProblem::make("Couldn’t Restore Meeting", describe(error)));
                                write(restoringMeetingID_, std::nullopt);
                                call(done);
                                return;
                            }
                            ArchiveOrganizationSnapshot organization = organization_;
                            // Takes the row out of the trash list by its exact path, without
                            // waiting for the organization to be loaded again.
                            std::erase_if(organization.trash, [&](const ArchiveEntry& row) {
                                return row.directory == trashed.directory;
                            });
                            writeAlways(organization_, std::move(organization));
                            // The restore counts as running until the list is reloaded, so rename,
                            // organise and processing requests are refused until then.
                            reloadArchive(false, [this, warning, done] {
                                if (warning) {
                                    setProblem(MirvakProblem::make("Search Needs Attention", *warning));
                                }
                                write(restoringMeetingID_, std::nullopt);
                                call(done);
                            });
                        });
}

} // namespace mirvak
