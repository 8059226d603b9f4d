#pragma once

#include "MirvakCore/calendar/MeetingBriefEnhancementRequest.h"

#include <string>

namespace mirvak {

// How the meeting-brief model sees an enhancer. The enhancer neither
// validates, trims nor stores the reply; the model does.
class MeetingBriefEnhancing {
public:
    virtual ~MeetingBriefEnhancing() = default;

    // Provider and model, stored with each enhancement.
    virtual std::string providerDescription() const = 0;
    // The model's reply text; blocks until it arrives; may fail.
    virtual std::string enhance(const MeetingBriefEnhancementRequest& request) const = 0;
};

} // namespace mirvak
