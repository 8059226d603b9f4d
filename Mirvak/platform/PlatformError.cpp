#include "Mirvak/platform/PlatformError.h"

#include <utility>

namespace mirvak {

PlatformError::PlatformError(std::string domain, std::int64_t code, std::string description)
    : Error(std::move(description)), domain_(std::move(domain)), code_(code) {}

} // namespace mirvak
