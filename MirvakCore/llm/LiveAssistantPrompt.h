#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// What the live assistant asks its model: standing instructions, the
// request text holding the transcript excerpt, and the answer's token cap.
struct LiveAssistantPrompt {
    std::string instructions;
    std::string input;
    std::int64_t maxOutputTokens = 0;

    bool operator==(const LiveAssistantPrompt&) const = default;
};

} // namespace mirvak
