#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/platform/Date.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The only code that reads and writes a meeting's `action-items.json`,
// which lies directly in the meeting folder beside the manifest.
//
// Writes: `refresh` and `apply` hold an exclusive lock on the meeting
// folder (`FolderLock`) from reading the file to replacing it, so a scan
// of the catalog service and an edit of the review screens, in one process
// or two, never lose each other's changes. Every write replaces the whole
// file atomically. Reads (`load`, `hasTranscripts`) take no lock and see
// the previous or the new file, never a part. `save` alone does not lock:
// callers that read before saving use `apply`.
//
// Errors. `CatalogError::invalid`:
// - "The action items file must remain inside its meeting folder." when
//   the name resolves elsewhere or is a symbolic link;
// - "The action items file is not a regular file." for a folder, FIFO or
//   device of that name (never opened, so nothing blocks);
// - the document and item messages of `ActionItemsDocument::validate` and
//   of the edits.
// A status that cannot be read for another reason than absence is a
// `PosixError` naming the file; read, decoding, transcript and write errors
// pass through unchanged. A failed operation leaves the file as it was; a
// file from a newer version is never overwritten.
struct ActionItemArtifacts {
    ActionItemArtifacts() = delete;

    static constexpr std::string_view fileName = "action-items.json";

    // The validated document, or none when the meeting has no file yet.
    static std::optional<ActionItemsDocument> load(const std::filesystem::path& folder, const std::string& meetingID);
    // Validates the document against its own meeting id and writes it.
    static void save(const ActionItemsDocument& document, const std::filesystem::path& folder);
    // Whether the meeting's `transcripts` folder holds a name that does not
    // begin with "."; false when it is missing, empty or cannot be listed.
    static bool hasTranscripts(const std::filesystem::path& folder) noexcept;
    // Brings the items up to date with the latest transcript revisions:
    // extract, merge with the saved items, save. With `onlyIfStale`, a
    // document whose transcript ids and extractor version are current is
    // returned as it is, nothing written.
    static ActionItemsDocument refresh(const std::filesystem::path& folder, const Meeting& meeting, bool onlyIfStale,
                                       Date now);
    // Loads (or starts) the document, applies one edit and saves it.
    static ActionItemsDocument apply(const ActionItemChange& change, const std::filesystem::path& folder,
                                     const std::string& meetingID, Date now);
};

} // namespace mirvak
