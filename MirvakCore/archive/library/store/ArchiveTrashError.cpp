/*
 * Passes the text on unchanged as the description; callers use the factory, the constructor being
 * private.
 */
#include "MirvakCore/archive/library/store/ArchiveTrashError.h"

#include <utility>

namespace mirvak {

ArchiveTrashError::ArchiveTrashError(std::string message) : Error(std::move(message)) {}

ArchiveTrashError ArchiveTrashError::invalid(std::string message) {
    return ArchiveTrashError(std::move(message));
}

} // namespace mirvak
