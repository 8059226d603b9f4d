#pragma once

#include <functional>
#include <set>
#include <string>

namespace mirvak {

// Keyword-tracker alerts for meetings whose processing settled. The
// recorder reports settled meetings here; the application shell installs
// `processed`, which checks them for tracker mentions. Without it nothing
// is alerted.
class TrackerNotifier {
public:
    virtual ~TrackerNotifier() = default;
    virtual void noteProcessedMeetings(const std::set<std::string>& meetingIDs) {
        if (processed) {
            processed(meetingIDs);
        }
    }

    std::function<void(const std::set<std::string>&)> processed;
};

} // namespace mirvak
