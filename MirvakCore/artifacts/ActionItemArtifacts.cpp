/*
 * Loads, updates and saves the action items file of one meeting folder. `refresh` and `apply`
 * follow the same path: take the folder lock, load the document or start an empty one, change it
 * in memory, then save. Each document is validated on the way in by `load` and on the way out by
 * `save`, so an error at any step before the write leaves the file untouched.
 */
#include "MirvakCore/artifacts/ActionItemArtifacts.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemExtractor.h"
#include "MirvakCore/artifacts/ActionItemMerge.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FolderLock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

// Both `load` and `save` get their path here, so neither can reach a file outside the folder.
fs::path documentFile(const fs::path& folder) {
    const auto file = Archive::safeMediaURL(ActionItemArtifacts::fileName, folder);
    if (!file) {
        throw CatalogError::invalid("The action items file must remain inside its meeting folder.");
    }
    return *file;
}

ActionItemsDocument emptyDocument(const std::string& meetingID, std::int64_t extractorVersion) {
    return ActionItemsDocument(meetingID, extractorVersion, std::nullopt, {}, {});
}

} // namespace

std::optional<ActionItemsDocument> ActionItemArtifacts::load(const fs::path& folder, const std::string& meetingID) {
    const fs::path file = documentFile(folder);
    struct stat status {};
    // `lstat` looks at the name itself and does not follow a link. Only ENOENT counts as "no file
    // yet": if a permission error did too, `apply` and `refresh` would start an empty document and
    // replace the saved items.
    if (::lstat(file.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw PosixError(errno, file.string(), "lstat");
    }
    if (!S_ISREG(status.st_mode)) {
        throw CatalogError::invalid("The action items file is not a regular file.");
    }
    ActionItemsDocument document = ActionItemsDocument::fromJSON(Archive::decodeJson(file));
    // Compares with the id the caller expects, so a file copied from another meeting's folder is
    // refused.
    document.validate(meetingID);
    return document;
}

void ActionItemArtifacts::save(const ActionItemsDocument& document, const fs::path& folder) {
    // Must stay ahead of the write, or an invalid document would replace a good file and then fail
    // to load.
    document.validate(document.meetingID);
    const fs::path file = documentFile(folder);
    Archive::encodeJson(document.toJSON(), file);
}

bool ActionItemArtifacts::hasTranscripts(const fs::path& folder) noexcept {
    try {
        std::error_code error;
        // With the error code, a missing folder is an ordinary false. Stepping through the entries
        // can still throw, which the catch below handles, since this method is `noexcept`.
        fs::directory_iterator entries(folder / "transcripts", error);
        if (error) {
            return false;
        }
        for (const fs::directory_entry& entry : entries) {
            if (!entry.path().filename().string().starts_with(".")) {
                return true;
            }
        }
    } catch (...) {
        // A folder that cannot be listed has no usable transcripts.
    }
    return false;
}

ActionItemsDocument ActionItemArtifacts::refresh(const fs::path& folder, const Meeting& meeting, bool onlyIfStale,
                                                 Date now) {
    // Needs a name and must precede `load`: the lock lasts until the end of the method, after
    // `save`.
    const FolderLock lock(folder);
    const std::optional<ActionItemsDocument> existing = load(folder, meeting.id());
    const std::vector<TranscriptDocument> latest =
        ActionItemExtractor::latestRevisions(TranscriptArtifacts::loadAll(folder), meeting);
    std::vector<std::string> currentIDs;
    for (const TranscriptDocument& document : latest) {
        currentIDs.push_back(document.id);
    }
    // Sorting makes the ids independent of the order in which the transcripts were loaded, both
    // for the comparison below and in the saved file.
    std::sort(currentIDs.begin(), currentIDs.end());
    if (onlyIfStale && existing && !existing->needsRefresh(currentIDs)) {
        return *existing;
    }
    const std::vector<ActionItem> extracted = ActionItemExtractor::extract(latest, meeting, now);
    // The version 0 of a new document is only a start value; the lines below replace it before
    // saving.
    ActionItemsDocument document = existing ? *existing : emptyDocument(meeting.id(), 0);
    // The saved items go into the merge along with the new ones, so earlier edits are there to be
    // taken into account.
    document.items = ActionItemMerge::merge(document.items, extracted);
    document.transcriptIDs = std::move(currentIDs);
    document.extractorVersion = ActionItemExtractor::version;
    document.extractedAt = now;
    save(document, folder);
    return document;
}

ActionItemsDocument ActionItemArtifacts::apply(const ActionItemChange& change, const fs::path& folder,
                                               const std::string& meetingID, Date now) {
    const FolderLock lock(folder);
    ActionItemsDocument document =
        load(folder, meetingID).value_or(emptyDocument(meetingID, ActionItemExtractor::version));
    // An edit that throws here skips `save`.
    document.apply(change, now);
    save(document, folder);
    return document;
}

} // namespace mirvak
