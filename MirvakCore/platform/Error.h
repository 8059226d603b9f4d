#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Base of every error the system reports to a user. `description()` is the
// text shown as it stands; `recoverySuggestion()` is an optional second
// line telling the user what to do about it.
class Error : public std::exception {
public:
    explicit Error(std::string description, std::optional<std::string> recoverySuggestion = std::nullopt);

    const std::string& description() const noexcept { return description_; }
    const std::optional<std::string>& recoverySuggestion() const noexcept { return recoverySuggestion_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
    std::optional<std::string> recoverySuggestion_;
};

// Thrown when the caller's task was cancelled. Never shown to users: code
// that presents errors checks for it first and stays quiet.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

// A failed POSIX call: errno plus the path it was about, kept so that
// callers can tell "missing" from "denied" without parsing text.
class PosixError : public Error {
public:
    PosixError(int code, std::string path, std::string operation = {});

    int code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }

private:
    int code_;
    std::string path_;
};

// The text a user reads for a failure, the one function every view, model
// and log line takes it from: an `Error`'s description, another
// exception's what(). For something thrown that is no exception at all (or
// an empty pointer) it is `unknownErrorText`. Never fails.
inline constexpr std::string_view unknownErrorText = "Unknown error";
std::string describe(const std::exception& error);
std::string describe(const std::exception_ptr& error);
// Whether a caught failure is a CancellationError.
bool isCancellation(const std::exception_ptr& error);

} // namespace mirvak
