/*
 * Gives the abstract store's virtual destructor its one out-of-line definition.
 */
#include "Mirvak/catalog/CollectionsStore.h"

namespace mirvak {

CollectionsStore::~CollectionsStore() = default;

} // namespace mirvak
