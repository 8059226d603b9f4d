#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// The recorder did not appear in time: the application is not running,
// still starting, or has not finished setting up its library.
class RecordingAutomationUnavailable : public Error {
public:
    static constexpr const char* text =
        "Mirvak's recording library is unavailable. Open Mirvak and finish setup, then try again.";
    RecordingAutomationUnavailable() : Error(text) {}
};

} // namespace mirvak
