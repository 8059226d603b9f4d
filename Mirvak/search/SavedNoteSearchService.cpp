#include "Mirvak/search/SavedNoteSearchService.h"

#include "Mirvak/catalog/MeetingFolderWalk.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/artifacts/SavedNoteSearch.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/WorkerPool.h"

#include <unicode/locid.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* manifestName = "manifest.json";
constexpr const char* notRegularFile = "A meeting manifest or notes file is not a regular file or is a symbolic link.";

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

// The user's locale as ICU names it, read at each search so that a change
// of the user's language applies to the next one. The C and POSIX locales
// come to ICU as "en_US_POSIX", whose collation tells capitals from small
// letters; the root locale matches as a user there expects.
std::string currentLocale() {
    const std::string name = icu::Locale::getDefault().getName();
    return name == "en_US_POSIX" ? std::string() : name;
}

// Opens `file` once, refusing a link, FIFO or other non-regular file in
// the shared words; the caller reads through this descriptor, so a file
// swapped in after the type was checked is never read and a FIFO cannot
// block the executor. A missing file throws `PosixError` (ENOENT, or
// ENOTDIR when a parent is no folder).
FileDescriptor openRegularDocument(int folder, const std::string& name, const fs::path& file) {
    std::optional<FileDescriptor> opened = openRegularFile(folder, name, O_RDONLY, file.string(), "Cannot read");
    if (!opened) {
        throw CatalogError::invalid(notRegularFile);
    }
    return std::move(*opened);
}

nlohmann::json readDocument(const FileDescriptor& opened, const fs::path& file) {
    return json::parse(readDocumentFromDescriptor(opened.get(), documentLimits::document, file.string(), "Cannot read"));
}

// Newest meeting first; equal starts by id, then by folder, so that the
// order (and with it which hits the limit keeps) never depends on the
// order the rows came in.
bool searchedBefore(const ArchiveEntry& a, const ArchiveEntry& b) {
    if (a.meeting.startedAt.secondsSince1970 != b.meeting.startedAt.secondsSince1970) {
        return a.meeting.startedAt.secondsSince1970 > b.meeting.startedAt.secondsSince1970;
    }
    if (a.meeting.id() != b.meeting.id()) {
        return a.meeting.id() < b.meeting.id();
    }
    return a.directory.string() < b.directory.string();
}

MeetingFolderWalk folderWalk(const fs::path& archiveRoot) {
    return MeetingFolderWalk(
        archiveRoot,
        {"Choose a meeting folder in the live archive.", "This meeting is outside the live archive or is in Trash.",
         "The meeting and archive folders cannot be symbolic links."});
}

SavedNoteSearchService::CheckedMeeting checkedManifest(MeetingFolderWalk::Reached reached,
                                                       const std::string& meetingID);

// The notes of an opened notes file: those an earlier search decoded when
// the file is still the one it read, written in a clock tick before that
// search (a later change then shows in its times); otherwise read and
// decoded now. What was met goes to `met` for the next search.
std::shared_ptr<const std::vector<MomentMarker>> decodedNotes(const FileDescriptor& opened, const fs::path& file,
                                                              const std::string& meetingID, const timespec& started,
                                                              const SavedNoteSearchService::NotesCache* cache,
                                                              SavedNoteSearchService::NotesCache& met) {
    SavedNoteSearchService::DecodedNotes read;
    struct stat status {};
    const bool known = cache && ::fstat(opened.get(), &status) == 0;
    if (known) {
        read.device = static_cast<std::uint64_t>(status.st_dev);
        read.inode = static_cast<std::uint64_t>(status.st_ino);
        read.size = static_cast<std::int64_t>(status.st_size);
        read.modified[0] = status.st_mtim.tv_sec;
        read.modified[1] = status.st_mtim.tv_nsec;
        read.changed[0] = status.st_ctim.tv_sec;
        read.changed[1] = status.st_ctim.tv_nsec;
        read.mode = static_cast<std::uint32_t>(status.st_mode);
        read.meetingID = meetingID;
        const auto same = [&](const SavedNoteSearchService::DecodedNotes& kept) {
            return kept.device == read.device && kept.inode == read.inode && kept.size == read.size &&
                   kept.modified[0] == read.modified[0] && kept.modified[1] == read.modified[1] &&
                   kept.changed[0] == read.changed[0] && kept.changed[1] == read.changed[1] &&
                   kept.mode == read.mode && kept.meetingID == meetingID;
        };
        if (const auto kept = cache->find(file.string()); kept != cache->end() && same(kept->second)) {
            return met.insert_or_assign(file.string(), kept->second).first->second.notes;
        }
    }
    read.notes = std::make_shared<const std::vector<MomentMarker>>(
        MomentArtifacts::decode(readDocument(opened, file), meetingID));
    const auto before = [&](const std::int64_t(&time)[2]) {
        return time[0] < started.tv_sec || (time[0] == started.tv_sec && time[1] < started.tv_nsec);
    };
    // A file written in this tick may change again within it unseen, so it
    // is not kept.
    if (known && before(read.modified) && before(read.changed)) {
        met.insert_or_assign(file.string(), read);
    }
    return read.notes;
}

// Keeps what a search met: all of it after a whole search, added to the
// earlier entries after one that stopped at its limit part way.
void keepNotes(SavedNoteSearchService::NotesCache* cache, SavedNoteSearchService::NotesCache met, bool whole) {
    if (!cache) {
        return;
    }
    if (whole) {
        *cache = std::move(met);
        return;
    }
    for (auto& [file, notes] : met) {
        cache->insert_or_assign(file, std::move(notes));
    }
}

// The notes file of a checked folder, opened in the shared words' way;
// nothing when the meeting has none.
std::optional<FileDescriptor> openNotes(int folderDescriptor, const fs::path& folder) {
    // Nine meetings in ten have no notes: a look without following a link
    // tells so without the failed open's exception. Whatever it finds is
    // opened and checked as below, so a file that appears or goes in
    // between is handled as before.
    struct stat status {};
    if (::fstatat(folderDescriptor, std::string(MomentArtifacts::fileName).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
        (errno == ENOENT || errno == ENOTDIR)) {
        return std::nullopt;
    }
    try {
        return openRegularDocument(folderDescriptor, std::string(MomentArtifacts::fileName),
                                   folder / MomentArtifacts::fileName);
    } catch (const PosixError& error) {
        if (error.code() == ENOENT || error.code() == ENOTDIR) {
            return std::nullopt; // a meeting without saved notes
        }
        throw;
    }
}

} // namespace

SavedNoteSearchService::SavedNoteSearchService(fs::path archiveRoot) : archiveRoot_(std::move(archiveRoot)) {}

SavedNoteSearchService::~SavedNoteSearchService() = default;

std::future<SavedNoteSearchResults> SavedNoteSearchService::search(std::vector<ArchiveEntry> entries,
                                                                   std::string query, std::int64_t limit,
                                                                   std::stop_token stop) {
    return executor_.submit([this, entries = std::move(entries), query = std::move(query), limit,
                             stop = std::move(stop)](std::stop_token service) mutable {
        return searchNow(
            archiveRoot_, std::move(entries), query, limit,
            [&] {
                if (stop.stop_requested() || service.stop_requested()) {
                    throw CancellationError();
                }
            },
            &notesCache_, &helpers_);
    });
}

std::future<SavedNoteSearchHit> SavedNoteSearchService::open(SavedNoteSearchHit hit, std::stop_token stop) {
    return executor_.submit([this, hit = std::move(hit), stop = std::move(stop)](std::stop_token service) {
        return openNow(archiveRoot_, hit, [&] {
            if (stop.stop_requested() || service.stop_requested()) {
                throw CancellationError();
            }
        });
    });
}

namespace {

// Below this many meetings a search runs on its own thread alone: handing
// work over would cost more than it saves.
constexpr std::size_t meetingsWorthSharing = 64;
// Meetings are taken in runs of this many, so that a thread's folder walk
// still opens each day's folders once for the meetings of that day.
constexpr std::size_t meetingsPerRun = 16;

// One meeting's notes searched: its matches in order, each handed to
// `take`, which answers false to end the search there. A failure to read
// the meeting is the problem returned (the search goes on); stopping
// throws `CancellationError`.
struct MeetingSearched {
    bool stopped = false;
    std::optional<std::string> problem;
};

template <typename Take>
MeetingSearched searchMeeting(const ArchiveEntry& entry, MeetingFolderWalk& walk, SavedNoteSearch::Query& prepared,
                              const timespec& started, const SavedNoteSearchService::NotesCache* cache,
                              SavedNoteSearchService::NotesCache& met, const std::function<void()>& checkCancellation,
                              Take&& take) {
    try {
        // Most meetings have no notes: their folder is checked and the
        // notes file looked for before the manifest is read, so that a
        // meeting without notes costs no decoding.
        MeetingFolderWalk::Reached reached = walk.walk(entry.directory, checkCancellation);
        std::optional<FileDescriptor> notesFile = openNotes(reached.descriptor, reached.folder);
        if (!notesFile) {
            return {};
        }
        const auto [folder, descriptor, meeting] = checkedManifest(std::move(reached), entry.meeting.id());
        checkCancellation();
        const fs::path notesPath = folder / MomentArtifacts::fileName;
        const std::shared_ptr<const std::vector<MomentMarker>> notes =
            decodedNotes(*notesFile, notesPath, meeting.id(), started, cache, met);
        for (const MomentMarker& note : *notes) {
            checkCancellation();
            std::optional<std::string> snippet = prepared.snippet(note);
            if (snippet && !take(meeting, folder, notes, note, std::move(*snippet))) {
                return {true, std::nullopt};
            }
        }
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        return {false, entry.displayTitle() + SavedNoteSearchService::couldNotSearch +
                           describe(std::current_exception())};
    }
    return {};
}

// The hits and problems of a search, gathered in meeting order.
class Gathered {
public:
    explicit Gathered(std::size_t limit) : limit_(limit) {}

    // Adds a match unless its note was met already (the same meeting
    // listed twice); false once the limit is full and a further match
    // exists.
    bool add(const Meeting& meeting, const fs::path& folder, const MomentMarker& note, std::string snippet) {
        return add(meeting.id(), meeting.title(), folder, note, std::move(snippet));
    }
    bool add(const std::string& meetingID, const std::string& title, const fs::path& folder, const MomentMarker& note,
             std::string snippet) {
        if (!seen_.emplace(meetingID, note.id).second) {
            return true;
        }
        if (results.hits.size() == limit_) {
            results.isTruncated = true;
            return false;
        }
        results.hits.push_back({meetingID, title, folder, note, std::move(snippet)});
        return true;
    }

    SavedNoteSearchResults results;

private:
    std::size_t limit_;
    std::set<std::pair<std::string, std::string>> seen_;
};

// One search shared by its own thread and the pool's helpers. Each takes
// the next run of meetings not yet taken and leaves what it found in their
// slots; the search's own thread hands the slots on in meeting order, so
// the hits, problems and the cut at the limit are those of one thread
// reading every meeting in turn. Helpers that start after the search has
// ended touch nothing; the search waits for those still working before it
// returns, since they read its entries and its cancellation check.
struct SharedSearch {
    struct Match {
        std::string meetingID;
        std::string title;
        fs::path folder;
        std::shared_ptr<const std::vector<MomentMarker>> notes; // keeps `note` alive
        const MomentMarker* note;
        std::string snippet;
    };
    struct Slot {
        std::vector<Match> matches;
        std::optional<std::string> problem;
    };

    SharedSearch(const std::vector<const ArchiveEntry*>& order, const fs::path& archiveRoot, std::string query,
                 std::string locale, const timespec& started, const SavedNoteSearchService::NotesCache* cache,
                 const std::function<void()>& checkCancellation)
        : order(order), archiveRoot(archiveRoot), query(std::move(query)), locale(std::move(locale)),
          started(started), cache(cache), checkCancellation(checkCancellation), slots(order.size()),
          runsDone((order.size() + meetingsPerRun - 1) / meetingsPerRun) {}

    // A helper's share: nothing once the search has ended.
    void help() {
        {
            const std::lock_guard lock(mutex);
            if (ended) {
                return;
            }
            ++working;
        }
        SavedNoteSearchService::NotesCache met;
        work(met);
        const std::lock_guard lock(mutex);
        for (auto& [file, notes] : met) {
            helpersMet.insert_or_assign(file, std::move(notes));
        }
        --working;
        changed.notify_all();
    }

    // A helper searches runs of meetings until none is left untaken or
    // the search ends; a failure (a stop) ends the search for every thread.
    void work(SavedNoteSearchService::NotesCache& met) {
        try {
            SavedNoteSearch::Query prepared(query, locale);
            MeetingFolderWalk walk = folderWalk(archiveRoot);
            for (std::size_t run = nextRun++; run < runsDone.size() && !halted; run = nextRun++) {
                searchRun(run, walk, prepared, met);
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
            halted = true;
            changed.notify_all();
        }
    }

    // Searches the meetings of one run into their slots.
    void searchRun(std::size_t run, MeetingFolderWalk& walk, SavedNoteSearch::Query& prepared,
                   SavedNoteSearchService::NotesCache& met) {
        const std::size_t end = std::min(order.size(), (run + 1) * meetingsPerRun);
        for (std::size_t index = run * meetingsPerRun; index < end; ++index) {
            searchOne(index, walk, prepared, met);
        }
        const std::lock_guard lock(mutex);
        runsDone[run] = true;
        changed.notify_all();
    }

    void searchOne(std::size_t index, MeetingFolderWalk& walk, SavedNoteSearch::Query& prepared,
                   SavedNoteSearchService::NotesCache& met) {
        checkCancellation();
        const ArchiveEntry& entry = *order[index];
        if (!isFinished(entry.meeting.state)) {
            return;
        }
        Slot& slot = slots[index];
        slot.problem = searchMeeting(entry, walk, prepared, started, cache, met, checkCancellation,
                                     [&](const Meeting& meeting, const fs::path& folder,
                                         const std::shared_ptr<const std::vector<MomentMarker>>& notes,
                                         const MomentMarker& note, std::string snippet) {
                                         slot.matches.push_back(
                                             {meeting.id(), meeting.title(), folder, notes, &note, std::move(snippet)});
                                         return true;
                                     })
                           .problem;
    }

    // Waits for the run to be done; false when the search failed first.
    bool waitFor(std::size_t run) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return runsDone[run] || failure; });
        return runsDone[run] && !failure;
    }

    bool isDone(std::size_t run) {
        const std::lock_guard lock(mutex);
        return runsDone[run];
    }

    // Ends the search: no helper starts any more, and those working stop
    // after their meeting and are waited for.
    void end() {
        std::unique_lock lock(mutex);
        halted = true;
        ended = true;
        changed.wait(lock, [&] { return working == 0; });
    }

    const std::vector<const ArchiveEntry*>& order;
    const fs::path& archiveRoot;
    const std::string query;
    const std::string locale;
    const timespec started;
    const SavedNoteSearchService::NotesCache* cache;
    const std::function<void()>& checkCancellation;
    std::vector<Slot> slots;
    std::atomic<std::size_t> nextRun{0};
    std::atomic<bool> halted{false};

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> runsDone;                    // under `mutex`
    bool ended = false;                            // under `mutex`
    int working = 0;                               // under `mutex`
    std::exception_ptr failure;                    // under `mutex`
    SavedNoteSearchService::NotesCache helpersMet; // under `mutex`
};

} // namespace

SavedNoteSearchResults SavedNoteSearchService::searchNow(const fs::path& archiveRoot, std::vector<ArchiveEntry> entries,
                                                         const std::string& query, std::int64_t limit,
                                                         const std::function<void()>& checkCancellation,
                                                         NotesCache* cache, WorkerPool* helpers) {
    checkCancellation();
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    NotesCache met;
    const std::string trimmedQuery = text::trimmed(query);
    if (trimmedQuery.empty()) {
        return {};
    }
    const auto effectiveLimit = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, maximumHits));
    // The rows are ordered through pointers: moving whole meetings about
    // cost more than searching the notes of a search that stops early.
    std::vector<const ArchiveEntry*> order;
    order.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        order.push_back(&entry);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ArchiveEntry* a, const ArchiveEntry* b) { return searchedBefore(*a, *b); });
    const std::string locale = currentLocale();
    Gathered gathered(effectiveLimit);

    if (helpers && order.size() >= meetingsWorthSharing) {
        const auto shared =
            std::make_shared<SharedSearch>(order, archiveRoot, trimmedQuery, locale, started, cache, checkCancellation);
        struct Ending {
            SharedSearch& search;
            ~Ending() { search.end(); }
        } ending{*shared};
        for (int helper = 0; helper < helperThreads; ++helper) {
            helpers->submit([shared](std::stop_token) { shared->help(); });
        }
        // This thread takes runs like a helper and, after each, hands on
        // the runs done so far in order, so that a search that reaches its
        // limit early ends early.
        SavedNoteSearch::Query prepared(trimmedQuery, locale);
        MeetingFolderWalk walk = folderWalk(archiveRoot);
        std::size_t handedOn = 0;
        bool cut = false;
        const auto handOn = [&](bool wait) {
            while (!cut && handedOn < shared->runsDone.size()) {
                if (!(wait ? shared->waitFor(handedOn) : shared->isDone(handedOn))) {
                    return;
                }
                const std::size_t end = std::min(order.size(), (handedOn + 1) * meetingsPerRun);
                for (std::size_t index = handedOn * meetingsPerRun; index < end && !cut; ++index) {
                    SharedSearch::Slot& slot = shared->slots[index];
                    for (SharedSearch::Match& match : slot.matches) {
                        if (!gathered.add(match.meetingID, match.title, match.folder, *match.note,
                                          std::move(match.snippet))) {
                            cut = true;
                            break;
                        }
                    }
                    if (!cut && slot.problem) {
                        gathered.results.problems.push_back(std::move(*slot.problem));
                    }
                }
                ++handedOn;
            }
        };
        for (std::size_t run = shared->nextRun++; run < shared->runsDone.size() && !cut && !shared->halted;
             run = shared->nextRun++) {
            shared->searchRun(run, walk, prepared, met);
            handOn(false);
        }
        handOn(true);
        shared->end();
        if (cut) {
            keepNotes(cache, std::move(met), false);
            keepNotes(cache, std::move(shared->helpersMet), false);
            return std::move(gathered.results);
        }
        if (shared->failure) {
            std::rethrow_exception(shared->failure);
        }
        for (auto& [file, notes] : shared->helpersMet) {
            met.insert_or_assign(file, std::move(notes));
        }
    } else {
        // Made ready once: normalising the query and setting up its search
        // for every note and title cost a third of a search that read
        // every file.
        SavedNoteSearch::Query prepared(trimmedQuery, locale);
        // One walk for the whole search: meetings of one day share their
        // year, month and day folders, opened once.
        MeetingFolderWalk walk = folderWalk(archiveRoot);
        for (const ArchiveEntry* entry : order) {
            checkCancellation();
            if (!isFinished(entry->meeting.state)) {
                continue;
            }
            const MeetingSearched searched =
                searchMeeting(*entry, walk, prepared, started, cache, met, checkCancellation,
                              [&](const Meeting& meeting, const fs::path& folder,
                                  const std::shared_ptr<const std::vector<MomentMarker>>&, const MomentMarker& note,
                                  std::string snippet) { return gathered.add(meeting, folder, note, std::move(snippet)); });
            if (searched.stopped) {
                keepNotes(cache, std::move(met), false);
                return std::move(gathered.results);
            }
            if (searched.problem) {
                gathered.results.problems.push_back(*searched.problem);
            }
        }
    }
    checkCancellation();
    keepNotes(cache, std::move(met), true);
    return std::move(gathered.results);
}

SavedNoteSearchHit SavedNoteSearchService::openNow(const fs::path& archiveRoot, const SavedNoteSearchHit& hit,
                                                   const std::function<void()>& checkCancellation) {
    checkCancellation();
    MeetingFolderWalk walk = folderWalk(archiveRoot);
    const auto [folder, descriptor, meeting] = validatedMeeting(walk, hit.directory, hit.meetingID, checkCancellation);
    const std::vector<MomentMarker> notes = markers(descriptor, folder, meeting.id(), checkCancellation);
    const auto note = std::find_if(notes.begin(), notes.end(),
                                   [&](const MomentMarker& marker) { return marker.id == hit.marker.id; });
    if (note == notes.end()) {
        throw CatalogError::invalid("This saved note was removed. Search again to see the current notes.");
    }
    checkCancellation();
    return {meeting.id(), meeting.title(), folder, *note, SavedNoteSearch::preview(*note)};
}

SavedNoteSearchService::CheckedMeeting SavedNoteSearchService::validatedMeeting(
    MeetingFolderWalk& walk, const fs::path& folder, const std::string& meetingID,
    const std::function<void()>& checkCancellation) {
    return checkedManifest(walk.walk(folder, checkCancellation), meetingID);
}

namespace {

SavedNoteSearchService::CheckedMeeting checkedManifest(MeetingFolderWalk::Reached reached,
                                                       const std::string& meetingID) {
    const fs::path manifest = reached.folder / manifestName;
    Meeting meeting = Meeting::fromJSON(
        readDocument(openRegularDocument(reached.descriptor, manifestName, manifest), manifest));
    if (meetingID.empty() || meeting.id() != meetingID) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload the archive.");
    }
    if (!isFinished(meeting.state)) {
        throw CatalogError::invalid("Finish recording before opening its saved notes from search.");
    }
    return {std::move(reached.folder), reached.descriptor, std::move(meeting)};
}

} // namespace

std::vector<MomentMarker> SavedNoteSearchService::markers(int folderDescriptor, const fs::path& folder,
                                                          const std::string& meetingID,
                                                          const std::function<void()>& checkCancellation) {
    const fs::path file = folder / MomentArtifacts::fileName;
    FileDescriptor opened;
    try {
        opened = openRegularDocument(folderDescriptor, std::string(MomentArtifacts::fileName), file);
    } catch (const PosixError& error) {
        if (error.code() == ENOENT || error.code() == ENOTDIR) {
            return {}; // a meeting without saved notes
        }
        throw;
    }
    checkCancellation();
    return MomentArtifacts::decode(readDocument(opened, file), meetingID);
}

} // namespace mirvak
