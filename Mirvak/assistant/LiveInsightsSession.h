#pragma once

namespace mirvak {

// Live insights during a recording. This base holds nothing yet; the
// assistant extends it (keeping the recorder only weakly).
class LiveInsightsSession {
public:
    virtual ~LiveInsightsSession() = default;
};

} // namespace mirvak
