// Transcript corrections. Revisions are immutable, so a correction becomes
// a new revision of the same source that names the corrected one as its
// parent and differs only in the corrected passage.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

bool samePassages(const TranscriptDocument& a, const TranscriptDocument& b) {
    return std::equal(a.utterances.begin(), a.utterances.end(), b.utterances.begin(), b.utterances.end(),
                      [](const TranscriptUtterance& x, const TranscriptUtterance& y) {
                          return x.id == y.id && x.start == y.start && x.end == y.end && x.speaker == y.speaker &&
                                 x.speakerID == y.speakerID;
                      });
}

// Whether `later` descends from `earlier` through machine rewordings alone:
// every revision on the way is not a user's correction and keeps its
// parent's passages (ids, times, speakers), changing only their words. The
// names a transcription writes into the meeting's other tracks make such a
// revision.
bool rewordedByMachine(const TranscriptDocument& earlier, const TranscriptDocument& later,
                       const std::vector<TranscriptDocument>& revisions) {
    std::map<std::string, const TranscriptDocument*> byID;
    for (const TranscriptDocument& revision : revisions) {
        byID.emplace(revision.id, &revision);
    }
    // The listing has no cycles, so the walk up ends at a root.
    for (const TranscriptDocument* current = &later; current->id != earlier.id;) {
        if (current->revisionOrigin == TranscriptDocument::RevisionOrigin::userCorrection ||
            !current->parentVersionID) {
            return false;
        }
        const auto parent = byID.find(*current->parentVersionID);
        if (parent == byID.end() || !samePassages(*parent->second, *current)) {
            return false;
        }
        current = parent->second;
    }
    return true;
}

TranscriptUtterance& passageOf(TranscriptDocument& document, const std::string& utteranceID) {
    const auto passage = std::find_if(document.utterances.begin(), document.utterances.end(),
                                      [&](const TranscriptUtterance& utterance) { return utterance.id == utteranceID; });
    if (passage == document.utterances.end()) {
        throw CatalogError::invalid("The transcript passage is no longer available");
    }
    return *passage;
}

} // namespace

std::future<TranscriptCorrectionResult> CatalogService::saveTranscriptCorrection(
    fs::path folder, std::string transcriptID, std::string utteranceID, std::string text,
    std::optional<std::string> speaker, bool replacesSpeaker) {
    return perform({}, [this, folder = std::move(folder), transcriptID = std::move(transcriptID),
                        utteranceID = std::move(utteranceID), text = std::move(text), speaker = std::move(speaker),
                        replacesSpeaker](const Cancellation&) {
        return saveTranscriptCorrectionNow(folder, transcriptID, utteranceID, text, speaker, replacesSpeaker);
    });
}

TranscriptCorrectionResult CatalogService::saveTranscriptCorrectionNow(const fs::path& folder,
                                                                       const std::string& transcriptID,
                                                                       const std::string& utteranceID,
                                                                       const std::string& text,
                                                                       const std::optional<std::string>& speaker,
                                                                       bool replacesSpeaker) {
    const Meeting meeting = Archive::read(folder);
    if (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete) {
        throw CatalogError::invalid("Finish recording before correcting its transcript");
    }

    TranscriptDocument document;
    {
        // Held from reading the revisions until the correction is
        // published: the revision it builds on is still the newest of its
        // source when it is written, whatever other processes write.
        const TranscriptArtifacts::WriteLock lock(folder);
        const std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(folder);
        const auto corrected =
            std::find_if(revisions.begin(), revisions.end(),
                         [&](const TranscriptDocument& revision) { return revision.id == transcriptID; });
        if (corrected == revisions.end() || corrected->meetingID != meeting.id()) {
            throw CatalogError::invalid("The transcript revision is no longer available");
        }
        // Only the newest revision of a source may be corrected; otherwise
        // the correction would fork the lineage and hide a later one. A
        // revision the machine made from the corrected one by rewording
        // alone (the names a transcription writes into the meeting's other
        // tracks, which may land while the user edits) takes the correction
        // in its place: the passage gets the user's words, the others keep
        // the machine's.
        const auto newest = std::find_if(revisions.rbegin(), revisions.rend(), [&](const TranscriptDocument& revision) {
            return revision.sourceID == corrected->sourceID;
        });
        if (newest->id != transcriptID && !rewordedByMachine(*corrected, *newest, revisions)) {
            throw CatalogError::invalid("A newer revision is available. Open it before making this correction.");
        }

        TranscriptDocument seen = *corrected;
        const TranscriptUtterance& passage = passageOf(seen, utteranceID);
        const std::string newText = text::trimmed(text);
        std::optional<std::string> newSpeaker = passage.speaker;
        if (replacesSpeaker) {
            const std::string given = speaker.value_or("");
            const std::string name = text::trimmed(given);
            const std::u32string characters = text::codePoints(given);
            if (text::characterCount(name) > 240 || text::byteCount(name) > 1000 ||
                std::any_of(characters.begin(), characters.end(), [](char32_t c) { return text::isControl(c); })) {
                throw CatalogError::invalid(
                    "Use a speaker name of at most 240 characters without control characters");
            }
            newSpeaker = name.empty() ? std::nullopt : std::optional<std::string>(name);
        }
        if (newText == passage.text && newSpeaker == passage.speaker) {
            throw CatalogError::invalid("The correction contains no changes");
        }

        document = *newest;
        TranscriptUtterance& target = passageOf(document, utteranceID);
        document.id = Uuid::random().text();
        document.parentVersionID = newest->id;
        // Whole seconds, as the stored document keeps them, so the returned
        // revision is exactly what a later read gives; never before its
        // parent, which a machine may have dated a second ahead.
        document.createdAt = Date{std::max(std::floor(Date::now().secondsSince1970),
                                           std::ceil(newest->createdAt.secondsSince1970))};
        document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        target.text = newText;
        if (replacesSpeaker && newSpeaker != target.speaker) {
            target.speaker = newSpeaker;
            target.speakerID.reset();
        }

        TranscriptArtifacts::save(document, folder);
    }

    TranscriptCorrectionResult result{document, std::nullopt};
    try {
        Catalog& catalog = openCatalog();
        catalog.upsert(meeting, folder, std::nullopt);
        catalog.index(document);
    } catch (const std::exception& error) {
        result.indexWarning = "Correction saved. Search indexing needs attention: " + describe(error);
    }
    return result;
}

std::string CatalogService::canonicalEncoding(const TranscriptDocument& document) {
    return json::compact(nlohmann::json(document));
}

} // namespace mirvak
