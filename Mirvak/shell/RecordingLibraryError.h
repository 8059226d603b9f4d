#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// Why the library could not be opened before anything was moved: another
// copy of the recorder (or one of its workers) is using it, or the process
// list could not be read to find out.
class RecordingLibraryError : public Error {
public:
    enum class Kind { otherRecorderRunning, cannotCheckRecorders };

    explicit RecordingLibraryError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace mirvak
