/*
 * Builds the error's text from a cause, and a cause from the system's message for a refused
 * thread's error code.
 */
#include "Mirvak/platform/CaptureStartError.h"

namespace mirvak {

CaptureStartError::CaptureStartError(const std::string& cause)
    : Error("Could not start the capture: " + cause), cause_(cause) {}

std::string CaptureStartError::threadCause(const std::string& purpose, const std::system_error& refusal) {
    return "no thread could be made for " + purpose + " (" + refusal.code().message() + ")";
}

} // namespace mirvak
