#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Transcript revisions on disk. Every revision of every source of a meeting
// lives in its own folder `transcripts/<revision id>/` inside the meeting
// folder, holding `transcript.json` (the document) and `transcript.vtt` (its
// WebVTT rendering). A revision folder is written once under a staging name
// (`transcripts/.staging-<UUID>/`) and published with a rename that never
// replaces anything; it is never rewritten afterwards. Other code reaches
// revisions only through these functions, never by building the paths.
//
// Writers of a meeting's revisions (a correction, the names a transcription
// writes into the meeting's other tracks, speaker labels) build each new
// revision on the newest one of its source, so each holds the meeting's
// `WriteLock` from reading the revisions it builds on until its own is
// published: what it builds on is then still the newest when it writes.
// Readers take no lock.
struct TranscriptArtifacts {
    enum class EntryType {
        directory,
        regularFile,
    };

    // The write lock of one meeting's revisions, across threads and
    // processes: `flock(LOCK_EX)` on its `transcripts` folder (made when
    // missing, never followed when it is a link), held until the object
    // goes away. A holder that dies releases it with its descriptor.
    // Holders write a revision or two and let go; a wait longer than
    // `longestWait` means a holder that is stopped or hung, and the writer
    // gives up rather than keep the user (and whatever queue it serves)
    // waiting without end: it throws an `Error` with `busyMessage`, having
    // written nothing. The wait is a blocked flock request of a thread of
    // its own: one given up on is left to that thread, which lets the lock
    // go the moment it is granted.
    // Locks of one meeting never nest: a thread that holds one and asks for
    // another waits for itself until it gives up. Throws
    // CatalogError::invalid with the artifact file-type error for a linked
    // `transcripts` folder, and PosixError when the meeting folder is
    // missing or the lock fails.
    class WriteLock {
    public:
        static constexpr std::chrono::seconds longestWait{5};
        static constexpr std::string_view busyMessage =
            "This meeting\u2019s transcripts are being written by another task that has not finished in 5 seconds. "
            "Try again in a moment.";

        explicit WriteLock(const std::filesystem::path& meetingFolder);

    private:
        // The lock on another description of `transcripts` (the open
        // `folder`), waited for at most `longestWait`.
        static FileDescriptor lockWithin(const FileDescriptor& transcripts, const std::filesystem::path& folder);

        FileDescriptor transcripts_;
    };

    // Validates the document and publishes it as a new revision folder.
    // Throws CatalogError::invalid "Transcript revision already exists" when
    // the revision's folder exists; validation and file-system errors pass
    // through. No staging folder is left behind, whether it succeeds or
    // fails, and a failure leaves no revision folder.
    static void save(const TranscriptDocument& document, const std::filesystem::path& meetingFolder);

    // Every revision of the meeting, validated, each after its parent and
    // otherwise in `creationOrder`, the last of a source being its newest.
    // No `transcripts/` folder gives an empty list;
    // entries whose names begin with "." and symbolic links are skipped;
    // anything else that is not a valid revision fails the whole listing,
    // as does a missing or foreign parent or a lineage cycle.
    static std::vector<TranscriptDocument> loadAll(const std::filesystem::path& meetingFolder);

    // The order of revisions before each is put after its parent, as
    // positions into `revisions`: by creation time, then id, except that a
    // correction a user wrote comes after every revision of another origin
    // made from the same parent, whatever their times and ids. Two
    // revisions made from one parent at once (the names a transcription
    // writes, dated a second after their parent, and a correction made in
    // the same moment) would otherwise be ordered by their clocks and ids,
    // and the machine's text could hide the user's. Such a correction takes
    // the latest time among those siblings and comes after them at that
    // time; every other revision keeps its own time, so that revisions
    // without such forks keep their order. The one rule of what is newest,
    // for every reader of a lineage.
    static std::vector<std::size_t> creationOrder(const std::vector<TranscriptDocument>& revisions);

    // The revision ids `loadAll` would read, without reading any document:
    // the names in `transcripts/` that do not begin with "." and are not
    // symbolic links, in listing order. Failures as for `loadAll`'s listing.
    static std::vector<std::string> revisionIDs(const std::filesystem::path& meetingFolder);

    // One revision, validated, or no value when its folder does not exist.
    // Refuses a revision id that is not an identifier, and symbolic links
    // anywhere on the way. The lineage is not checked.
    static std::optional<TranscriptDocument> loadRevision(std::string_view id,
                                                          const std::filesystem::path& meetingFolder);
    // The stored text of one revision's document, read as `loadRevision`
    // reads it (the same refusals, at most `documentLimits::transcript`
    // bytes) but neither decoded nor validated; no value when its folder
    // does not exist.
    static std::optional<std::string> loadRevisionText(std::string_view id,
                                                       const std::filesystem::path& meetingFolder);

    // Moves a revision folder out of the listing: it is renamed to
    // `transcripts/.set-aside-<id>-<UUID>/`, kept as it was but skipped by
    // `loadAll` and by every other reader of the meeting's files (they
    // pass over names that begin with "."), so one broken revision does
    // not make every listing of the meeting fail. Only a user's correction
    // is ever restored (`restoreSetAsideCorrections`), and nothing removes
    // a set-aside folder: it stays inside the meeting folder for anyone
    // who wants to look at it by hand, and goes where the meeting goes (to
    // the Trash, back from it, or away with it). Returns false
    // when there is no folder of that id. Refuses an id that is not an
    // identifier; file-system errors pass through.
    static bool setAside(std::string_view id, const std::filesystem::path& meetingFolder);

    // Takes the revisions `ids` (a failed job's) out of the listing
    // together with every revision the machine alone built on them, under
    // the meeting's write lock: each is set aside as `setAside` does,
    // children before their parents, so that a listing meanwhile never
    // meets a revision without its parent. A user's words are never
    // withdrawn: a correction the user wrote (origin `userCorrection`)
    // among them stays, and so do the revisions it was made from, up to
    // the one of `ids` it descends from, and every revision built on it;
    // the newest of the track is then what the user made of it. Ids
    // without a folder are no error, and no meeting or `transcripts`
    // folder withdraws nothing. A revision whose document cannot be read
    // counts as built on nothing and written by the machine. Returns the
    // ids set aside; the wait for the lock and file-system errors pass
    // through, leaving set aside what was.
    static std::vector<std::string> withdraw(const std::vector<std::string>& ids,
                                             const std::filesystem::path& meetingFolder);

    // Brings back the user's corrections that a withdrawal set aside (an
    // older one took everything built on a failed job's revisions): each
    // correction found in a set-aside folder returns to the listing with
    // the set-aside revisions it was made from and those built on it, as
    // `withdraw` keeps them, so that the newest of its track is again what
    // the user made, unless the user has corrected the track since. What
    // the machine alone made stays set aside. Under the meeting's write
    // lock, parents before children, each by one rename that never
    // replaces an entry: a listing meanwhile never meets a revision
    // without its parent, and a run cut short leaves what the next one
    // completes. A set-aside revision whose id is listed already stays
    // where it is (no second copy), and so does a correction whose line
    // cannot be completed (a revision it was made from is in neither
    // place, cannot be read, or belongs to another track). No meeting
    // folder, `transcripts` folder or set-aside folder restores nothing,
    // without taking the lock. Returns the ids restored, parents first;
    // the wait for the lock and file-system errors pass through, leaving
    // restored what was.
    static std::vector<std::string> restoreSetAsideCorrections(const std::filesystem::path& meetingFolder);

    // Whether an entry exists at `path` without following a final symbolic
    // link: false when there is none, true when it has the expected type;
    // another type (a link included) throws CatalogError::invalid, another
    // failure of lstat throws PosixError.
    static bool entryExists(const std::filesystem::path& path, EntryType type);

    // The WebVTT rendering: "WEBVTT\n\n" and one cue per utterance.
    static std::string vtt(const TranscriptDocument& document);
    // The same, calling `checkCancellation` before each cue; what it throws
    // is passed on and no text is returned.
    static std::string vtt(const TranscriptDocument& document, const std::function<void()>& checkCancellation);

    // One cue, `index` counted from 0: its number, the time line and the
    // escaped body (in a voice span when the utterance has a speaker), each
    // ending in a line feed.
    static std::string webVTTCue(std::size_t index, const TranscriptUtterance& utterance);
    // The speaker name as a voice label: line breaks as spaces, other
    // control characters removed, trimmed and escaped.
    static std::string webVTTSpeakerLabel(std::string_view speaker);
    // "HH:MM:SS.mmm", with as many hour digits as needed.
    static std::string webVTTTimestamp(std::int64_t milliseconds);
};

} // namespace mirvak
