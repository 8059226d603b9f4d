#pragma once

namespace mirvak {

// The meeting briefs before calls. This base holds nothing yet; the
// meeting-brief subsystem extends it.
class MeetingBriefModel {
public:
    virtual ~MeetingBriefModel() = default;
};

} // namespace mirvak
