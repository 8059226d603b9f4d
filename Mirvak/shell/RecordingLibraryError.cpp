/*
 * Turns each reason for refusing to open the library into the message its error carries, picked
 * from the kind before the base class is constructed.
 */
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
    case RecordingLibraryError::Kind::locationNotText:
        return "The library folder\u2019s path is not valid UTF-8 text, so recordings there could never be "
               "transcribed. Rename the folder, then try again. Your recordings have not been moved.";
    }
    // The switch has no default, so a compiler can warn about a kind without a message; this line
    // only serves a value outside the enumerators.
    return {};
}

} // namespace

RecordingLibraryError::RecordingLibraryError(Kind kind) : Error(describe(kind)), kind_(kind) {}

} // namespace mirvak
