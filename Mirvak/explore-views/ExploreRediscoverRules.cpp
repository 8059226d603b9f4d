/*
 * Turns the counts, cards and memories of a review into the figures, sentences and colours shown
 * for them, keeping no state of its own between calls. `session` comes first: its result feeds the
 * counter and the done card's texts, so a caller passes one Session to all of them and they agree.
 * An optional result that comes back empty means that the part has nothing to show. The texts are
 * English, while numbers and dates go through the localizing helpers.
 */
#include "Mirvak/explore-views/ExploreRediscoverRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePeopleRules.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>

namespace mirvak {

ExploreRediscoverRules::Session ExploreRediscoverRules::session(std::int64_t waiting, std::int64_t reviewed,
                                                                bool keepGoing) {
    Session session;
    // The limit counts answers, not cards: with a limit of 10 the tenth answer ends the session
    // even if more cards wait, until `keepGoing` lifts it.
    session.atLimit = reviewed >= Rediscover::dailyLimit && !keepGoing;
    // Each answer is expected to move a card from `waiting` to `reviewed`, so the sum stays steady
    // over a visit. With a limit of 10, 12 waiting and 3 reviewed give 15 in all, a total of 10
    // and position 4.
    const std::int64_t all = waiting + reviewed;
    session.total = keepGoing ? all : std::min(all, Rediscover::dailyLimit);
    // Capped because after the last answer `reviewed + 1` would pass the total: 10 reviewed of 10
    // stays at 10, not 11. With no cards at all both numbers are 0.
    session.position = std::min(session.total, reviewed + 1);
    session.showsCard = waiting > 0 && !session.atLimit;
    return session;
}

std::optional<std::string> ExploreRediscoverRules::counter(const Session& session) {
    if (session.total < 1) {
        return std::nullopt;
    }
    return localizedWholeNumber(session.position) + " of " + localizedWholeNumber(session.total);
}

std::string ExploreRediscoverRules::doneTitle(const Session& session) {
    return session.atLimit ? "Done for today" : "All caught up";
}

std::string ExploreRediscoverRules::doneDescription(const Session& session, std::int64_t reviewed,
                                                    std::int64_t waiting) {
    if (session.atLimit) {
        return "You reviewed " + localizedWholeNumber(reviewed) + " items. " + localizedWholeNumber(waiting) +
               " more are waiting.";
    }
    return "Unanswered questions, decisions and open action items come back here a week after the meeting; marked "
           "moments the next day.";
}

std::optional<std::string> ExploreRediscoverRules::doneAction(const Session& session) {
    if (!session.atLimit) {
        return std::nullopt;
    }
    return "Keep Going";
}

QColor ExploreRediscoverRules::tint(ExploreRediscovery::Card::Kind kind, const Theme& theme) {
    using Kind = ExploreRediscovery::Card::Kind;
    switch (kind) {
    case Kind::moment:
        return Theme::toQColor(theme.accent());
    case Kind::question:
        return roleColor(theme, ColorRole::concern);
    case Kind::decision:
        return Theme::toQColor(theme.named(Theme::Named::green));
    case Kind::action:
        return Theme::toQColor(theme.named(Theme::Named::blue));
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return Theme::toQColor(theme.accent());
}

std::string ExploreRediscoverRules::question(ExploreRediscovery::Card::Kind kind) {
    using Kind = ExploreRediscovery::Card::Kind;
    switch (kind) {
    case Kind::moment:
        return "You marked this moment. Is it still worth keeping in mind?";
    case Kind::question:
        return "Was this ever answered?";
    case Kind::decision:
        return "Does this decision still hold?";
    case Kind::action:
        return "Is this done?";
    }
    return {};
}

std::string ExploreRediscoverRules::meetingLine(const ExploreMoment& moment, const std::string& locale,
                                                const std::string& timeZone) {
    return moment.meetingTitle + " \u00B7 " + ExploreMomentRules::shortDate(moment.meetingStartedAt, locale, timeZone);
}

std::optional<std::string> ExploreRediscoverRules::reviewsLine(std::int64_t reviews) {
    if (reviews < 1) {
        // A count of 0 gives no line; 1 takes the singular and 2 or more the plural.
        return std::nullopt;
    }
    return "Reviewed " + localizedWholeNumber(reviews) + (reviews == 1 ? " time" : " times");
}

std::string ExploreRediscoverRules::upcomingTitle(const ExploreRediscovery::Card& card) {
    return card.title.empty() ? card.moment.text.str() : card.title;
}

std::string ExploreRediscoverRules::upcomingHeader(std::int64_t count) {
    return "Coming back later (" + localizedWholeNumber(count) + ")";
}

std::string ExploreRediscoverRules::dueText(Date due, Date now, const ZonedCalendar& calendar) {
    return ExplorePeopleRules::relativeDate(due, now, calendar);
}

std::string ExploreRediscoverRules::spotlightSubtitle(const ExploreRediscovery::Memory& memory) {
    std::string subtitle = "From " + memory.label;
    if (memory.highlights) {
        subtitle += " \u00B7 " + *memory.highlights;
    }
    return subtitle;
}

std::optional<std::string> ExploreRediscoverRules::overviewLine(const ExploreRediscovery::Memory& memory) {
    if (!memory.overview || memory.overview->empty()) {
        // A missing and an empty overview come out the same, so callers test one condition before
        // they make a label.
        return std::nullopt;
    }
    return memory.overview;
}

std::string ExploreRediscoverRules::nothingOnThisDay(Date now, const ZonedCalendar& calendar) {
    // "MMMMd" names the fields wanted, not their order: the locale decides whether the day or the
    // month comes first.
    return "Nothing recorded on " +
           SkeletonDateFormatter::forThread(calendar.localeName(), calendar.timeZoneID()).format("MMMMd", now) +
           " in earlier months.";
}

std::optional<Rediscover::Outcome> ExploreRediscoverRules::outcomeOfKey(int key) {
    // The digits' character codes equal Qt's key codes for them, so either form of the key works
    // here.
    switch (key) {
    case '1':
        return Rediscover::Outcome::stillRelevant;
    case '2':
        return Rediscover::Outcome::resolved;
    case '3':
        return Rediscover::Outcome::notNow;
    default:
        return std::nullopt;
    }
}

} // namespace mirvak
