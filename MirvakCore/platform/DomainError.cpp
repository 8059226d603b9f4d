/*
 * Builds errors known by domain and code, with a standard sentence where no description is given.
 */
#include "MirvakCore/platform/DomainError.h"

#include <fmt/format.h>

#include <utility>

namespace mirvak {

namespace {
std::string describe(const std::string& domain, int code, std::optional<std::string> description) {
    if (description) {
        return std::move(*description);
    }
    // Domain "Mirvak" with code 1 reads "The operation couldn’t be completed. (Mirvak error 1.)".
    return fmt::format("The operation couldn’t be completed. ({} error {}.)", domain, code);
}
} // namespace

// The base is initialised before the members, so `describe` reads `domain` before it is moved into
// `domain_`.
DomainError::DomainError(std::string domain, int code, std::optional<std::string> description)
    : Error(describe(domain, code, std::move(description))), domain_(std::move(domain)), code_(code) {}

DomainError DomainError::invalidFileName() {
    return DomainError(fileRead, fileReadInvalidFileName,
                       "The file couldn’t be opened because its name is not valid.");
}

DomainError DomainError::corruptFile() {
    return DomainError(fileRead, fileReadCorruptFile,
                       "The file couldn’t be opened because it isn’t in the correct format.");
}

} // namespace mirvak
