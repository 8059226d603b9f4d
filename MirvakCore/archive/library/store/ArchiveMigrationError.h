#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>

namespace mirvak {

// The error of moving a library from its old location to a new one. Its
// one case carries the message, which is the user-facing description as
// it stands.
class ArchiveMigrationError : public Error {
public:
    enum class Kind {
        invalid,
    };

    static ArchiveMigrationError invalid(std::string message);

    Kind kind() const noexcept { return Kind::invalid; }
    const std::string& message() const noexcept { return description(); }

private:
    explicit ArchiveMigrationError(std::string message);
};

} // namespace mirvak
