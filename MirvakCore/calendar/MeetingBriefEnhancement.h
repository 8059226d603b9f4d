#pragma once

#include "MirvakCore/platform/Date.h"

#include <string>

namespace mirvak {

// A brief's AI notes as the application keeps them, in memory only. They
// count while `fingerprint` equals that of a request built from the brief
// as it is now.
struct MeetingBriefEnhancement {
    std::string eventIdentity;
    std::string fingerprint; // of the request that produced the notes
    std::string text;        // the checked answer (MeetingBriefPrompt::validatedOutput)
    std::string providerDescription;
    Date createdAt;

    bool operator==(const MeetingBriefEnhancement&) const = default;
};

} // namespace mirvak
