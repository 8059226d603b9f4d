#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// No single capturable window shows the detected meeting's window or tab.
// Detection retries it after a while.
class DetectionWindowUnavailable : public Error {
public:
    DetectionWindowUnavailable()
        : Error("Meeting detected, but its capture window is not yet unambiguous. Keep the meeting tab active, then "
                "retry.") {}
};

} // namespace mirvak
