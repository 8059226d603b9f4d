#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"

#include <functional>
#include <string>

namespace mirvak {

// Scans the windows of meeting applications (and, when asked, the meeting
// tabs of browsers) and reports what it classifies. `start`, `stop`,
// `configure` and `refresh` only hand work to the observer's own thread;
// the callbacks run there.
class NativeMeetingObserver {
public:
    struct Callbacks {
        std::function<void(MeetingEvidence evidence)> evidence;
        // The one-line state of native detection, for people.
        std::function<void(std::string status)> status;
        // A scan's facts, for the journal.
        std::function<void(std::string detail)> diagnostic;
    };

    virtual ~NativeMeetingObserver() = default;
    // What to scan: the desktop meeting applications, the browsers' tabs.
    virtual void configure(bool desktopApps, bool browsers) = 0;
    virtual void start() = 0;
    // Scans again now.
    virtual void refresh() = 0;
    virtual void stop() = 0;
};

} // namespace mirvak
