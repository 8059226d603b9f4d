/*
 * Converts a passage to and from a JSON object with six fixed keys; both functions must agree on
 * the names and types, or what one writes the other cannot read.
 */
#include "MirvakCore/search/SemanticPassage.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

SemanticPassage SemanticPassage::fromJSON(const nlohmann::json& object) {
    SemanticPassage passage;
    passage.sourceID = json::required<std::string>(object, "sourceID");
    passage.transcriptID = json::required<std::string>(object, "transcriptID");
    passage.start = json::required<double>(object, "start");
    passage.end = json::required<double>(object, "end");
    passage.text = json::required<std::string>(object, "text");
    passage.wordCount = json::required<std::int64_t>(object, "wordCount");
    return passage;
}

// nlohmann::json finds this by argument-dependent lookup, so it must stay in the passage's
// namespace.
void to_json(nlohmann::json& object, const SemanticPassage& passage) {
    object = nlohmann::json{{"sourceID", passage.sourceID}, {"transcriptID", passage.transcriptID}, {"start", passage.start}, {"end", passage.end}, {"text", passage.text}, {"wordCount", passage.wordCount}};
}

} // namespace mirvak
