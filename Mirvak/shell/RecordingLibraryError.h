#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// Why the library could not be opened before anything was moved: another
// copy of the recorder (or one of its workers) is using it, the process
// list could not be read to find out, or the library's path is no UTF-8
// text (job records name meeting folders in JSON, which holds only text, so
// a recording made there could never be processed).
class RecordingLibraryError : public Error {
public:
    enum class Kind { otherRecorderRunning, cannotCheckRecorders, locationNotText };

    explicit RecordingLibraryError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace mirvak
