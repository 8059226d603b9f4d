#pragma once

#include "MirvakCore/explore/ExploreEntityKind.h"
#include "MirvakCore/explore/ExploreGlossaryTerm.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/Date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// Which terms the glossary lists. Stored under "explore.glossary.filter"
// as its raw value (the case name).
enum class ExploreGlossaryFilter { all,
                                   defined,
                                   organization,
                                   place,
                                   acronym,
                                   term };

inline constexpr std::array<ExploreGlossaryFilter, 6> allExploreGlossaryFilters{
    ExploreGlossaryFilter::all, ExploreGlossaryFilter::defined, ExploreGlossaryFilter::organization,
    ExploreGlossaryFilter::place, ExploreGlossaryFilter::acronym, ExploreGlossaryFilter::term};

std::string_view toString(ExploreGlossaryFilter filter);
// Exactly one of the six raw values; none otherwise.
std::optional<ExploreGlossaryFilter> parseExploreGlossaryFilter(std::string_view raw);

// What the glossary page decides, as plain functions of the terms, one copy
// of the user's Explore state and the page's choices.
struct ExploreGlossaryRules {
    static constexpr const char* filterKey = "explore.glossary.filter";
    // The occurrence card shows at most this many moments.
    static constexpr std::size_t occurrenceRows = 20;

    // A month of the mentions chart: its first instant and the number of
    // mention dates in it.
    struct MonthBucket {
        Date month;
        std::int64_t count = 0;
        bool operator==(const MonthBucket&) const = default;
    };
    // The terms of one section of the list, under its letter.
    using Section = std::pair<std::string, std::vector<const ExploreGlossaryTerm*>>;

    // "All", "Defined", "Organizations", "Places", "Acronyms", "Terms".
    static std::string_view label(ExploreGlossaryFilter filter);
    // The stored filter; anything but a raw value reads as `all`.
    static ExploreGlossaryFilter storedFilter(const std::optional<std::string>& stored);

    // The user's kind for the term, else the detected one.
    static ExploreEntityKind kindOf(const ExploreGlossaryTerm& term, const ExploreUserState& state);
    static std::optional<std::string> savedDefinition(const ExploreGlossaryTerm& term, const ExploreUserState& state);
    // A saved or a heard definition.
    static bool isDefined(const ExploreGlossaryTerm& term, const ExploreUserState& state);
    // The symbol of each kind ("person", "building.2", "mappin.and.ellipse",
    // "textformat.abc", "tag").
    static std::string_view symbolOf(ExploreEntityKind kind);
    // The kinds the "Kind" picker offers, in its order.
    static constexpr std::array<ExploreEntityKind, 4> pickerKinds{
        ExploreEntityKind::organization, ExploreEntityKind::place, ExploreEntityKind::acronym, ExploreEntityKind::term};

    // The hidden test (skipped while hidden terms are shown), then the
    // filter, then the search over the term, its saved and its heard
    // definition; stops at the first that fails.
    static bool isVisible(const ExploreGlossaryTerm& term, const ExploreUserState& state, ExploreGlossaryFilter filter,
                          std::string_view search, bool showsHidden);
    // The terms that pass, sorted by the term in the locale's standard
    // order (equal ones keep the glossary's order).
    static std::vector<const ExploreGlossaryTerm*> visibleTerms(const std::vector<ExploreGlossaryTerm>& glossary,
                                                                const ExploreUserState& state,
                                                                ExploreGlossaryFilter filter, std::string_view search,
                                                                bool showsHidden);
    // The visible terms under the upper-cased first character of each term,
    // the sections in code-point order (so É comes after Z), each section's
    // terms in the visible order.
    static std::vector<Section> sections(const std::vector<const ExploreGlossaryTerm*>& visible);
    // One line a term, in the visible order: the term, and ": " with the
    // saved definition when there is one; no line feed after the last.
    static std::string vocabularyList(const std::vector<const ExploreGlossaryTerm*>& visible,
                                      const ExploreUserState& state);
    // The start of the month holding `date`, or `date` itself when the
    // calendar has none for it.
    static Date monthStart(Date date, const ZonedCalendar& calendar);
    // Every month from the earliest mention to the month of `now`, months
    // without mentions as 0; none without dates or when the first is later.
    static std::vector<MonthBucket> monthlyMentions(const std::vector<Date>& dates, const ZonedCalendar& calendar,
                                                    Date now);

    // The caption under a term in its row: the saved definition, else the
    // heard one, else "2 meetings · 5 mentions".
    static std::string rowCaption(const ExploreGlossaryTerm& term, const ExploreUserState& state);
    // "Heard 3 times in 2 meetings · first Mar 4, 2025 · last 2 weeks ago".
    static std::string summaryLine(const ExploreGlossaryTerm& term, Date now, const std::string& locale = {},
                                   const std::string& timeZone = {});
    // `lastSeen` from `now` in words: "yesterday", "2 weeks ago".
    static std::string relativeDate(Date date, Date now, const std::string& locale = {});
    // "What does KPI mean?"
    static std::string definitionPrompt(const ExploreGlossaryTerm& term);
    // Whether "Save Definition" is enabled: the trimmed draft differs from
    // the saved definition (or the empty text without one).
    static bool canSaveDefinition(const std::string& draft, const std::optional<std::string>& saved);

    // The edits, on a copy of the state. Choosing the detected kind removes
    // the override; a definition is trimmed and an empty one removed.
    static void changeKind(ExploreUserState& state, const ExploreGlossaryTerm& term, ExploreEntityKind kind);
    static void saveDefinition(ExploreUserState& state, const ExploreGlossaryTerm& term, const std::string& draft);
    static void toggleHidden(ExploreUserState& state, const ExploreGlossaryTerm& term);
    // "Hide Term" for a term not hidden, else "Show Term".
    static std::string hideActionName(bool wasHidden);
};

} // namespace mirvak
