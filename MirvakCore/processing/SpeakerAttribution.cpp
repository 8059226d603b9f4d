/*
 * Applies a meeting's recorded speaker samples to a transcript without ever letting a standard
 * exception reach the caller. The samples are loaded first, then applied to a copy; a failure at
 * either step leaves a warning file and a false result.
 */
#include "MirvakCore/processing/SpeakerAttribution.h"

#include "MirvakCore/processing/ProcessingFolders.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/processing/SpeakerAttributor.h"

#include <exception>

namespace mirvak {

namespace fs = std::filesystem;

void writeSpeakerAttributionWarning(const fs::path& directory) {
    try {
        createProcessingFolder(directory);
        writeFileAtomically(directory / speakerAttributionWarningFile, std::string(speakerAttributionWarning) + "\n");
    } catch (const std::exception&) {
        // The transcript matters more than the note about its speakers.
    }
}

bool applySpeakerAttribution(TranscriptDocument& document, const fs::path& directory, std::string_view sourceKind) {
    try {
        fs::path root = directory;
        // Climbs one folder per level and stops early once only the file system root, or nothing,
        // is left.
        for (std::size_t level = 0; level < Archive::meetingFolderDepth && root.has_relative_path(); ++level) {
            root = root.parent_path();
        }
        const std::vector<SpeakerSample> samples = SpeakerArtifacts::load(directory, root);
        if (!samples.empty()) {
            // Works on a copy, so an exception halfway cannot leave the caller's document partly
            // attributed.
            TranscriptDocument attributed = document;
            SpeakerAttributor::apply(attributed, samples, sourceKind);
            document = std::move(attributed);
        }
        return true;
    } catch (const std::exception&) {
        writeSpeakerAttributionWarning(directory);
        return false;
    }
}

} // namespace mirvak
