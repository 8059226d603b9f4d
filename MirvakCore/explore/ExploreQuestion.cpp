#include "MirvakCore/explore/ExploreQuestion.h"

#include "MirvakCore/explore/ExploreCorpusLoader.h"

namespace mirvak {

std::string_view toString(ExploreQuestion::Origin origin) {
    switch (origin) {
    case ExploreQuestion::Origin::transcript:
        return "transcript";
    case ExploreQuestion::Origin::summary:
        return "summary";
    }
    return "transcript";
}

std::string_view toString(ExploreQuestion::Form form) {
    switch (form) {
    case ExploreQuestion::Form::open:
        return "open";
    case ExploreQuestion::Form::closed:
        return "closed";
    }
    return "closed";
}

std::optional<ExploreQuestion::Origin> parseExploreQuestionOrigin(std::string_view raw) {
    if (raw == "transcript") {
        return ExploreQuestion::Origin::transcript;
    }
    if (raw == "summary") {
        return ExploreQuestion::Origin::summary;
    }
    return std::nullopt;
}

std::optional<ExploreQuestion::Form> parseExploreQuestionForm(std::string_view raw) {
    if (raw == "open") {
        return ExploreQuestion::Form::open;
    }
    if (raw == "closed") {
        return ExploreQuestion::Form::closed;
    }
    return std::nullopt;
}

std::string ExploreQuestion::id() const {
    return moment.id() + std::string(toString(origin));
}

bool ExploreQuestion::askedByYou() const {
    return moment.speaker == std::string_view(ExploreCorpusLoader::yourName);
}

} // namespace mirvak
