#pragma once

#include "MirvakCore/platform/Error.h"

#include <optional>
#include <string>

namespace mirvak {

// An error identified by a domain and a code, for failures that callers
// tell apart by number ("Mirvak" code 1: overlapping segments, too little
// space...). Without a description of its own it reads
// "The operation couldn’t be completed. (<domain> error <code>.)".
class DomainError : public Error {
public:
    // The system's own domain.
    static constexpr const char* mirvak = "Mirvak";
    // Failures to read a file the caller named. Domain and codes are the
    // platform's file errors, which diagnostics keep by number.
    static constexpr const char* fileRead = "NSCocoaErrorDomain";
    enum FileReadCode : int {
        fileReadInvalidFileName = 258, // the name does not denote a usable file
        fileReadCorruptFile = 259,     // the file does not hold what it should
    };

    DomainError(std::string domain, int code, std::optional<std::string> description = std::nullopt);

    static DomainError invalidFileName();
    static DomainError corruptFile();

    const std::string& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }

private:
    std::string domain_;
    int code_;
};

} // namespace mirvak
