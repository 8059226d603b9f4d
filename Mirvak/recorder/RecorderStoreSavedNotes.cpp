// The saved-note half of the archive search and opening a chosen hit. A
// finished task writes state only while its generation is still current:
// a task may finish its service call after it was superseded.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/MeetingIdentity.h"
#include "Mirvak/search/SavedNoteSearchService.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace mirvak {
void RecorderStore::setIsSearchingSavedNotes(bool searching) { write(isSearchingSavedNotes_, searching); }

// Starts a saved-note search over again for the current text and filter. It drops the earlier
// search, empties the results at once, then goes through the pause, the row copy and the service
// call, giving up at each stage if a newer call has taken over.
void RecorderStore::refreshSearch() {
    if (savedNoteSearchTask_) {
        savedNoteSearchTask_->cancel();
    }
    // Raised even when the text turns out blank, so clearing the field also disowns a search still
    // on its way. If a search started as 7 and the field is then emptied, the count is 8 and the
    // answer to 7 is dropped.
    const std::int64_t generation = ++savedNoteSearchGeneration_;
    const std::string text = search_;
    const ArchiveFilter filter = archiveFilter();
    // The old hits go before the pause, not when the new answer comes. Until then openSavedNote
    // finds nothing offered and refuses a hit kept from the earlier list.
    writeAlways(savedNoteResults_, SavedNoteSearchResults{});
    setIsSearchingSavedNotes(false);
    if (text::trimmed(text).empty()) {
        return;
    }
    // Each key typed in the search field runs this, so it only notes which
    // rows the search reads: pointers into the listing, which it shares and
    // which is never edited. The service takes its rows by value; they are
    // copied once the text has been still for the pause, and off the GUI
    // thread (a copy of a large library costs a frame many times over).
    std::shared_ptr<const std::vector<ArchiveEntry>> listing = sharedEntries();
    // These pointers stay valid only as long as the listing they point into, so both are moved
    // together into the timer's closure and on into the copying task. Passing on the pointers
    // without the listing would leave them dangling once the store changes to another listing.
    std::vector<const ArchiveEntry*> kept;
    kept.reserve(listing->size());
    for (const ArchiveEntry& entry : *listing) {
        if (inSearchScope(entry, filter)) {
            kept.push_back(&entry);
        }
    }
    setIsSearchingSavedNotes(true);
    auto task = std::make_shared<SearchTask>();
    savedNoteSearchTask_ = task;
    QTimer::singleShot(searchPause, Qt::PreciseTimer, this,
                       [this, task, generation, listing = std::move(listing), kept = std::move(kept), text]() mutable {
                           // A further key during the pause cancels this task, and stopping here
                           // saves the copy of the rows as well as the service call.
                           if (task->cancelled) {
                               task->finished = true;
                               return;
                           }
                           // A deferred copy runs on the thread that waits for it.
                           auto copied = std::async(std::launch::deferred, [listing = std::move(listing), kept = std::move(kept)] {
                               std::vector<ArchiveEntry> rows;
                               rows.reserve(kept.size());
                               for (const ArchiveEntry* entry : kept) {
                                   rows.push_back(*entry);
                               }
                               return rows;
                           });
                           continueOnGuiThread(
                               this, std::move(copied),
                               [this, task, generation, text](std::future<std::vector<ArchiveEntry>> rows) {
                                   // Cancellation is checked again because the search may have
                                   // been replaced while the rows were being copied.
                                   if (task->cancelled) {
                                       task->finished = true;
                                       return;
                                   }
                                   continueOnGuiThread(
                                       this, savedNoteSearchService_->search(rows.get(), text, savedNoteSearchLimit, task->stop.get_token()),
                                       [this, task, generation](std::future<SavedNoteSearchResults> searched) {
                                           task->finished = true;
                                           // This comes before both the results and the searching
                                           // flag are touched. A newer refresh has already reset
                                           // them for itself, and a late answer would overwrite
                                           // its hits or show it as done while it still runs.
                                           if (generation != savedNoteSearchGeneration_) {
                                               return;
                                           }
                                           try {
                                               writeAlways(savedNoteResults_, searched.get());
                                           } catch (const CancellationError&) {
                                               return;
                                           } catch (const std::exception& error) {
                                               // A failure takes the place of the results as a
                                               // message with no hits, so the search ends like a
                                               // finished one and the flag below is cleared.
                                               writeAlways(savedNoteResults_,
                                                           SavedNoteSearchResults{
                                                               {}, {"Saved notes could not be searched: " + describe(error)}, false});
                                           }
                                           setIsSearchingSavedNotes(false);
                                       });
                               });
                       });
}

// Opens a hit in three steps: a queued check that the hit still stands, a service call that yields
// a fresh copy of it, and a last check that the user has not moved on. Whatever fails a check ends
// the open without a message.
void RecorderStore::openSavedNote(const SavedNoteSearchHit& hit) {
    if (savedNoteOpenTask_) {
        savedNoteOpenTask_->cancel();
    }
    auto task = std::make_shared<SearchTask>();
    savedNoteOpenTask_ = task;
    QPointer<RecorderStore> self(this);
    // The open runs as a task of its own, after what is queued now.
    QMetaObject::invokeMethod(
        this,
        [self, task, hit] {
            if (!self || task->cancelled) {
                task->finished = true;
                return;
            }
            RecorderStore& store = *self;
            const auto& hits = store.savedNoteResults_.hits;
            // The hit was handed over by value and the results may have been replaced before this
            // queued call ran, so it must match one of the hits held now.
            const bool offered = std::any_of(hits.begin(), hits.end(), [&](const SavedNoteSearchHit& shown) {
                return shown.sameNote(hit);
            });
            // Both id and folder have to agree. A row with the same id in another folder does not
            // count as the meeting the note was found in.
            const bool listed = std::any_of(store.entries().begin(), store.entries().end(), [&](const ArchiveEntry& row) {
                return row.id() == hit.meetingID && sameStandardizedFolder(row.directory, hit.directory);
            });
            if (store.isRecording() || !store.archivePresented_ || !offered || !listed) {
                task->finished = true;
                return;
            }
            // Counted after the checks, so an open refused above does not disturb the count. With
            // two opens running as 4 and 5, the answer to 4 finds 5 here and is dropped.
            const std::int64_t openGeneration = ++store.savedNoteOpenGeneration_;
            // This and the two values below record what the user was looking at. A new search,
            // another section or another selection before the answer comes means the open is no
            // longer wanted.
            const std::int64_t searchGeneration = store.savedNoteSearchGeneration_;
            const ArchiveSection section = store.archiveSection_;
            const std::optional<std::string> selection = store.selection_;
            continueOnGuiThread(
                &store, store.savedNoteSearchService_->open(hit, task->stop.get_token()),
                [self, task, openGeneration, searchGeneration, section,
                 selection](std::future<SavedNoteSearchHit> opened) {
                    task->finished = true;
                    RecorderStore& store = *self;
                    if (task->cancelled || store.isRecording() || !store.archivePresented_ || store.savedNoteOpenGeneration_ != openGeneration || store.savedNoteSearchGeneration_ != searchGeneration || !(store.archiveSection_ == section) || store.selection_ != selection) {
                        return;
                    }
                    SavedNoteSearchHit fresh;
                    try {
                        fresh = opened.get();
                    } catch (const CancellationError&) {
                        return;
                    } catch (const std::exception& error) {
                        // The search is run again after the message, since the hit that failed to
                        // open came from results that may no longer match the notes on disk.
                        store.setProblem(MirvakProblem::make("Couldn’t Open Note", describe(error)));
                        store.refreshSearch();
                        return;
                    }
                    // The other two requests are cleared and the moment request is set before the
                    // meeting is selected, so that whatever reacts to the selection finds just
                    // this one. The ids come from the freshly opened hit, not from the one that
                    // was clicked.
                    store.setReviewSequence(std::nullopt);
                    store.setPlaybackRequest(std::nullopt);
                    store.setMomentReviewRequest(MomentReviewRequest{Uuid::random(), fresh.meetingID, fresh.marker.id});
                    store.select(fresh.meetingID);
                });
        },
        Qt::QueuedConnection);
}

} // namespace mirvak
