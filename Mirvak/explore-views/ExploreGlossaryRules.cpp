/*
 * Works out what the glossary shows from two inputs: the terms themselves and the user's state,
 * which holds kind overrides, saved definitions and hidden terms by term key. A list passes
 * through visibleTerms, which filters and sorts, and its result then feeds sections or
 * vocabularyList. The functions keep nothing between calls, and the ones that change something
 * write only to the state they are given. The rest turns one term's dates and counts into month
 * buckets and display text.
 */
#include "Mirvak/explore-views/ExploreGlossaryRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace mirvak {

namespace {

// "1 meeting", "2 meetings", "1,000 mentions".
std::string counted(std::int64_t count, const std::string& noun) {
    // Appends a plain "s", so it suits only nouns with a regular plural; zero takes the plural
    // too, "0 meetings".
    return localizedWholeNumber(count) + " " + noun + (count == 1 ? "" : "s");
}

// The root locale keeps the heading independent of the user's language, where Turkish rules would
// turn "i" into a dotted capital. Uppercasing can lengthen the text: "ß" becomes "SS". Composing
// to NFC afterwards gives an accented letter the same bytes however it was typed, so its terms
// don't end up under two identical-looking headings.
std::string headingOf(const std::string& term) {
    const std::string first = text::firstCharacters(term, 1);
    icu::UnicodeString upper = icu::UnicodeString::fromUTF8(first);
    upper.toUpper(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        upper = nfc->normalize(upper, status);
    }
    std::string heading;
    upper.toUTF8String(heading);
    return heading;
}

} // namespace

// These names are what parseExploreGlossaryFilter compares with, so renaming one makes a value
// stored under the old name unreadable, and storedFilter then falls back to "all".
std::string_view toString(ExploreGlossaryFilter filter) {
    switch (filter) {
    case ExploreGlossaryFilter::all:
        return "all";
    case ExploreGlossaryFilter::defined:
        return "defined";
    case ExploreGlossaryFilter::organization:
        return "organization";
    case ExploreGlossaryFilter::place:
        return "place";
    case ExploreGlossaryFilter::acronym:
        return "acronym";
    case ExploreGlossaryFilter::term:
        return "term";
    }
    return "all";
}

// Searches by toString instead of keeping a second table, so both directions agree. The match is
// exact, including case, and a filter missing from allExploreGlossaryFilters can't be read back.
std::optional<ExploreGlossaryFilter> parseExploreGlossaryFilter(std::string_view raw) {
    for (ExploreGlossaryFilter filter : allExploreGlossaryFilters) {
        if (toString(filter) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

std::string_view ExploreGlossaryRules::label(ExploreGlossaryFilter filter) {
    switch (filter) {
    case ExploreGlossaryFilter::all:
        return "All";
    case ExploreGlossaryFilter::defined:
        return "Defined";
    case ExploreGlossaryFilter::organization:
        return "Organizations";
    case ExploreGlossaryFilter::place:
        return "Places";
    case ExploreGlossaryFilter::acronym:
        return "Acronyms";
    case ExploreGlossaryFilter::term:
        return "Terms";
    }
    return "All";
}

ExploreGlossaryFilter ExploreGlossaryRules::storedFilter(const std::optional<std::string>& stored) {
    return stored ? parseExploreGlossaryFilter(*stored).value_or(ExploreGlossaryFilter::all)
                  : ExploreGlossaryFilter::all;
}

// The user's override wins over the term's own kind. Code that filters by kind has to ask here,
// since term.kind ignores the override.
ExploreEntityKind ExploreGlossaryRules::kindOf(const ExploreGlossaryTerm& term, const ExploreUserState& state) {
    const auto found = state.kindOverrides.find(term.key);
    return found != state.kindOverrides.end() ? found->second : term.kind;
}

// Looks only at what the user saved; the term's own definition is left to the caller, as in
// rowCaption.
std::optional<std::string> ExploreGlossaryRules::savedDefinition(const ExploreGlossaryTerm& term,
                                                                 const ExploreUserState& state) {
    const auto found = state.glossaryDefinitions.find(term.key);
    return found != state.glossaryDefinitions.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

bool ExploreGlossaryRules::isDefined(const ExploreGlossaryTerm& term, const ExploreUserState& state) {
    return term.definition.has_value() || state.glossaryDefinitions.contains(term.key);
}

std::string_view ExploreGlossaryRules::symbolOf(ExploreEntityKind kind) {
    switch (kind) {
    case ExploreEntityKind::person:
        return "person";
    case ExploreEntityKind::organization:
        return "building.2";
    case ExploreEntityKind::place:
        return "mappin.and.ellipse";
    case ExploreEntityKind::acronym:
        return "textformat.abc";
    case ExploreEntityKind::term:
        return "tag";
    }
    return "tag";
}

// A term must pass three tests in turn: hidden, filter, search. The kind filters use the
// overridden kind, so an acronym the user changed to a place appears under Places and no longer
// under Acronyms. No filter selects persons; they show under All, or under Defined when they have
// a definition.
bool ExploreGlossaryRules::isVisible(const ExploreGlossaryTerm& term, const ExploreUserState& state,
                                     ExploreGlossaryFilter filter, std::string_view search, bool showsHidden) {
    if (!showsHidden && state.hiddenTerms.contains(term.key)) {
        return false;
    }
    const ExploreEntityKind kind = kindOf(term, state);
    bool passes = true;
    switch (filter) {
    case ExploreGlossaryFilter::all:
        break;
    case ExploreGlossaryFilter::defined:
        passes = isDefined(term, state);
        break;
    case ExploreGlossaryFilter::organization:
        passes = kind == ExploreEntityKind::organization;
        break;
    case ExploreGlossaryFilter::place:
        passes = kind == ExploreEntityKind::place;
        break;
    case ExploreGlossaryFilter::acronym:
        passes = kind == ExploreEntityKind::acronym;
        break;
    case ExploreGlossaryFilter::term:
        passes = kind == ExploreEntityKind::term;
        break;
    }
    if (!passes) {
        return false;
    }
    // Both definitions are searched, although rowCaption prefers the saved one, so a row can match
    // on text its caption doesn't show.
    return exploreMatches(search, {term.term, savedDefinition(term, state),
                                   term.definition ? std::optional<std::string>(term.definition->text)
                                                   : std::nullopt});
}

// The result points into `glossary`, which must outlive it and must not be changed in a way that
// moves its elements.
std::vector<const ExploreGlossaryTerm*>
ExploreGlossaryRules::visibleTerms(const std::vector<ExploreGlossaryTerm>& glossary, const ExploreUserState& state,
                                   ExploreGlossaryFilter filter, std::string_view search, bool showsHidden) {
    std::vector<std::pair<std::string, const ExploreGlossaryTerm*>> kept;
    for (const ExploreGlossaryTerm& term : glossary) {
        if (isVisible(term, state, filter, search, showsHidden)) {
            // The sort key once a term, not once a comparison.
            kept.emplace_back(text::localizedStandardSortKey(term.term), &term);
        }
    }
    // Compares the keys alone: comparing whole pairs would order equal keys by address, whereas
    // this keeps them in glossary order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const ExploreGlossaryTerm*> visible;
    visible.reserve(kept.size());
    for (const auto& entry : kept) {
        visible.push_back(entry.second);
    }
    return visible;
}

// Terms keep their incoming order within a heading, but the headings follow the map's byte order,
// whatever order `visible` has: "É" starts with byte C3 and comes after "Z", which is 5A.
std::vector<ExploreGlossaryRules::Section>
ExploreGlossaryRules::sections(const std::vector<const ExploreGlossaryTerm*>& visible) {
    // UTF-8 bytes compare in code-point order.
    std::map<std::string, std::vector<const ExploreGlossaryTerm*>> grouped;
    for (const ExploreGlossaryTerm* term : visible) {
        grouped[headingOf(term->term)].push_back(term);
    }
    return {grouped.begin(), grouped.end()};
}

// Writes one entry per term, "term: definition" when the user saved one and the bare term
// otherwise, even if the term has a definition of its own. The newline goes before each entry but
// the first, so the text doesn't end with one.
std::string ExploreGlossaryRules::vocabularyList(const std::vector<const ExploreGlossaryTerm*>& visible,
                                                 const ExploreUserState& state) {
    std::string list;
    for (std::size_t index = 0; index < visible.size(); ++index) {
        const ExploreGlossaryTerm* term = visible[index];
        if (index > 0) {
            list += '\n';
        }
        list += term->term;
        if (const std::optional<std::string> saved = savedDefinition(*term, state)) {
            list += ": " + *saved;
        }
    }
    return list;
}

// When the calendar gives no interval, the date itself is returned and acts as its own month
// start.
Date ExploreGlossaryRules::monthStart(Date date, const ZonedCalendar& calendar) {
    const auto interval = calendar.monthInterval(date);
    return interval ? interval->first : date;
}

// Gives one bucket per month from the earliest mention through the month of `now`, with zeros for
// the gaps: two mentions in January and one in March, seen in April, give 2, 0, 1, 0. Mentions in
// later months are not shown, and if all of them are later the result is empty.
std::vector<ExploreGlossaryRules::MonthBucket>
ExploreGlossaryRules::monthlyMentions(const std::vector<Date>& dates, const ZonedCalendar& calendar, Date now) {
    std::map<double, std::int64_t> groups;
    for (Date date : dates) {
        ++groups[monthStart(date, calendar).secondsSince1970];
    }
    if (groups.empty()) {
        return {};
    }
    const auto current = calendar.monthInterval(now);
    if (!current) {
        return {};
    }
    const Date end = current->first;
    Date month{groups.begin()->first};
    std::vector<MonthBucket> buckets;
    while (!(end < month)) {
        // The key is the exact instant in seconds, so a group is found only when stepping by
        // months lands on the same value as monthStart.
        const auto found = groups.find(month.secondsSince1970);
        buckets.push_back({month, found != groups.end() ? found->second : 0});
        const std::optional<Date> next = calendar.addingMonths(month, 1);
        // Without a next month the loop could not advance; the buckets made so far are returned.
        if (!next) {
            break;
        }
        month = *next;
    }
    return buckets;
}

// The saved definition comes first, then the term's own, and the counts only when there is
// neither.
std::string ExploreGlossaryRules::rowCaption(const ExploreGlossaryTerm& term, const ExploreUserState& state) {
    if (std::optional<std::string> saved = savedDefinition(term, state)) {
        return *saved;
    }
    if (term.definition) {
        return term.definition->text;
    }
    return counted(static_cast<std::int64_t>(term.meetingIDs.size()), "meeting") + " \u00B7 " +
           counted(term.mentions, "mention");
}

// The sign carries the direction, negative for the past. Ten days ago is -864000 s: that fills a
// week (604800 s) but not 30 days, and -1.43 truncates to -1, "last week" in English. Units are
// fixed lengths of elapsed time, not calendar steps, so 23 hours ago stays in hours even across
// midnight.
std::string ExploreGlossaryRules::relativeDate(Date date, Date now, const std::string& locale) {
    const double seconds = date.secondsSince1970 - now.secondsSince1970;
    const double magnitude = std::fabs(seconds);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit the distance fills at least once.
    static constexpr Unit units[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR},
        {30.0 * 86400, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},
        {3600, UDAT_REL_UNIT_HOUR},
        {60, UDAT_REL_UNIT_MINUTE},
    };
    double amount = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& candidate : units) {
        if (magnitude >= candidate.seconds) {
            amount = std::trunc(seconds / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    icu::RelativeDateTimeFormatter formatter(chosen, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString written;
    // Truncating -0.4 gives negative zero; a plain zero is passed instead, so that its sign can't
    // reach the formatter.
    formatter.format(amount == 0 ? 0.0 : amount, unit, written, status);
    // One check covers both the construction and the formatting, because ICU calls do nothing once
    // the status holds a failure.
    if (U_FAILURE(status)) {
        return {};
    }
    std::string out;
    written.toUTF8String(out);
    return out;
}

// The first date is written out in the given time zone; the last is a distance from `now` and
// needs none.
std::string ExploreGlossaryRules::summaryLine(const ExploreGlossaryTerm& term, Date now, const std::string& locale,
                                              const std::string& timeZone) {
    return "Heard " + counted(term.mentions, "time") + " in " +
           counted(static_cast<std::int64_t>(term.meetingIDs.size()), "meeting") + " \u00B7 first " +
           ExploreMomentRules::shortDate(term.firstSeen.meetingStartedAt, locale, timeZone) + " \u00B7 last " +
           relativeDate(term.lastSeen, now, locale);
}

std::string ExploreGlossaryRules::definitionPrompt(const ExploreGlossaryTerm& term) {
    return "What does " + term.term + " mean?";
}

// No saved definition counts as an empty one. A blank draft therefore can't be saved over nothing,
// but it can over an existing definition, which saveDefinition then removes.
bool ExploreGlossaryRules::canSaveDefinition(const std::string& draft, const std::optional<std::string>& saved) {
    return text::trimmed(draft) != saved.value_or(std::string());
}

// Choosing the term's own kind drops the override instead of storing an equal one, so kindOf
// follows the term again, also if its kind differs later.
void ExploreGlossaryRules::changeKind(ExploreUserState& state, const ExploreGlossaryTerm& term,
                                      ExploreEntityKind kind) {
    if (kind == term.kind) {
        state.kindOverrides.erase(term.key);
    } else {
        state.kindOverrides[term.key] = kind;
    }
}

void ExploreGlossaryRules::saveDefinition(ExploreUserState& state, const ExploreGlossaryTerm& term,
                                          const std::string& draft) {
    const std::string definition = text::trimmed(draft);
    // An empty entry would still count as a definition in isDefined and hide the term's own text
    // in rowCaption, so it is erased.
    if (definition.empty()) {
        state.glossaryDefinitions.erase(term.key);
    } else {
        state.glossaryDefinitions[term.key] = definition;
    }
}

void ExploreGlossaryRules::toggleHidden(ExploreUserState& state, const ExploreGlossaryTerm& term) {
    ExploreUserStore::toggle(state, term.key, &ExploreUserState::hiddenTerms);
}

// Takes the state before the toggle: a term that was hidden gets "Show Term".
std::string ExploreGlossaryRules::hideActionName(bool wasHidden) {
    return wasHidden ? "Show Term" : "Hide Term";
}

} // namespace mirvak
