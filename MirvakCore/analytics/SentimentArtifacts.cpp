/*
 * Stores and reads sentiment documents as one JSON file per transcript revision. Loading and
 * saving both derive the path from the transcript id and check the folder before touching the
 * file. Validation runs after decoding and before writing, and a save becomes visible only through
 * its final rename.
 */
#include "MirvakCore/analytics/SentimentArtifacts.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/FolderBelow.h"
#include "MirvakCore/platform/Uuid.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// The sentiment folder must be a real folder of the meeting: a link there
// would carry sidecars (and reads) outside the library.
void checkSentimentFolder(const fs::path& sidecar) {
    struct stat status {};
    // `lstat` looks at the entry itself, so a link to a real folder is still refused. A failed
    // call passes, since the folder may not exist yet; the callers deal with that.
    if (::lstat(sidecar.parent_path().c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        throw CatalogError::invalid("Invalid sentiment location");
    }
}

} // namespace

fs::path SentimentArtifacts::sidecarURL(const std::string& transcriptID, const fs::path& folder) {
    // The id becomes a file name, so it is checked before any path is built from it.
    if (!SentimentDocument::isValidTranscriptID(transcriptID) || !folder.is_absolute()) {
        throw CatalogError::invalid("Invalid sentiment location");
    }
    return folder / "sentiment" / (transcriptID + ".json");
}

std::optional<SentimentDocument> SentimentArtifacts::load(const std::string& transcriptID, const fs::path& folder) {
    const fs::path sidecar = sidecarURL(transcriptID, folder);
    checkSentimentFolder(sidecar);
    struct stat status {};
    if (::lstat(sidecar.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw PosixError(errno, sidecar.string(), "Read the sentiment sidecar");
    }
    if (!S_ISREG(status.st_mode)) {
        throw CatalogError::invalid("Sentiment sidecar has an unexpected file type");
    }
    SentimentDocument document = Archive::decode<SentimentDocument>(sidecar);
    document.validate();
    if (document.transcriptID != transcriptID) {
        throw CatalogError::invalid("Sentiment sidecar does not match its transcript revision");
    }
    return document;
}

void SentimentArtifacts::save(const SentimentDocument& document, const fs::path& folder) {
    document.validate();
    const fs::path sidecar = sidecarURL(document.transcriptID, folder);
    checkSentimentFolder(sidecar);
    try {
        // The folder may have changed since the check above, so a link met here (ELOOP) is
        // reported with the same error as one found there.
        openFolderBelow(folder, "sentiment", true, "Create the sentiment folder");
    } catch (const PosixError& error) {
        if (error.code() == ELOOP) {
            throw CatalogError::invalid("Invalid sentiment location");
        }
        throw;
    }
    // Staged beside the target so the rename stays within one file system and replaces the old
    // file in one step. The random name keeps simultaneous saves apart.
    const fs::path staging = sidecar.parent_path() / (".staging-" + Uuid::random().text() + ".json");
    try {
        Archive::encode(document, staging);
        if (std::rename(staging.c_str(), sidecar.c_str()) != 0) {
            throw PosixError(errno, sidecar.string(), "Save the sentiment sidecar");
        }
    } catch (...) {
        // The overload taking an error code does not throw on a failed removal, so the original
        // error is the one that reaches the caller.
        std::error_code ignored;
        fs::remove(staging, ignored);
        throw;
    }
}

} // namespace mirvak
