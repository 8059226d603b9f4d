#include "Mirvak/search/SemanticSearchModel.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

bool SemanticSearchModel::isMeaningSearchActive(std::string_view text) const {
    return mode_ == ArchiveSearchMode::meaning && !text::trimmed(text).empty();
}

} // namespace mirvak
