/*
 * Flattens the transcripts of one meeting into a single numbered list of utterances, the evidence
 * that summaries cite. Documents are checked first, then their utterances are gathered, sorted by
 * time and copied out with fresh ids. The JSON functions carry single items and apply no rules of
 * their own.
 */
#include "MirvakCore/llm/SummaryEvidence.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <set>

namespace mirvak {

namespace {

[[noreturn]] void unrelatedInputs() {
    throw CatalogError::invalid("Summary inputs contain unrelated or duplicate transcripts");
}

// Points into the caller's documents, so sorting moves two pointers and copies no text. Valid only
// while those documents stay unchanged.
struct Candidate {
    const TranscriptDocument* document;
    const TranscriptUtterance* utterance;
};

// Orders by start time, then revision id, then utterance id. If revisions "a" and "b" both have an
// utterance starting at 4.0, the one from "a" comes first.
bool comesBefore(const Candidate& a, const Candidate& b) {
    if (a.utterance->start != b.utterance->start) {
        return a.utterance->start < b.utterance->start;
    }
    if (a.document->id != b.document->id) {
        return a.document->id < b.document->id;
    }
    return a.utterance->id < b.utterance->id;
}

} // namespace

std::vector<SummaryEvidence> SummaryEvidence::transcripts(const std::vector<TranscriptDocument>& documents) {
    std::set<std::string> meetingIDs;
    std::set<std::string> revisionIDs;
    for (const TranscriptDocument& document : documents) {
        meetingIDs.insert(document.meetingID);
        revisionIDs.insert(document.id);
    }
    // A repeated revision makes the set smaller than the input: ids "a", "a", "b" leave two for
    // three documents. An empty input passes and yields no evidence.
    if (meetingIDs.size() > 1 || revisionIDs.size() < documents.size()) {
        unrelatedInputs();
    }

    std::vector<Candidate> candidates;
    for (const TranscriptDocument& document : documents) {
        // Must come before the sort, whose tie-breaking rests on unique utterance ids within a
        // revision.
        document.validate();
        for (const TranscriptUtterance& utterance : document.utterances) {
            candidates.push_back({&document, &utterance});
        }
    }
    // Validation leaves no two utterances of one revision with one id, so
    // the order is total and the same inputs always get the same numbers.
    std::sort(candidates.begin(), candidates.end(), comesBefore);

    std::vector<SummaryEvidence> evidence;
    evidence.reserve(candidates.size());
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const Candidate& candidate = candidates[index];
        // Ids follow the sorted position from "e0". Adding a transcript can shift them, so they
        // hold for this list only.
        evidence.push_back(SummaryEvidence{
            .id = "e" + std::to_string(index),
            .transcriptID = candidate.document->id,
            .sourceID = candidate.document->sourceID,
            .utteranceID = candidate.utterance->id,
            .start = candidate.utterance->start,
            .end = candidate.utterance->end,
            .text = candidate.utterance->text,
        });
    }
    return evidence;
}

SummaryEvidence SummaryEvidence::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SummaryEvidence evidence;
    evidence.id = json::required<std::string>(value, "id");
    evidence.transcriptID = json::required<std::string>(value, "transcriptID");
    evidence.sourceID = json::required<std::string>(value, "sourceID");
    evidence.utteranceID = json::required<std::string>(value, "utteranceID");
    evidence.start = json::required<double>(value, "start");
    evidence.end = json::required<double>(value, "end");
    evidence.text = json::required<std::string>(value, "text");
    return evidence;
}

void to_json(nlohmann::json& value, const SummaryEvidence& evidence) {
    value = nlohmann::json::object();
    value["id"] = evidence.id;
    value["transcriptID"] = evidence.transcriptID;
    value["sourceID"] = evidence.sourceID;
    value["utteranceID"] = evidence.utteranceID;
    value["start"] = evidence.start;
    value["end"] = evidence.end;
    value["text"] = evidence.text;
}

} // namespace mirvak
