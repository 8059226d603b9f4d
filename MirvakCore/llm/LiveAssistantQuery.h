#pragma once

#include "MirvakCore/llm/LiveAssistantAction.h"
#include "MirvakCore/llm/LiveAssistantLanguage.h"

#include <cstdint>
#include <string>

namespace mirvak {

// One request as the panel makes it: the action, the user's words (may be
// empty for quick actions), the answer language and, for a translation,
// how many minutes it covers.
struct LiveAssistantQuery {
    // How many user-perceived characters of `text` are used.
    static constexpr std::int64_t maxTextLength = 2000;

    LiveAssistantAction action = LiveAssistantAction::question;
    std::string text;
    LiveAssistantLanguage language;
    std::int64_t minutes = 0;

    // `text` trimmed of white space and line breaks at both ends, then cut
    // to its first `maxTextLength` characters: what is sent and stored.
    std::string requestText() const;

    bool operator==(const LiveAssistantQuery&) const = default;
};

} // namespace mirvak
