#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreRediscovery.h"
#include "MirvakCore/explore/Rediscover.h"
#include "MirvakCore/platform/Date.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

class ZonedCalendar;

// What the Rediscover page decides, as plain functions of its values: the
// session's counts against the daily limit, the texts of the header, the
// cards, the done card and the groups, and which answer a key gives.
struct ExploreRediscoverRules {
    // How many cards the session list may hold (the daily limit is apart).
    static constexpr std::int64_t sessionLimit = 30;

    // Where today's review stands after `reviewed` answers this visit, with
    // `waiting` cards due in the session list.
    struct Session {
        // Ten or more answered and the user has not chosen to keep going.
        bool atLimit = false;
        // The counter's total: every card of the visit with Keep Going,
        // else at most the daily limit.
        std::int64_t total = 0;
        // The counter's first number: the card being answered, never past
        // the total.
        std::int64_t position = 0;
        // A card is shown (rather than the done card).
        bool showsCard = false;
    };
    static Session session(std::int64_t waiting, std::int64_t reviewed, bool keepGoing);

    // "3 of 10", counts in the locale's digits; none when the total is 0
    // (no counter and no progress bar then).
    static std::optional<std::string> counter(const Session& session);

    // The done card: "Done for today" at the limit, else "All caught up".
    static std::string doneTitle(const Session& session);
    // At the limit "You reviewed 10 items. 2 more are waiting.", else the
    // sentence on when things come back.
    static std::string doneDescription(const Session& session, std::int64_t reviewed, std::int64_t waiting);
    // "Keep Going" at the limit; none otherwise.
    static std::optional<std::string> doneAction(const Session& session);

    // The kind's tint (badge and card border): the theme's accent for a
    // marked moment, orange, green and blue for the others.
    static QColor tint(ExploreRediscovery::Card::Kind kind, const Theme& theme);
    // The question the card asks of the kind.
    static std::string question(ExploreRediscovery::Card::Kind kind);

    // "Weekly sync · Mar 4, 2025": the moment's meeting and its day.
    static std::string meetingLine(const ExploreMoment& moment, const std::string& locale = {},
                                   const std::string& timeZone = {});
    // "Reviewed 1 time", "Reviewed 3 times"; none before the first review.
    static std::optional<std::string> reviewsLine(std::int64_t reviews);
    // The upcoming row's text: the card's title, else the moment's text.
    static std::string upcomingTitle(const ExploreRediscovery::Card& card);
    // "Coming back later (3)".
    static std::string upcomingHeader(std::int64_t count);
    // "tomorrow", "in 3 days": the due date from now in named words.
    static std::string dueText(Date due, Date now, const ZonedCalendar& calendar);

    // "From 3 months ago · 2 marked moments", or "From " and the label alone
    // without highlights.
    static std::string spotlightSubtitle(const ExploreRediscovery::Memory& memory);
    // The overview line of a memory: none when it has none or it is empty.
    static std::optional<std::string> overviewLine(const ExploreRediscovery::Memory& memory);
    // "Nothing recorded on March 14 in earlier months.", with today's full
    // month name and day in the calendar's locale and zone.
    static std::string nothingOnThisDay(Date now, const ZonedCalendar& calendar);

    // The answer of a key typed on the page ('1', '2', '3'); none for any
    // other key.
    static std::optional<Rediscover::Outcome> outcomeOfKey(int key);
};

} // namespace mirvak
