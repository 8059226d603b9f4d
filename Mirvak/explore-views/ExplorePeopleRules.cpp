/*
 * Turns people from a snapshot into the list to show and the texts to write beside them, with no
 * state kept between calls. Search texts are prepared once by searchFields and then read by
 * position in visiblePeople, which filters first and sorts afterwards. The current time, calendar
 * and hidden keys come in as arguments. Settings pass through fixed raw words, and anything
 * unknown falls back to a default.
 */
#include "Mirvak/explore-views/ExplorePeopleRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/meeting/MeetingInsightsContentRules.h"
#include "MirvakCore/calendar/RelativeDatePhrase.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// ICU counts time in milliseconds since 1970, while Date holds seconds.
constexpr double millisecondsPerSecond = 1000.0;
// A flat day of 24 hours; days made shorter or longer by a clock change are not treated apart.
constexpr double secondsPerDay = 86400.0;

// Both views point at string literals, which live as long as the program, so they can be returned
// freely. Sort uses the same pair.
struct FilterFacts {
    std::string_view raw;
    std::string_view title;
};

// The raw word is what parseFilter recognises, and the title is what people read. A title can be
// reworded freely, but changing a raw word makes settings stored under the old one read as the
// default.
FilterFacts facts(ExplorePeopleRules::Filter filter) {
    using Filter = ExplorePeopleRules::Filter;
    switch (filter) {
    case Filter::all: return {"all", "Everyone"};
    case Filter::spoke: return {"spoke", "Spoke"};
    case Filter::attended: return {"attended", "Attended"};
    case Filter::mentioned: return {"mentioned", "Mentioned"};
    case Filter::fading: return {"fading", "Fading"};
    }
    return {"all", "Everyone"};
}

FilterFacts facts(ExplorePeopleRules::Sort sort) {
    using Sort = ExplorePeopleRules::Sort;
    switch (sort) {
    case Sort::meetings: return {"meetings", "Most Meetings"};
    case Sort::recent: return {"recent", "Most Recent"};
    case Sort::name: return {"name", "Name"};
    }
    return {"meetings", "Most Meetings"};
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// "meeting" for exactly one, else "meetings", after the grouped count.
std::string counted(std::int64_t count, std::string_view singular, std::string_view plural) {
    return localizedWholeNumber(count) + " " + std::string(count == 1 ? singular : plural);
}

} // namespace

std::string_view ExplorePeopleRules::rawValue(Filter filter) { return facts(filter).raw; }
std::string_view ExplorePeopleRules::title(Filter filter) { return facts(filter).title; }
std::string_view ExplorePeopleRules::rawValue(Sort sort) { return facts(sort).raw; }
std::string_view ExplorePeopleRules::title(Sort sort) { return facts(sort).title; }

// The match is exact, case included: "spoke" is found, "Spoke" is not. Only cases listed in
// `filters` are tried, so a new case must be added there too.
std::optional<ExplorePeopleRules::Filter> ExplorePeopleRules::parseFilter(std::string_view rawValue) {
    for (Filter filter : filters) {
        if (facts(filter).raw == rawValue) {
            return filter;
        }
    }
    return std::nullopt;
}

std::optional<ExplorePeopleRules::Sort> ExplorePeopleRules::parseSort(std::string_view rawValue) {
    for (Sort sort : sorts) {
        if (facts(sort).raw == rawValue) {
            return sort;
        }
    }
    return std::nullopt;
}

ExplorePeopleRules::Filter ExplorePeopleRules::filterOrDefault(const std::optional<std::string>& stored) {
    return stored ? parseFilter(*stored).value_or(Filter::all) : Filter::all;
}

ExplorePeopleRules::Sort ExplorePeopleRules::sortOrDefault(const std::optional<std::string>& stored) {
    return stored ? parseSort(*stored).value_or(Sort::meetings) : Sort::meetings;
}

bool ExplorePeopleRules::passes(const ExplorePerson& person, Filter filter, Date now) {
    switch (filter) {
    case Filter::all: return true;
    case Filter::spoke: return person.roles.contains(ExplorePerson::Role::spoke);
    case Filter::attended: return person.roles.contains(ExplorePerson::Role::attended);
    // The whole role set is compared, not just one role looked up: someone mentioned in one
    // meeting who spoke in another has two roles and does not pass.
    case Filter::mentioned: return person.roles.rawValue == ExplorePerson::Role::mentioned;
    case Filter::fading: return person.isFading(now);
    }
    return true;
}

// Entry n belongs to people[n], which visiblePeople relies on. The number of folded texts varies,
// because the e-mail address is added only when there is one, so they must be searched as a group
// and not by a fixed position.
std::vector<ExplorePeopleRules::SearchFields> ExplorePeopleRules::searchFields(
    const std::vector<ExplorePerson>& people) {
    std::vector<SearchFields> result;
    result.reserve(people.size());
    for (const ExplorePerson& person : people) {
        SearchFields fields;
        fields.folded.push_back(text::folded(person.name));
        if (person.email) {
            fields.folded.push_back(text::folded(*person.email));
        }
        std::string terms;
        for (const std::string& term : person.topTerms) {
            if (!terms.empty()) {
                terms += ' ';
            }
            // Joining the words lets a search run across two neighbours: the terms "road" and
            // "map" are found by "road map".
            terms += term;
        }
        fields.folded.push_back(text::folded(terms));
        fields.nameKey = text::localizedStandardSortKey(person.name);
        result.push_back(std::move(fields));
    }
    return result;
}

// The returned pointers point into `people`, so that vector must outlive the result and stay
// unchanged while it is used.
std::vector<const ExplorePerson*> ExplorePeopleRules::visiblePeople(const std::vector<ExplorePerson>& people,
                                                                    const std::vector<SearchFields>& fields,
                                                                    const std::set<std::string>& hidden,
                                                                    Filter filter, Sort sort, std::string_view search,
                                                                    bool showsHidden, Date now) {
    // Fields that do not belong to these people are made afresh.
    std::vector<SearchFields> own;
    // Only the sizes are compared, so `fields` must have been made from this list in this order.
    // `own` is declared outside the expression so that the reference stays valid for the rest of
    // the function.
    const std::vector<SearchFields>& index = fields.size() == people.size() ? fields : (own = searchFields(people));
    // The search is folded in the same way as the stored texts; otherwise a capital or accented
    // letter in it would find nothing.
    const std::string needle = text::folded(text::trimmed(search));
    // Positions are kept instead of pointers because the sorts need both the person and the search
    // fields at the same place.
    std::vector<std::size_t> kept;
    for (std::size_t at = 0; at < people.size(); ++at) {
        const ExplorePerson& person = people[at];
        if (!showsHidden && hidden.count(person.key) > 0) {
            continue;
        }
        if (!passes(person, filter, now)) {
            continue;
        }
        const auto& texts = index[at].folded;
        if (needle.empty() || std::any_of(texts.begin(), texts.end(), [&](const std::string& folded) {
                return folded.find(needle) != std::string::npos;
            })) {
            kept.push_back(at);
        }
    }
    switch (sort) {
    case Sort::meetings:
        break;
    case Sort::recent: {
        // A person never seen counts as seen at the earliest date there is.
        auto seen = [&](std::size_t at) {
            const auto last = people[at].lastSeen();
            // Minus infinity lies below any real date, so with the newest first these people end
            // up last. People with equal times keep their snapshot order, as the sort is stable.
            return last ? last->secondsSince1970 : -INFINITY;
        };
        std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return seen(a) > seen(b); });
        break;
    }
    case Sort::name:
        // Comparing the keys bytewise is the collator's order.
        std::stable_sort(kept.begin(), kept.end(),
                         [&](std::size_t a, std::size_t b) { return index[a].nameKey < index[b].nameKey; });
        break;
    }
    std::vector<const ExplorePerson*> result;
    result.reserve(kept.size());
    for (std::size_t at : kept) {
        result.push_back(&people[at]);
    }
    return result;
}

std::string ExplorePeopleRules::meetingCount(std::int64_t count) {
    return counted(count, "meeting", "meetings");
}

std::string ExplorePeopleRules::relativeDate(Date date, Date now, const ZonedCalendar& calendar) {
    return RelativeDatePhrase::named(date, now, calendar);
}

std::string ExplorePeopleRules::rowCaption(const ExplorePerson& person, Date now, const ZonedCalendar& calendar) {
    std::string caption = meetingCount(person.meetingCount()) + " \u00B7 ";
    if (const auto last = person.lastSeen()) {
        caption += relativeDate(*last, now, calendar);
    }
    return caption;
}

std::string ExplorePeopleRules::percent(double share) {
    return MeetingInsightsContentRules::percent(share);
}

std::string ExplorePeopleRules::rhythmText(const std::optional<double>& medianGap) {
    // Infinity and NaN are caught here because neither could be turned into a whole number further
    // down.
    if (!medianGap || !std::isfinite(*medianGap)) {
        return "\u2014";
    }
    // std::round takes halves away from zero.
    const double days = std::round(*medianGap / secondsPerDay);
    if (days >= 2) {
        // The cap lies just under the largest 64-bit integer, about 9.22e18, so the conversion
        // stays defined for a huge gap.
        return "every " + localizedWholeNumber(static_cast<std::int64_t>(std::min(days, 9.0e18))) + " days";
    }
    return "every 1 day";
}

ExplorePeopleRules::TalkShare ExplorePeopleRules::talkShare(const ExplorePerson& person) {
    double sum = 0;
    std::int64_t count = 0;
    // Each meeting with a share weighs the same, whatever its length: shares of 0.2 and 0.4 give a
    // mean of 0.3 "in 2 meetings they spoke". Meetings without a share count neither in the sum
    // nor in the divisor.
    for (const ExplorePerson::Appearance& appearance : person.appearances) {
        if (appearance.talkShare) {
            sum += *appearance.talkShare;
            ++count;
        }
    }
    if (count == 0) {
        return {"\u2014", "Not attributed in transcripts"};
    }
    return {percent(sum / static_cast<double>(count)), "in " + counted(count, "meeting", "meetings") + " they spoke"};
}

// The order of the tests sets the priority: a known talk share wins over attendance, and mentions
// are counted only when neither applies.
std::string ExplorePeopleRules::appearanceText(const ExplorePerson::Appearance& appearance) {
    if (appearance.talkShare) {
        return "spoke " + percent(*appearance.talkShare);
    }
    if (appearance.roles.contains(ExplorePerson::Role::attended)) {
        return "attended";
    }
    return counted(appearance.mentionCount, "mention", "mentions");
}

std::int64_t ExplorePeopleRules::chartMonths(const std::optional<Date>& firstSeen, Date now,
                                             const ZonedCalendar& calendar) {
    std::int64_t elapsed = 0;
    if (firstSeen) {
        elapsed = calendar.monthsBetween(*firstSeen, now).value_or(0);
    }
    // The added month counts the one already under way. 2 whole months give 3, raised to 4; 7 give
    // 8; 20 give 21, cut to 12. A missing first date, or a failed month count, also ends at 4.
    return std::clamp<std::int64_t>(elapsed + 1, 4, 12);
}

std::string ExplorePeopleRules::monthLabel(Date month, const ZonedCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("LLL"), icu::Locale(calendar.localeName().c_str()), status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Without the calendar's zone the label could name the wrong month: midnight on March 1 in UTC
    // is still February in New York.
    format.setTimeZone(calendar.calendar().getTimeZone());
    icu::UnicodeString label;
    format.format(month.secondsSince1970 * millisecondsPerSecond, label);
    return utf8(label);
}

// Nothing is sorted or removed here, so the sequence is newest first only as long as the person's
// appearances are.
std::vector<std::string> ExplorePeopleRules::meetingSequence(const ExplorePerson& person) {
    std::vector<std::string> sequence;
    sequence.reserve(person.appearances.size());
    for (const ExplorePerson::Appearance& appearance : person.appearances) {
        sequence.push_back(appearance.meetingID);
    }
    return sequence;
}

// The title names what choosing the item will do, so a hidden person gets "Show Person".
ExplorePeopleRules::MenuItem ExplorePeopleRules::menuItem(bool hidden) {
    return hidden ? MenuItem{"Show Person", "eye"} : MenuItem{"Hide Person", "eye.slash"};
}

} // namespace mirvak
