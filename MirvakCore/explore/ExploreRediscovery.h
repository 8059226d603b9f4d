#pragma once

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Everything the Rediscover page shows, built at once by Rediscover::build:
// earlier meetings on today's day of the month, today's review of due
// cards, the cards that come next and the day's featured meeting.
struct ExploreRediscovery {
    // A meeting brought back, identified by its id.
    struct Memory {
        std::string meetingID;
        // The meeting's display title.
        std::string title;
        Date startedAt;
        // How long ago: "1 month ago", "3 months ago", "2 years ago".
        std::string label;
        // The summary's overview; none without a summary.
        std::optional<std::string> overview;
        // The spotlight's counts ("2 marked moments · 1 decision"); none on
        // the on-this-day memories.
        std::optional<std::string> highlights;

        bool operator==(const Memory&) const = default;
    };

    // One thing to review, identified by its key.
    struct Card {
        enum class Kind {
            moment,
            question,
            decision,
            action,
        };

        // The reviewed thing's identity and the key of its review state:
        // "moment:<meeting id>/<marker id>", "action:<meeting id>/<item id>",
        // "question:<question id>", "decision:<decision id>".
        std::string key;
        Kind kind = Kind::moment;
        // Where it is: the page plays and opens the meeting there.
        ExploreMoment moment;
        // A marked moment's title and note; empty for the other kinds.
        std::string title;
        std::string note;
        // When it is or was due.
        Date due;
        // The stored review count; 0 without a stored state.
        std::int64_t reviews = 0;

        bool operator==(const Card&) const = default;
    };

    // Newest first.
    std::vector<Memory> onThisDay;
    // Today's review: at most the limit, interleaved by kind.
    std::vector<Card> session;
    // Due cards beyond the limit; never negative.
    std::int64_t backlog = 0;
    // At most 20 cards not yet due, soonest first.
    std::vector<Card> upcoming;
    std::optional<Memory> spotlight;

    bool operator==(const ExploreRediscovery&) const = default;
};

inline constexpr std::array<ExploreRediscovery::Card::Kind, 4> allExploreCardKinds{
    ExploreRediscovery::Card::Kind::moment, ExploreRediscovery::Card::Kind::question,
    ExploreRediscovery::Card::Kind::decision, ExploreRediscovery::Card::Kind::action};

// "moment", "question", "decision", "action".
std::string_view toString(ExploreRediscovery::Card::Kind kind);
// Exactly the raw values; none for any other text.
std::optional<ExploreRediscovery::Card::Kind> parseExploreCardKind(std::string_view raw);
// "Marked moment", "Unanswered question", "Decision", "Open action item".
std::string_view title(ExploreRediscovery::Card::Kind kind);
// The place of the kind in today's review, higher first: moment 3,
// decision and action 2, question 1.
int priority(ExploreRediscovery::Card::Kind kind);
// Seconds after its meeting's start before a new card comes back: a day
// for a marked moment, a week for the others.
double comesBackAfter(ExploreRediscovery::Card::Kind kind);

} // namespace mirvak
