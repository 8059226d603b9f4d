// WebVTT export of one transcript revision. Between the user's choice and
// the write the meeting may change (a newer file under the revision's id,
// the track gone, the meeting trashed), so the selection is proven before
// converting and again immediately before the file is moved into place.

#include "Mirvak/catalog/service/CatalogService.h"

#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include <algorithm>

namespace mirvak {

namespace fs = std::filesystem;

std::future<void> CatalogService::exportSubtitles(TranscriptDocument document, ArchiveEntry entry,
                                                  fs::path destination, std::stop_token stop) {
    return perform(std::move(stop), [this, document = std::move(document), entry = std::move(entry),
                                     destination = std::move(destination)](const Cancellation& cancellation) {
        exportSubtitlesNow(document, entry, destination, cancellation);
    });
}

// The caller supplies the encoding taken when the revision was chosen; it must come from
// canonicalEncoding, or the comparison with the stored revision fails.
std::future<void> CatalogService::checkSubtitleSelection(TranscriptDocument document, std::string encoded,
                                                         ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, document = std::move(document), encoded = std::move(encoded),
                                     entry = std::move(entry)](const Cancellation& cancellation) {
        checkSubtitleSelectionNow(document, encoded, entry, cancellation);
    });
}

void CatalogService::exportSubtitlesNow(const TranscriptDocument& document, const ArchiveEntry& entry,
                                        const fs::path& destination, const Cancellation& cancellation) const {
    cancellation.check();
    document.validate();
    // Encoded once, so the check before converting and the one before the move compare the stored
    // revision with the same text.
    const std::string encoded = canonicalEncoding(document);
    checkSubtitleSelectionNow(document, encoded, entry, cancellation);
    // Checked before the conversion, so an unusable destination is refused without doing that
    // work.
    validateExportDestinationNow(destination);
    const std::string text = TranscriptArtifacts::vtt(document, [&] { cancellation.check(); });
    cancellation.check();
    // The callback repeats both checks because the meeting and the destination may have changed
    // during the conversion; a failed check leaves it as an exception. The view passed below
    // points into the local text, which lives until this function returns.
    replaceExportFile(
        destination,
        [&] {
            checkSubtitleSelectionNow(document, encoded, entry, cancellation);
            validateExportDestinationNow(destination);
        },
        std::string_view(text), cancellation.token());
}

void CatalogService::checkSubtitleSelectionNow(const TranscriptDocument& document, const std::string& encoded,
                                               const ArchiveEntry& entry, const Cancellation& cancellation) const {
    cancellation.check();
    // The track is looked up in the meeting returned here, not in the entry's copy, which may be
    // older than the track's removal.
    const Meeting meeting = exportableMeetingNow(entry.directory, entry.meeting.id());
    const bool hasTrack = std::any_of(meeting.sources.begin(), meeting.sources.end(),
                                      [&](const Source& source) { return source.id == document.sourceID; });
    if (document.meetingID != meeting.id() || !hasTrack) {
        throw CatalogError::invalid(
            "The selected transcript no longer matches this meeting and track. Reload the meeting before exporting.");
    }
    const std::optional<TranscriptDocument> stored = TranscriptArtifacts::loadRevision(document.id, entry.directory);
    // An equal id is not enough: a file rewritten under the same id with one word changed has
    // another encoding and is refused. Both sides go through the same encoder, so the layout of
    // the stored file plays no part.
    if (!stored || canonicalEncoding(*stored) != encoded) {
        throw CatalogError::invalid(
            "The selected transcript revision changed or was removed. Reload the meeting before exporting.");
    }
    // Reading the revision may take a while, so a cancel that came meanwhile stops the caller from
    // going on to convert or replace.
    cancellation.check();
}

} // namespace mirvak
