#pragma once

#include "MirvakCore/platform/Error.h"

#include <cstdint>
#include <string>

namespace mirvak {

// An error raised by a platform service (window capture, the sound server)
// or by the application itself, identified by a domain and a numeric code
// besides its user-facing description. Diagnostics record the domain and
// code; users see the description.
//
// The capture layers report under the domain of the service they stand in
// for, so that the capture journals classify their failures the same way
// whichever backend produced them.
class PlatformError : public Error {
public:
    // Window video capture (the X server backend).
    static constexpr const char* windowCaptureDomain = "SCStreamErrorDomain";
    // Audio capture (the sound server backend).
    static constexpr const char* audioCaptureDomain = "AVFoundationErrorDomain";
    // Errors the application raises itself.
    static constexpr const char* applicationDomain = "Mirvak";

    PlatformError(std::string domain, std::int64_t code, std::string description);

    const std::string& domain() const noexcept { return domain_; }
    std::int64_t code() const noexcept { return code_; }

private:
    std::string domain_;
    std::int64_t code_;
};

} // namespace mirvak
