#include "Mirvak/shell/RecordingLibraryError.h"

namespace mirvak {

namespace {

std::string describe(RecordingLibraryError::Kind kind) {
    switch (kind) {
    case RecordingLibraryError::Kind::otherRecorderRunning:
        return "Another copy of Mirvak is running. Finish any recording and quit that copy, then try again. "
               "Your recordings have not been moved.";
    case RecordingLibraryError::Kind::cannotCheckRecorders:
        return "Mirvak couldn\u2019t check whether another recorder is running. Your recordings have not been "
               "moved. Try again after closing other copies of Mirvak.";
    }
    return {};
}

} // namespace

RecordingLibraryError::RecordingLibraryError(Kind kind) : Error(describe(kind)), kind_(kind) {}

} // namespace mirvak
