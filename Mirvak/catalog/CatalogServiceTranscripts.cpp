// Transcript corrections. Revisions are immutable, so a correction becomes
// a new revision of the same source that names the corrected one as its
// parent and differs only in the corrected passage.

#include "Mirvak/catalog/CatalogService.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace fs = std::filesystem;

std::future<TranscriptCorrectionResult> CatalogService::saveTranscriptCorrection(
    fs::path folder, std::string transcriptID, std::string utteranceID, std::string text,
    std::optional<std::string> speaker, bool replacesSpeaker) {
    return perform({}, [this, folder = std::move(folder), transcriptID = std::move(transcriptID),
                        utteranceID = std::move(utteranceID), text = std::move(text), speaker = std::move(speaker),
                        replacesSpeaker](const Cancellation&) {
        return saveTranscriptCorrectionNow(folder, transcriptID, utteranceID, text, speaker, replacesSpeaker);
    });
}

// All checks run before anything is written: the meeting's state, the revision, its place as the
// newest, the passage and the new values. Only then is a changed copy saved and indexed.
TranscriptCorrectionResult CatalogService::saveTranscriptCorrectionNow(const fs::path& folder,
                                                                       const std::string& transcriptID,
                                                                       const std::string& utteranceID,
                                                                       const std::string& text,
                                                                       const std::optional<std::string>& speaker,
                                                                       bool replacesSpeaker) {
    const Meeting meeting = Archive::read(folder);
    // States other than these two are refused, so a transcript cannot be corrected while its
    // meeting is still being recorded.
    if (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete) {
        throw CatalogError::invalid("Finish recording before correcting its transcript");
    }

    const std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(folder);
    const auto corrected = std::find_if(revisions.begin(), revisions.end(),
                                        [&](const TranscriptDocument& revision) { return revision.id == transcriptID; });
    // A revision stored in this folder but naming another meeting is treated like a missing one.
    if (corrected == revisions.end() || corrected->meetingID != meeting.id()) {
        throw CatalogError::invalid("The transcript revision is no longer available");
    }
    // Only the newest revision of a source may be corrected; otherwise the
    // correction would fork the lineage and hide a later one.
    const auto newest = std::find_if(revisions.rbegin(), revisions.rend(), [&](const TranscriptDocument& revision) {
        // The search runs from the back, so it relies on loadAll listing older revisions first.
        // With A1, B1, A2 of sources A and B, correcting A1 finds A2 and is refused, while B1 is
        // its own newest and passes.
        return revision.sourceID == corrected->sourceID;
    });
    if (newest->id != transcriptID) {
        throw CatalogError::invalid("A newer revision is available. Open it before making this correction.");
    }

    // Everything from here on changes this copy. The passage iterator points into it, so the
    // loaded revision stays as it was, and fields not set below, such as the source, carry over.
    TranscriptDocument document = *corrected;
    const auto passage = std::find_if(document.utterances.begin(), document.utterances.end(),
                                      [&](const TranscriptUtterance& utterance) { return utterance.id == utteranceID; });
    if (passage == document.utterances.end()) {
        throw CatalogError::invalid("The transcript passage is no longer available");
    }

    const std::string newText = text::trimmed(text);
    // Starting from the stored speaker means that the speaker argument has no effect unless
    // replacesSpeaker is set.
    std::optional<std::string> newSpeaker = passage->speaker;
    if (replacesSpeaker) {
        const std::string given = speaker.value_or("");
        const std::string name = text::trimmed(given);
        // Control characters are looked for in the untrimmed name, so one at either end is refused
        // even where trimming would have dropped it.
        const std::u32string characters = text::codePoints(given);
        // The two limits apply separately to the trimmed name: 240 characters of four bytes each
        // make 960 bytes and pass both.
        if (text::characterCount(name) > 240 || text::byteCount(name) > 1000 ||
            std::any_of(characters.begin(), characters.end(), [](char32_t c) { return text::isControl(c); })) {
            throw CatalogError::invalid("Use a speaker name of at most 240 characters without control characters");
        }
        // A missing, empty or blank name clears the speaker instead of storing an empty one.
        newSpeaker = name.empty() ? std::nullopt : std::optional<std::string>(name);
    }
    const bool speakerChanged = newSpeaker != passage->speaker;
    // The trimmed text is compared, so adding only a trailing space to a passage counts as no
    // change and creates no revision.
    if (newText == passage->text && !speakerChanged) {
        throw CatalogError::invalid("The correction contains no changes");
    }

    // The copy still has the id of the revision it came from. It needs its own before saving, and
    // the parent link then records the lineage.
    document.id = Uuid::random().text();
    document.parentVersionID = transcriptID;
    // Whole seconds, as the stored document keeps them, so the returned
    // revision is exactly what a later read gives.
    document.createdAt = Date{std::floor(Date::now().secondsSince1970)};
    document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
    passage->text = newText;
    if (speakerChanged) {
        passage->speaker = newSpeaker;
        // The speaker id belonged to the previous name; keeping it would tie the new name to the
        // old speaker.
        passage->speakerID.reset();
    }

    // This is the step that makes the correction lasting. A failure here reaches the caller, while
    // a later one only adds a warning to the result.
    TranscriptArtifacts::save(document, folder);

    TranscriptCorrectionResult result{document, std::nullopt};
    try {
        Catalog& catalog = openCatalog();
        // The meeting goes in ahead of its document, so the catalog already holds it when the
        // revision is indexed.
        catalog.upsert(meeting, folder, std::nullopt);
        catalog.index(document);
    } catch (const std::exception& error) {
        result.indexWarning = "Correction saved. Search indexing needs attention: " + describe(error);
    }
    return result;
}

std::string CatalogService::canonicalEncoding(const TranscriptDocument& document) {
    // nlohmann::json keeps object keys sorted, so the order in which fields were added does not
    // affect the text.
    return json::compact(nlohmann::json(document));
}

} // namespace mirvak
