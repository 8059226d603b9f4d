#pragma once

#include <cstdint>
#include <string_view>

namespace mirvak {

// A person taking part in a meeting as speaker labels name them.
struct SpeakerParticipant {
    // True when the text is not empty after trimming white space and line
    // breaks, is at most `maximumBytes` UTF-8 bytes long and holds no control
    // or line-break character. Never throws.
    static bool validText(std::string_view text, std::int64_t maximumBytes);
};

} // namespace mirvak
