#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>
#include <utility>

namespace mirvak {

// The refusal of anything that reaches detection from the browser bridge:
// packets, frames, handshakes, inbox files, capture leases. The message is
// fixed per rule and is shown or forwarded as it stands.
class DetectionInputError : public Error {
public:
    explicit DetectionInputError(std::string message) : Error(std::move(message)) {}

    static DetectionInputError invalid(std::string message) { return DetectionInputError(std::move(message)); }
};

} // namespace mirvak
