#pragma once

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreQuestionForm.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

    using Moment = std::shared_ptr<const ExploreMoment>;

    // A transcript question: the sentence placed inside its utterance. A
    // summary question: the entry's text at its first piece of evidence.
    // Never null. Moments are shared, not copied: the ledger hands out the
    // ones a meeting's prepared parts made once, so that a ledger of a
    // whole library (and every copy of it) copies no text.
    Moment moment = emptyMoment();
    Origin origin = Origin::transcript;
    Form form = Form::closed;
    // The whole utterance that answered; null when none did, always on a
    // summary question.
    Moment reply;
    // ExploreLanguage::contentWords of `moment.text`, shared with the
    // meeting's prepared parts when the ledger found the question there;
    // null otherwise (QuestionLedger::recurring then works them out).
    std::shared_ptr<const ExploreLanguage::WordSet> words;

    // moment.id() directly followed by the origin's raw value:
    // "M@12#3ij4032qvzk23transcript".
    std::string id() const;
    bool isAnswered() const { return reply != nullptr; }
    // The speaker (a summary entry's owner) is exactly "You".
    bool askedByYou() const;

    // One empty moment shared by every question made without one.
    static const Moment& emptyMoment();
    // A moment of its own for a question.
    static Moment share(ExploreMoment moment) { return std::make_shared<const ExploreMoment>(std::move(moment)); }
};

// "transcript", "summary".
std::string_view toString(ExploreQuestion::Origin origin);
// Exactly the two raw values; none for any other text.
std::optional<ExploreQuestion::Origin> parseExploreQuestionOrigin(std::string_view raw);

} // namespace mirvak
