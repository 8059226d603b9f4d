/*
 * Rethrows a failure to find its text, trying `Error` before its base `std::exception`; the
 * pointer must not be null, as `std::rethrow_exception` requires.
 */
#include "MirvakCore/platform/FailureDescription.h"

#include "MirvakCore/platform/Error.h"

namespace mirvak {

std::string failureDescription(const std::exception_ptr& failure, std::string_view fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& known) {
        return known.description();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return std::string(fallback);
    }
}

} // namespace mirvak
