/*
 * Builds catalog errors through two named factories over one constructor: an invalid error keeps
 * the default code 0, while a database error carries the result code it was given.
 */
#include "MirvakCore/archive/library/CatalogError.h"

#include <utility>

namespace mirvak {

CatalogError::CatalogError(Kind kind, std::string message, int sqliteCode)
    : Error(std::move(message)), kind_(kind), sqliteCode_(sqliteCode) {}

CatalogError CatalogError::invalid(std::string message) {
    return CatalogError(Kind::invalid, std::move(message));
}

CatalogError CatalogError::sqlite(std::string message, int sqliteCode) {
    return CatalogError(Kind::sqlite, std::move(message), sqliteCode);
}

} // namespace mirvak
