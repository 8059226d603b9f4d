#include "MirvakCore/search/PaletteCandidate.h"

namespace mirvak {

PaletteCandidate::PaletteCandidate(std::string id_, const std::string& title_,
                                   const std::optional<std::string>& keywords_, std::optional<Date> date_)
    : id(std::move(id_)), title(title_), date(date_) {
    // Only a zero-length string means "no keywords"; spaces are still text.
    if (keywords_ && !keywords_->empty()) {
        keywords.emplace(*keywords_);
    }
}

} // namespace mirvak
