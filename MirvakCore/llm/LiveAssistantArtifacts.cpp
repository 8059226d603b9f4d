/*
 * Loads and saves one meeting's assistant file, with both paths resolving the name through the
 * same check before touching the disk. Loading decodes, validates and then settles unfinished
 * exchanges in memory.
 */
#include "MirvakCore/llm/LiveAssistantArtifacts.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <cerrno>

#include <sys/stat.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

fs::path assistantFile(const fs::path& folder) {
    const auto file = Archive::safeMediaURL(LiveAssistantArtifacts::fileName, folder);
    if (!file) {
        throw CatalogError::invalid("The assistant file must remain inside its meeting folder.");
    }
    return *file;
}

} // namespace

LiveAssistantDocument LiveAssistantArtifacts::load(const fs::path& folder, const std::string& meetingID) {
    const fs::path file = assistantFile(folder);
    struct stat status {};
    // Only a missing entry starts a new document; other lstat errors go on to decoding instead of
    // passing for an empty history. lstat does not follow links, so a dangling link counts as
    // present.
    if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT) {
        return LiveAssistantDocument(meetingID);
    }
    LiveAssistantDocument document = LiveAssistantDocument::fromJSON(Archive::decodeJson(file));
    document.validate(meetingID);
    for (LiveAssistantExchange& exchange : document.exchanges) {
        if (exchange.status == LiveAssistantExchange::Status::pending) {
            exchange.status = LiveAssistantExchange::Status::failed;
            exchange.answer.clear();
            exchange.failure = "Interrupted before the answer finished.";
        }
    }
    return document;
}

void LiveAssistantArtifacts::save(const LiveAssistantDocument& document, const fs::path& folder) {
    // Runs before the write, so a refused document never replaces the stored one.
    document.validate(document.meetingID);
    Archive::encodeJson(document.toJSON(), assistantFile(folder));
}

} // namespace mirvak
