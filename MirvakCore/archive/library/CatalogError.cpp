#include "MirvakCore/archive/library/CatalogError.h"

#include <utility>

namespace mirvak {

CatalogError::CatalogError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}

CatalogError CatalogError::invalid(std::string message) {
    return CatalogError(Kind::invalid, std::move(message));
}

CatalogError CatalogError::sqlite(std::string message) {
    return CatalogError(Kind::sqlite, std::move(message));
}

} // namespace mirvak
