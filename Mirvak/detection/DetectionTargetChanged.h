#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// An automatic start or resume gave up because, by the time its window was
// found, the occurrence was no longer the one to record (another became
// active, its window or tab changed, or recording stopped being allowed).
class DetectionTargetChanged : public Error {
public:
    DetectionTargetChanged() : Error("The detected meeting changed before its capture could start.") {}
};

} // namespace mirvak
