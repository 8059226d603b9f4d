#pragma once

namespace mirvak {

// "Ask about this call" during a recording. This base holds nothing yet;
// the assistant extends it (keeping the recorder only weakly).
class LiveAssistantSession {
public:
    virtual ~LiveAssistantSession() = default;
};

} // namespace mirvak
