#include "Mirvak/search/SavedNoteSearchService.h"

#include "MirvakCore/archive/library/CatalogError.h"

namespace mirvak {

std::future<SavedNoteSearchResults> SavedNoteSearchService::search(std::vector<ArchiveEntry>, std::string,
                                                                   std::size_t) {
    std::promise<SavedNoteSearchResults> none;
    none.set_value({});
    return none.get_future();
}

std::future<SavedNoteSearchHit> SavedNoteSearchService::open(SavedNoteSearchHit) {
    // Nothing was found, so whatever is asked for is no longer there.
    std::promise<SavedNoteSearchHit> refused;
    refused.set_exception(std::make_exception_ptr(
        CatalogError::invalid("This saved note was removed. Search again to see the current notes.")));
    return refused.get_future();
}

} // namespace mirvak
