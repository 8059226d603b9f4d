/*
 * Converts one stored quote to and from a JSON object; the reader and the writer must use the same
 * six key names, or saved summaries stop loading.
 */
#include "MirvakCore/llm/SummaryCitation.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// Tests the shape of the object only. Whether the span and the quote still fit a transcript is
// decided by SummaryDocument::tracedClaim and verifiedClaim.
SummaryCitation SummaryCitation::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SummaryCitation citation;
    citation.transcriptID = json::required<std::string>(value, "transcriptID");
    citation.sourceID = json::required<std::string>(value, "sourceID");
    citation.utteranceID = json::required<std::string>(value, "utteranceID");
    citation.start = json::required<double>(value, "start");
    citation.end = json::required<double>(value, "end");
    citation.quote = json::required<std::string>(value, "quote");
    return citation;
}

void to_json(nlohmann::json& value, const SummaryCitation& citation) {
    value = nlohmann::json::object();
    value["transcriptID"] = citation.transcriptID;
    value["sourceID"] = citation.sourceID;
    value["utteranceID"] = citation.utteranceID;
    value["start"] = citation.start;
    value["end"] = citation.end;
    value["quote"] = citation.quote;
}

} // namespace mirvak
