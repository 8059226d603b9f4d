#pragma once

#include <string>
#include <vector>

namespace mirvak {

// One request to enhance a meeting brief. An enhancer sends only
// `instructions` and `input`; the rest serves the caller: `disclosure`
// lists what the request sends (for the consent text), `fingerprint` ties
// the stored result to the brief content it was made from.
struct MeetingBriefEnhancementRequest {
    std::string eventIdentity;
    std::string instructions;
    std::string input;
    std::vector<std::string> disclosure;
    std::string fingerprint;

    bool operator==(const MeetingBriefEnhancementRequest&) const = default;
};

} // namespace mirvak
