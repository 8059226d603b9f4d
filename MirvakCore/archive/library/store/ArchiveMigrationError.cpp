/*
 * Passes the text on unchanged as the description; the static factory exists because the
 * constructor is private.
 */
#include "MirvakCore/archive/library/store/ArchiveMigrationError.h"

#include <utility>

namespace mirvak {

ArchiveMigrationError::ArchiveMigrationError(std::string message) : Error(std::move(message)) {}

ArchiveMigrationError ArchiveMigrationError::invalid(std::string message) {
    return ArchiveMigrationError(std::move(message));
}

} // namespace mirvak
