#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>

namespace mirvak {

// The error of moving meetings into and out of the library's Trash. Its
// one case carries the message, which is the user-facing description as
// it stands.
class ArchiveTrashError : public Error {
public:
    enum class Kind {
        invalid,
    };

    static ArchiveTrashError invalid(std::string message);

    Kind kind() const noexcept { return Kind::invalid; }
    const std::string& message() const noexcept { return description(); }

private:
    explicit ArchiveTrashError(std::string message);
};

} // namespace mirvak
