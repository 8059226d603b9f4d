#pragma once

#include "MirvakCore/platform/Error.h"

#include <cstdint>

namespace mirvak {

// A widget snapshot too large to share: the file is capped on both sides,
// and the application keeps the previous file. Its own error, not an
// out-of-space one, because freeing disk space would not help.
class WidgetSnapshotError : public Error {
public:
    // "The widget status is 32,769 bytes; at most 32,768 can be shared."
    WidgetSnapshotError(std::int64_t byteCount, std::int64_t maximumBytes);

    std::int64_t byteCount() const noexcept { return byteCount_; }

private:
    std::int64_t byteCount_;
};

} // namespace mirvak
