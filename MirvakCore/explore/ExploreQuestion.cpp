/*
 * Forms a question's id from its moment and origin, tests who asked it, and turns origins into
 * text and back. The origin's text ends the id, so changing that text would change the ids of
 * existing questions.
 */
#include "MirvakCore/explore/ExploreQuestion.h"

#include "MirvakCore/explore/ExploreCorpusLoader.h"

namespace mirvak {

std::string ExploreQuestion::id() const {
    return moment->id() + std::string(toString(origin));
}

bool ExploreQuestion::askedByYou() const {
    // A moment without a speaker counts as not asked by you.
    return moment->speaker && *moment->speaker == ExploreCorpusLoader::yourName;
}

const ExploreQuestion::Moment& ExploreQuestion::emptyMoment() {
    // Built once, on first use; later calls return the same pointer.
    static const Moment empty = std::make_shared<const ExploreMoment>();
    return empty;
}

std::string_view toString(ExploreQuestion::Origin origin) {
    switch (origin) {
    case ExploreQuestion::Origin::transcript:
        return "transcript";
    case ExploreQuestion::Origin::summary:
        return "summary";
    }
    return "transcript";
}

std::optional<ExploreQuestion::Origin> parseExploreQuestionOrigin(std::string_view raw) {
    for (ExploreQuestion::Origin origin : {ExploreQuestion::Origin::transcript, ExploreQuestion::Origin::summary}) {
        if (toString(origin) == raw) {
            return origin;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
