#pragma once

#include "MirvakCore/explore/ExploreMoment.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One question of the question ledger: a transcript sentence that reads as
// a question, with the utterance that answered it, or a question a meeting's
// summary listed. Its `id` is made from the meeting data only, so a rebuild
// of the same library gives the same ids.
struct ExploreQuestion {
    enum class Origin {
        transcript,
        summary,
    };
    enum class Form {
        open,
        closed,
    };

    // Where and what was asked: the sentence inside its utterance, or the
    // summary's text at its first piece of evidence.
    ExploreMoment moment;
    Origin origin = Origin::transcript;
    Form form = Form::closed;
    // The whole utterance that answered it; never set on a summary question.
    std::optional<ExploreMoment> reply;

    // moment.id() directly followed by the origin's raw value:
    // "M@0#3ij4032qvzk23transcript".
    std::string id() const;
    bool isAnswered() const { return reply.has_value(); }
    // Asked by the local user: the moment's speaker is exactly "You".
    bool askedByYou() const;

    bool operator==(const ExploreQuestion&) const = default;
};

// "transcript", "summary".
std::string_view toString(ExploreQuestion::Origin origin);
// "open", "closed".
std::string_view toString(ExploreQuestion::Form form);
// Exactly the raw values; none for any other text.
std::optional<ExploreQuestion::Origin> parseExploreQuestionOrigin(std::string_view raw);
std::optional<ExploreQuestion::Form> parseExploreQuestionForm(std::string_view raw);

} // namespace mirvak
