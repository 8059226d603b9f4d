#include "MirvakCore/analytics/SentimentArtifacts.h"

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"

#include <cerrno>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

fs::path SentimentArtifacts::sidecarURL(const std::string& transcriptID, const fs::path& folder) {
    if (!SentimentDocument::isValidTranscriptID(transcriptID) || !folder.is_absolute()) {
        throw CatalogError::invalid("Invalid sentiment location");
    }
    return folder / "sentiment" / (transcriptID + ".json");
}

std::optional<SentimentDocument> SentimentArtifacts::load(const std::string& transcriptID, const fs::path& folder) {
    const fs::path sidecar = sidecarURL(transcriptID, folder);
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

} // namespace mirvak
