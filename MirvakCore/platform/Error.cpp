/*
 * Composes the texts of errors and reads them back from caught exceptions. An exception pointer
 * can be examined only by throwing it again, so the pointer versions rethrow inside a try block
 * and sort by type.
 */
#include "MirvakCore/platform/Error.h"

#include <cstring>
#include <utility>

namespace mirvak {

Error::Error(std::string description, std::optional<std::string> recoverySuggestion)
    : description_(std::move(description)), recoverySuggestion_(std::move(recoverySuggestion)) {}

namespace {
std::string posixDescription(int code, const std::string& path, const std::string& operation) {
    // With all parts present this reads "open: No such file or directory (/a/b)"; an empty
    // operation or path leaves its part out.
    std::string text = operation.empty() ? std::string() : operation + ": ";
    text += std::strerror(code);
    if (!path.empty()) {
        text += " (" + path + ")";
    }
    return text;
}
} // namespace

std::string describe(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) {
        return ours->description();
    }
    return error.what();
}

std::string describe(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, so it is answered first.
    if (!error) {
        return std::string(unknownErrorText);
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return describe(failure);
    } catch (...) {
        return std::string(unknownErrorText);
    }
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The text is composed in the base, before `path` is moved into `path_`.
PosixError::PosixError(int code, std::string path, std::string operation)
    : Error(posixDescription(code, path, operation)), code_(code), path_(std::move(path)) {}

} // namespace mirvak
