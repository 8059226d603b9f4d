#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// An automatic start or resume gave up because, by the time its window was
// found, the occurrence was no longer the one to record (another became
// active, its window or tab changed, or recording stopped being allowed).
// Detection retries it after a while.
class DetectionTargetChanged : public Error {
public:
    DetectionTargetChanged()
        : Error("Meeting window changed during capture preparation; resolving the current window again.") {}
};

} // namespace mirvak
