#pragma once

#include "MirvakCore/explore/ExploreDecisionConfidence.h"
#include "MirvakCore/explore/ExploreMoment.h"

#include <optional>
#include <string>
#include <string_view>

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

    ExploreMoment moment;
    Origin origin = Origin::transcript;
    // The claim's owner; never set on a transcript decision.
    std::optional<std::string> owner;
    Confidence confidence = Confidence::possible;
    // The `moment.id()` of the decision that heads the thread; a decision
    // whose thread id is its own moment's id heads its thread.
    std::string threadID;

    // moment.id() directly followed by the origin's raw value:
    // "M@0#3ij4032qvzk23summary".
    std::string id() const;

    bool operator==(const ExploreDecision&) const = default;
};

// "summary", "transcript".
std::string_view toString(ExploreDecision::Origin origin);
// Exactly the two raw values; none for any other text.
std::optional<ExploreDecision::Origin> parseExploreDecisionOrigin(std::string_view raw);

} // namespace mirvak
