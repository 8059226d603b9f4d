#pragma once

#include "MirvakCore/calendar/MeetingBriefEnhancing.h"

#include <memory>

namespace mirvak {

class UserDefaults;

// The enhancer of meeting briefs for the AI settings stored in `defaults`:
// the language-model enhancer of the chosen provider when its
// configuration is valid, else none. Reads the settings afresh each call.
std::shared_ptr<const MeetingBriefEnhancing> defaultMeetingBriefEnhancer(const UserDefaults& defaults);

} // namespace mirvak
