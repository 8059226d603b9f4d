#include "MirvakCore/llm/LiveAssistantQuery.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

std::string LiveAssistantQuery::requestText() const {
    std::string result = text::trimmed(text);
    const std::vector<std::size_t> boundaries = characterBoundaries(result);
    // The last boundary is the text's size, so there are size() - 1
    // characters.
    if (static_cast<std::int64_t>(boundaries.size()) - 1 > maxTextLength) {
        result.resize(boundaries[static_cast<std::size_t>(maxTextLength)]);
    }
    return result;
}

} // namespace mirvak
