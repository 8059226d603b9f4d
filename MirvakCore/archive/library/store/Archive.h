#pragma once

#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/archive/library/store/LibraryFolders.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

class ManifestMemo;

// One library of meetings, named by its root folder, with the basic
// operations on its meeting folders: naming and creating them, reading and
// writing manifests, the one writing rule of stored JSON documents, the
// per-meeting event journal, media digests, free space, the walk that lists
// the library and the safe location of a media file named by a record.
//
// Layout below the root:
//   <yyyy>/<MM>/<dd>/<yyyyMMdd'T'HHmmss'Z'>_<meeting id>/   one meeting
//       manifest.json, events.jsonl, <UUID>.mov, <UUID>.segment.json, …
//   .trash/                                                 never listed
// Day folders use the machine's time zone when the folder is made, the
// stamp always UTC; both Gregorian with ASCII digits whatever the locale.
//
// All operations are synchronous, take no lock and may run on any thread;
// several processes write one meeting folder at once, which the atomic
// manifest replacement and whole-line journal appends make safe. Symbolic
// links are never followed where the last component of a document, the
// journal or a media file is concerned.
class Archive {
public:
    // `folders` serves the library walk (`sessions`); the system's unless
    // a test passes its own.
    explicit Archive(std::filesystem::path root, std::shared_ptr<const LibraryFolders> folders = {});

    // How many folders below the root a meeting folder lies:
    // "yyyy/MM/dd/<stamp>_<id>".
    static constexpr std::size_t meetingFolderDepth = 4;

    // The deepest folder the library walk enters. A meeting moved by hand
    // may lie deeper than `meetingFolderDepth` and still counts; a chain of
    // folders deeper than this is reported as a folder that cannot be
    // read, so no planted tree can exhaust the walk's descriptors.
    static constexpr std::size_t maximumWalkDepth = 256;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path trashRoot() const { return root_ / ".trash"; }

    // Fixed for the life of the process once first asked for.
    static const std::filesystem::path& applicationSupportRoot(); // $XDG_DATA_HOME/Mirvak
    static const std::filesystem::path& legacyRoot();             // applicationSupportRoot/Archive
    static const std::filesystem::path& defaultRoot();            // <XDG videos folder>/Mirvak

    // Where a library keeps its support files (the catalog among them): the
    // application-support folder for the default and legacy roots, the
    // root's parent folder for any other library.
    static std::filesystem::path supportRoot(const std::filesystem::path& root);

    // The meeting's folder below any root: "yyyy/MM/dd/<stamp>_<id>".
    // Throws `CatalogError` for an id that would name another place.
    static std::filesystem::path relativeMeetingFolder(const Meeting& meeting);

    // Creates the meeting's folder with every missing parent (an existing
    // folder is reused), writes its manifest and journals "created".
    // Whatever was made stays when a later step fails. Refuses day folders
    // that are symbolic links, since they could place the meeting outside
    // the library.
    std::filesystem::path create(const Meeting& meeting) const;

    static Meeting read(const std::filesystem::path& folder);
    static void save(const Meeting& meeting, const std::filesystem::path& folder);

    // The writing rule of stored documents: pretty-printed JSON with sorted
    // keys, ISO 8601 dates, replacing the file atomically. The folder must
    // exist.
    template <class T>
    static void encode(const T& value, const std::filesystem::path& file) {
        // Filled in once it exists: when a to_json throws part way, what it
        // made so far goes with `encoded`. Constructing the JSON value from
        // `value` directly would leak it, since that constructor never
        // finishes and its object is never destroyed.
        nlohmann::json encoded;
        nlohmann::adl_serializer<T>::to_json(encoded, value);
        encodeJson(encoded, file);
    }
    static void encodeJson(const nlohmann::json& value, const std::filesystem::path& file);

    // The matching reading rule. Throws `PosixError` for read failures and
    // for a file of more than `maximumBytes` (EFBIG, checked before it is
    // read), `CatalogError` when the file is a symbolic link or not a
    // regular file, and `json::DecodingError` for text that does not
    // decode (a byte after the JSON value included).
    template <class T>
    static T decode(const std::filesystem::path& file, std::int64_t maximumBytes = documentLimits::document) {
        return json::decode<T>(decodeJson(file, maximumBytes));
    }
    static nlohmann::json decodeJson(const std::filesystem::path& file,
                                     std::int64_t maximumBytes = documentLimits::document);

    // Appends one line to the folder's `events.jsonl`: compact JSON with
    // exactly the keys detail, kind, uptime and utc, written whole in one
    // append and synchronised to the device before returning. Never
    // creates the folder. When writing or synchronising fails (a full
    // disk), the bytes of this append are cut off again, so the journal is
    // left as it was and the next line does not join a torn one, unless
    // another process has appended behind them meanwhile; then they stay as
    // a torn line that readers skip.
    static void event(std::string_view kind, std::string_view detail, const std::filesystem::path& folder);

    // The lines of the folder's `events.jsonl` that are whole JSON objects,
    // in journal order. A torn line (the last one without its line feed, or
    // any line that does not decode) is skipped and the lines after it are
    // still read. No journal is no events; other read failures throw
    // `PosixError`, and a journal that is a link or not a regular file
    // throws `CatalogError`.
    static std::vector<nlohmann::json> events(const std::filesystem::path& folder);

    // SHA-256 of a file as 64 lower-case hexadecimal digits. Only a regular
    // file is read: a symbolic link, FIFO or device is refused at once with
    // `CatalogError`; open and read failures throw `PosixError`.
    static std::string hash(const std::filesystem::path& file);

    // Free bytes of the volume holding the location.
    static std::int64_t availableBytes(const std::filesystem::path& location);

    using ReportCallback = std::function<void(const std::filesystem::path& location, const Error& error)>;
    using Session = std::pair<std::filesystem::path, Meeting>;

    // Every folder outside `.trash` that holds a `manifest.json`, from the
    // root itself down to the depth of meeting folders (four levels), with
    // its meeting, newest start first (equal starts keep the walk's order).
    // Folders below that depth are not entered. A missing root is an empty
    // library.
    // With a report callback, unreadable manifests and folders are reported
    // and skipped; without one the first of them fails the whole listing.
    // A stop requested on `stop` ends the walk at the next entry with
    // `CancellationError`.
    std::vector<Session> sessions(const ReportCallback& report = {}, std::stop_token stop = {}) const;

    // What one listing found, for the next listing of the same library to
    // reuse. A manifest whose file still has the same device, inode, type,
    // size and modification and change times (to the nanosecond) is not
    // decoded again; a folder with the same identity has the same entries,
    // so its listing (which of them are folders and where the manifest is)
    // is taken over without listing or examining them again. A manifest or
    // folder changed in the same clock tick as the listing that met it could
    // change again in that tick without its times showing it, so such a
    // manifest is read again and compared byte for byte, and such a folder
    // is listed again. Used by one thread at a time; a listing keeps only
    // what it met.
    struct ManifestCache {
        struct Identity {
            std::uint64_t device = 0;
            std::uint64_t inode = 0;
            std::int64_t size = -1;
            std::int64_t modifiedSeconds = 0;
            std::int64_t modifiedNanoseconds = 0;
            std::int64_t changedSeconds = 0;
            std::int64_t changedNanoseconds = 0;
            std::uint32_t mode = 0;
            bool operator==(const Identity&) const = default;
            static Identity of(const struct stat& status);
        };
        struct Decoded {
            Identity identity;
            std::shared_ptr<const Meeting> meeting;
            // Whether the file's times were older than the listing that read
            // it; the bytes read are kept only when they were not.
            bool settled = false;
            std::string bytes;
        };
        // The entries of a folder the walk looks at, in name order: the
        // manifest and the folders below.
        struct Folder {
            Identity identity;
            bool settled = false;
            std::vector<std::string> names;
            std::vector<bool> isFolder;
        };
        std::unordered_map<std::string, Decoded> manifests; // by the manifest's path
        std::unordered_map<std::string, Folder> folders;    // by the folder's path
        std::size_t decodedByLastListing = 0;
        std::size_t foldersListedByLastListing = 0;
        bool listedBefore = false;
    };
    // The same listing, reusing and then refreshing `cache`.
    // A stopped listing leaves `cache` as it was.
    std::vector<Session> sessions(const ReportCallback& report, ManifestCache& cache, std::stop_token stop = {}) const;

    // The same listing with each meeting shared instead of copied: the
    // caller holds the very meeting `cache` keeps.
    //
    // Every copy of one Archive also shares a memo of what its listings
    // through a cache decoded (by the manifest's path and file identity,
    // holding nothing alive itself), which such a listing looks in before
    // it decodes a manifest: two caches of one library, such as the
    // recorder's and the catalog's, then hold one copy of each meeting.
    // Only manifests whose times lay before the listing that decoded them
    // are memoised. Safe to use from several threads at once.
    using SharedSession = std::pair<std::filesystem::path, std::shared_ptr<const Meeting>>;
    std::vector<SharedSession> sharedSessions(const ReportCallback& report, ManifestCache& cache,
                                              std::stop_token stop = {}) const;
    // The same, or nothing when the listing met exactly the manifests the
    // last listing through `cache` met, none of them changed, and nothing
    // was reported: the caller's rows of that listing still hold.
    std::optional<std::vector<SharedSession>> sessionsIfChanged(const ReportCallback& report, ManifestCache& cache,
                                                                std::stop_token stop = {}) const;
    // Puts `meeting`, a copy the caller keeps anyway (an aliasing pointer
    // into its own rows, say), in place of the meeting the last listing
    // through `cache` found in `folder`'s manifest, in the cache and in the
    // memo, so that no listing holds a copy of its own any more. Does
    // nothing and answers false when the cache has no such meeting or it
    // differs from `meeting`.
    bool shareMeeting(ManifestCache& cache, const std::filesystem::path& folder,
                      std::shared_ptr<const Meeting> meeting) const;

    // The location of a media file a stored record names, when the name is a
    // plain file name of this folder and not a symbolic link; nothing
    // otherwise. The file need not exist.
    static std::optional<std::filesystem::path> safeMediaURL(std::string_view name,
                                                             const std::filesystem::path& folder);

    // The check before any change of one meeting's documents: `folder`
    // (with "." and ".." resolved) must lie strictly inside the root and
    // outside `.trash`, and the root and every folder from it down to
    // `folder` must be a real folder, not a symbolic link. Refusals are
    // CatalogError::invalid; a folder that cannot be read throws PosixError.
    void validateMeetingFolder(const std::filesystem::path& folder) const;

    // Told of the meeting after renameMeeting succeeded, with its folder:
    // the seam through which a catalog keeps its copy of the title current.
    // Runs after the manifest was saved, so an observer that must not fail
    // the rename catches its own errors.
    using RenameObserver = std::function<void(const Meeting& renamed, const std::filesystem::path& folder)>;

    // Gives a finished meeting the title a user chose: validates the title
    // (MeetingTitle), checks the folder, that its own regular manifest still
    // holds the meeting `meetingID` with the title the caller last saw
    // (`expectedTitle`) and that the recording is finished, then sets
    // "title" and "titleEditedByUser" in the stored JSON object, keeping
    // every key this version does not know, and replaces the manifest
    // atomically unless its bytes changed meanwhile. The same title writes
    // nothing. `checkCancellation` runs just before the write; what it
    // throws is passed on and nothing is written. Refusals are
    // CatalogError::invalid; file-system and decoding errors pass through.
    Meeting renameMeeting(const std::filesystem::path& folder, std::string_view meetingID,
                          std::string_view expectedTitle, std::string_view title,
                          const std::function<void()>& checkCancellation = {},
                          const RenameObserver& renamed = {}) const;

    // Links a finished meeting to a calendar event, or unlinks it (no
    // event), in its manifest, and returns the meeting as it now stands.
    // Every check comes before anything is written:
    // 1. the folder (with "." and ".." resolved) passes
    //    validateMeetingFolder;
    // 2. its manifest is a regular file of its own, else "The meeting
    //    manifest must be a regular file.";
    // 3. the manifest decodes (decoding errors pass through) and names
    //    `meetingID` with a finished recording, else "Finish recording
    //    before changing its calendar event.";
    // 4. an `automatic` link changes nothing and returns the stored meeting
    //    when the user reviewed the link or an event is already linked;
    // 5. the stored JSON object (else "Invalid meeting manifest.") gets the
    //    event under "calendarEvent" or loses that key, keeping every other
    //    key, also those this version does not know; a link by hand (not
    //    `automatic`) also stores "calendarLinkReviewed" true;
    // 6. with `useEventTitle`, an event, a title the user never edited and
    //    `expectedTitle` equal to the stored title, the event's title
    //    becomes the meeting's when MeetingTitle accepts it (a refused one
    //    is left out silently);
    // 7. `checkCancellation` runs; what it throws is passed on and nothing
    //    is written;
    // 8. when the manifest's bytes changed since they were read, "The
    //    meeting changed. Reload it and try again."; else it is replaced
    //    atomically.
    // Refusals are CatalogError::invalid; file-system errors pass through.
    // A writer between the last comparison and the replacement is not
    // detected, as with the other manifest changes.
    Meeting setCalendarEvent(const std::filesystem::path& folder, std::string_view meetingID,
                             const std::optional<CalendarEvent>& event, bool automatic,
                             const std::optional<std::string>& expectedTitle, bool useEventTitle,
                             const std::function<void()>& checkCancellation = {}) const;

    // Moves a finished meeting's folder into `.trash/<UUID>/` with a record
    // of its place relative to the root (`.mirvak-restore.json`), once the
    // folder is a real folder strictly inside the library and outside the
    // Trash, and its own manifest names `meetingID`. Returns the entry.
    // Refusals are ArchiveTrashError::invalid; file-system and decoding
    // errors pass through.
    std::filesystem::path moveToTrash(const std::filesystem::path& folder, std::string_view meetingID) const;

    // The Trash's entries with their meetings, newest start first. With a
    // report callback, damaged entries (stray files, unreadable manifests,
    // unfinished recordings) are reported and skipped; without one the
    // first of them fails the listing. A Trash that is not a real folder of
    // this library always fails it.
    std::vector<Session> trashedSessions(const ReportCallback& report = {}) const;

    // Moves a Trash entry back to its recorded place, or to the place its
    // manifest names when the record is missing, and returns that folder.
    // Refuses, leaving the entry in the Trash, when the meeting is already in
    // the library, the path is invalid, passes through a symbolic link,
    // leaves the library or is occupied; nothing is ever replaced.
    std::filesystem::path restoreFromTrash(const std::filesystem::path& entry, std::string_view meetingID) const;

    // Brings the folder of a capture that did not end normally into a
    // closed state: adds every segment whose `.segment.json` record is
    // proven by its media (size and SHA-256), turns recording or paused
    // into incomplete with a warning and a "recovered" journal line, and
    // leaves every other file alone, except the folder's abandoned
    // temporary files and transcript staging folders (the ones
    // `removeAbandonedTemporaries` would remove), which go first, and the
    // user's corrections a withdrawal set aside, which go back
    // (`TranscriptArtifacts::restoreSetAsideCorrections`; a failure there
    // is logged). The manifest is written only when the repair changed it,
    // so running it again changes nothing. Returns the meeting as stored.
    Meeting recover(const std::filesystem::path& folder) const;

    // Removes what writers that were killed part way left behind, for a
    // library being opened: temporary files of document replacement
    // (".mirvak-<UUID>.tmp") in the root and in every folder down to the
    // meeting folders, transcript staging folders
    // ("transcripts/.staging-<UUID>") with the files in them, and work
    // folders of killed processing workers ("processing/work/<name>", those
    // no worker holds locked) with everything in them. Only items
    // with exactly those names, of the right type (never a symbolic link,
    // never followed through one) and untouched for more than ten minutes
    // are removed; `.trash` is left alone. Never throws: an item that cannot
    // be removed is logged and stays. A stop requested on `stop` ends the
    // sweep before the next folder; the next opening sweeps the rest.
    void removeAbandonedTemporaries(std::stop_token stop = {}) const;

private:
    // An absolute path with "." and ".." resolved lexically and no trailing
    // separator; empty for an empty path, which names no folder at all.
    static std::filesystem::path standardized(const std::filesystem::path& path);

    std::optional<std::vector<SharedSession>> listSessions(const ReportCallback& report, ManifestCache* cache,
                                                           bool nothingWhenUnchanged, std::stop_token stop) const;

    std::filesystem::path root_;
    std::shared_ptr<const LibraryFolders> folders_;
    // The memo of decoded manifests every copy of this Archive shares.
    std::shared_ptr<ManifestMemo> memo_;
};

} // namespace mirvak
