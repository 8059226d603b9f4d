#include "MirvakCore/artifacts/MomentSuggestion.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/platform/Text.h"

#include <map>

namespace mirvak {

namespace {

constexpr double leadAfterMoment = 5;    // an utterance may start this long after the moment
constexpr double reachBeforeMoment = 20; // or end this long before it
constexpr double laterPenalty = 25;      // more than any distance of an earlier utterance
constexpr std::int64_t titleLimit = 90;
constexpr std::int64_t quoteLimit = 400;

// The first `count` user-perceived characters of `text` (all of it when
// shorter).
std::string prefix(const std::string& text, std::size_t count) {
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    if (boundaries.size() <= count + 1) {
        return text;
    }
    return text.substr(0, boundaries[count]);
}

bool isCandidate(const TranscriptUtterance& utterance, double offset) {
    // Written so that a not-a-number time fails the test.
    return utterance.start <= offset + leadAfterMoment && offset - reachBeforeMoment <= utterance.end;
}

double distance(const TranscriptUtterance& utterance, double offset) {
    if (offset >= utterance.start) {
        return std::max(offset - utterance.end, 0.0);
    }
    return utterance.start - offset + laterPenalty;
}

} // namespace

std::string MomentSuggestion::titleOf(const std::string& collapsedText) {
    const std::vector<ActionItemSentence> sentences = ActionItemText::sentences(collapsedText);
    std::string title = text::trimmed(sentences.empty() ? collapsedText : sentences.front().text);
    if (text::characterCount(title) <= titleLimit) {
        return title;
    }
    std::string cut = prefix(title, titleLimit - 1);
    if (const std::size_t space = cut.rfind(' '); space != std::string::npos) {
        cut.erase(space);
    }
    return cut + "\u2026";
}

std::optional<MomentSuggestion> MomentSuggestion::make(const MomentMarker& marker, const std::string& meetingID,
                                                       const std::vector<TranscriptDocument>& transcripts) {
    // The newest revision of each source; the map keeps sources in text order.
    std::map<std::string, const TranscriptDocument*> newest;
    for (const TranscriptDocument& transcript : transcripts) {
        if (transcript.meetingID == meetingID) {
            newest[transcript.sourceID] = &transcript;
        }
    }
    const double offset = marker.offset;
    const TranscriptDocument* bestTranscript = nullptr;
    const TranscriptUtterance* best = nullptr;
    std::string bestText;
    double bestDistance = 0;
    for (const auto& [sourceID, transcript] : newest) {
        for (const TranscriptUtterance& utterance : transcript->utterances) {
            if (!isCandidate(utterance, offset)) {
                continue;
            }
            const double score = distance(utterance, offset);
            if (best != nullptr && !(score < bestDistance)) {
                continue;
            }
            // A blank utterance has nothing to suggest; skipping it lets the
            // next best one win instead of hiding the suggestion.
            std::string collapsed = text::collapsedWhitespace(utterance.text);
            if (collapsed.empty()) {
                continue;
            }
            best = &utterance;
            bestTranscript = transcript;
            bestText = std::move(collapsed);
            bestDistance = score;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    MomentSuggestion suggestion;
    suggestion.title = titleOf(bestText);
    suggestion.quote = prefix(bestText, quoteLimit);
    suggestion.transcriptID = bestTranscript->id;
    suggestion.sourceID = bestTranscript->sourceID;
    suggestion.start = best->start;
    return suggestion;
}

} // namespace mirvak
