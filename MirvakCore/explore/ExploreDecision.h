#pragma once

#include "MirvakCore/explore/ExploreDecisionConfidence.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/SharedText.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mirvak {

// One decision of the ledger: a decision claim of a meeting's summary, or a
// transcript sentence that announces one. Its `id` is made from the meeting
// data only, so a rebuild of the same library gives the same ids; two equal
// claims of one summary share one.
struct ExploreDecision {
    enum class Origin {
        summary,
        transcript,
    };
    using Confidence = ExploreDecisionConfidence;
    using Moment = std::shared_ptr<const ExploreMoment>;
    using ID = std::shared_ptr<const std::string>;

    // A summary decision: the claim's text at its first piece of evidence.
    // A transcript decision: the sentence placed inside its utterance.
    // Never null. Moments are shared, not copied: the ledger hands out the
    // ones a meeting's prepared parts made once, so that a ledger of a
    // whole library (and every copy of it) copies no text; two decisions of
    // one utterance that say the same sentence share one.
    Moment moment = emptyMoment();
    Origin origin = Origin::transcript;
    // The claim's owner; never set on a transcript decision. Shared with
    // the moment's speaker where they are the same text.
    std::optional<SharedText> owner;
    Confidence confidence = Confidence::possible;
    // The `moment->id()` of the decision that heads the thread; a decision
    // whose thread id is its own moment's id heads its thread. Never null;
    // shared like the moment, with the prepared parts and with every
    // decision of the thread.
    ID threadID = emptyID();

    // moment->id() directly followed by the origin's raw value:
    // "M@0#3ij4032qvzk23summary".
    std::string id() const;

    // One empty moment shared by every decision made without one.
    static const Moment& emptyMoment();
    // A moment of its own for a decision.
    static Moment share(ExploreMoment moment) { return std::make_shared<const ExploreMoment>(std::move(moment)); }
    // One empty id shared by every decision made without a thread.
    static const ID& emptyID();
    // An id of its own.
    static ID shareID(std::string id) { return std::make_shared<const std::string>(std::move(id)); }

    // Equal fields, the moment and thread id compared by value.
    bool operator==(const ExploreDecision& other) const;
};

// "summary", "transcript".
std::string_view toString(ExploreDecision::Origin origin);
// Exactly the two raw values; none for any other text.
std::optional<ExploreDecision::Origin> parseExploreDecisionOrigin(std::string_view raw);

} // namespace mirvak
