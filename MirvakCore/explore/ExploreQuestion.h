#pragma once

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreQuestionForm.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One question of the question ledger: a transcript sentence that reads as
// a question, with the utterance that answered it, or a question a meeting
// summary listed. Its `id` is made from the meeting data only, so a rebuild
// of the same library gives the same ids; the Explore user state keeps the
// user's choices under it.
struct ExploreQuestion {
    enum class Origin {
        transcript,
        summary,
    };
    using Form = ExploreQuestionForm;

    // A transcript question: the sentence placed inside its utterance. A
    // summary question: the entry's text at its first piece of evidence.
    ExploreMoment moment;
    Origin origin = Origin::transcript;
    Form form = Form::closed;
    // The whole utterance that answered; never set on a summary question.
    std::optional<ExploreMoment> reply;
    // ExploreLanguage::contentWords of `moment.text`, shared with the
    // meeting's prepared parts when the ledger found the question there;
    // null otherwise (QuestionLedger::recurring then works them out).
    std::shared_ptr<const ExploreLanguage::WordSet> words;

    // moment.id() directly followed by the origin's raw value:
    // "M@12#3ij4032qvzk23transcript".
    std::string id() const;
    bool isAnswered() const { return reply.has_value(); }
    // The speaker (a summary entry's owner) is exactly "You".
    bool askedByYou() const;
};

// "transcript", "summary".
std::string_view toString(ExploreQuestion::Origin origin);
// Exactly the two raw values; none for any other text.
std::optional<ExploreQuestion::Origin> parseExploreQuestionOrigin(std::string_view raw);

} // namespace mirvak
