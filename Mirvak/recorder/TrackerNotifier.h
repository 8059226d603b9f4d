#pragma once

#include <set>
#include <string>

namespace mirvak {

// Keyword-tracker alerts for meetings whose processing settled. This base
// alerts nothing; the application shell extends it.
class TrackerNotifier {
public:
    virtual ~TrackerNotifier() = default;
    virtual void noteProcessedMeetings(const std::set<std::string>& meetingIDs) { (void)meetingIDs; }
};

} // namespace mirvak
