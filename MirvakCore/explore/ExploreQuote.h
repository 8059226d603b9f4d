#pragma once

#include "MirvakCore/explore/ExploreMoment.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One line of the quote board: the utterance under a moment the user
// marked, or a transcript sentence the quote score favours. Its `id` is
// what the Explore user state keeps for starred and hidden quotes.
struct ExploreQuote {
    enum class Origin {
        moment,
        transcript,
    };

    // A marked moment's whole utterance, or one sentence placed inside its
    // utterance.
    ExploreMoment moment;
    Origin origin = Origin::transcript;
    // 10 for a marked moment; the sentence's score (1.5 or more) otherwise.
    double score = 0;
    // A marked moment's title and note, trimmed, the empty ones left out,
    // joined by " — "; none when both are empty and for transcript quotes.
    std::optional<std::string> note;

    // moment.id() directly followed by the origin's raw value.
    std::string id() const;
    // The line ready to paste: “text” — Speaker, Meeting title (0:42), or
    // without a speaker “text” — Meeting title (0:42).
    std::string citation() const;

    bool operator==(const ExploreQuote&) const = default;
};

// "moment", "transcript".
std::string_view toString(ExploreQuote::Origin origin);
// Exactly the raw values; none for any other text.
std::optional<ExploreQuote::Origin> parseExploreQuoteOrigin(std::string_view raw);

} // namespace mirvak
