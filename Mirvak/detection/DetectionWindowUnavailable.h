#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// No capturable window shows the detected meeting's window or tab.
class DetectionWindowUnavailable : public Error {
public:
    DetectionWindowUnavailable() : Error("The detected meeting’s window is not available for capture.") {}
};

} // namespace mirvak
