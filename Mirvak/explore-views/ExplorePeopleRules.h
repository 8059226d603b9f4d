#pragma once

#include "MirvakCore/explore/ExplorePerson.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// What the People page decides, as plain functions of its values: which
// people its list shows and in which order, and every text of its rows and
// detail. The page itself only lays these out.
struct ExplorePeopleRules {
    // The list's role and contact filter; the order of the cases is the
    // order of the filter control.
    enum class Filter { all,
                        spoke,
                        attended,
                        mentioned,
                        fading };
    // The list's order; the order of the cases is the order of the picker.
    enum class Sort { meetings,
                      recent,
                      name };

    static constexpr const char* filterKey = "explore.people.filter";
    static constexpr const char* sortKey = "explore.people.sort";
    // The detail shows the first this many mentions and meetings.
    static constexpr std::size_t shownMentions = 12;
    static constexpr std::size_t shownMeetings = 30;

    static constexpr Filter filters[] = {Filter::all, Filter::spoke, Filter::attended, Filter::mentioned,
                                         Filter::fading};
    static constexpr Sort sorts[] = {Sort::meetings, Sort::recent, Sort::name};

    static std::string_view rawValue(Filter filter);
    static std::string_view title(Filter filter);
    static std::string_view rawValue(Sort sort);
    static std::string_view title(Sort sort);
    // Exactly a raw value; nothing otherwise.
    static std::optional<Filter> parseFilter(std::string_view rawValue);
    static std::optional<Sort> parseSort(std::string_view rawValue);
    // A stored setting: anything but a raw value reads as `all` / `meetings`.
    static Filter filterOrDefault(const std::optional<std::string>& stored);
    static Sort sortOrDefault(const std::optional<std::string>& stored);

    // Whether the person passes the filter at `now`. "Mentioned" keeps only
    // people who were never a speaker or an attendee.
    static bool passes(const ExplorePerson& person, Filter filter, Date now);

    // What the list looks people up by, made once per snapshot: the name,
    // the e-mail address and the distinctive words joined by single spaces,
    // each with case folded and accents removed, and the name's key in the
    // "Name" order.
    struct SearchFields {
        std::vector<std::string> folded;
        std::string nameKey;
    };
    static std::vector<SearchFields> searchFields(const std::vector<ExplorePerson>& people);

    // The list: the people (in snapshot order) that are not hidden (unless
    // `showsHidden`), pass the filter and match the search, ordered by
    // `sort`. `fields` is `searchFields(people)`. The search, trimmed of
    // white space and line breaks, is found in one of a person's texts
    // whatever the case and accents; a blank search keeps everyone. The
    // snapshot already comes in "Most Meetings" order; the other two sorts
    // are stable.
    static std::vector<const ExplorePerson*> visiblePeople(const std::vector<ExplorePerson>& people,
                                                           const std::vector<SearchFields>& fields,
                                                           const std::set<std::string>& hidden, Filter filter,
                                                           Sort sort, std::string_view search, bool showsHidden,
                                                           Date now);

    // "1 meeting", "1,204 meetings".
    static std::string meetingCount(std::int64_t count);
    // How long ago `date` was in words ("yesterday", "3 weeks ago"), in the
    // largest calendar unit in which it differs from `now` by a whole step.
    static std::string relativeDate(Date date, Date now, const ZonedCalendar& calendar);
    // A row's second line: the meeting count, " · " and when last seen
    // (nothing after the dot for a person never seen).
    static std::string rowCaption(const ExplorePerson& person, Date now, const ZonedCalendar& calendar);
    // A share from 0 to 1 as a whole percentage in the user's locale.
    static std::string percent(double share);
    // The usual gap between meetings: "every 1 day", "every 7 days"; "—"
    // without a gap.
    static std::string rhythmText(const std::optional<double>& medianGap);

    // The talk-share tile: the mean share over every appearance that has
    // one, with how many they were.
    struct TalkShare {
        std::string value;
        std::string detail;
        bool operator==(const TalkShare&) const = default;
    };
    static TalkShare talkShare(const ExplorePerson& person);
    // The detail beside a meeting link: "spoke 34%", "attended", "2 mentions".
    static std::string appearanceText(const ExplorePerson::Appearance& appearance);
    // How many months the monthly chart spans: the whole months from first
    // seen to `now`, plus one, between 4 and 12.
    static std::int64_t chartMonths(const std::optional<Date>& firstSeen, Date now, const ZonedCalendar& calendar);
    // The chart's label of a month: the abbreviated stand-alone month name
    // in the calendar's zone ("Mar").
    static std::string monthLabel(Date month, const ZonedCalendar& calendar);
    // The review sequence a meeting link opens: every appearance's meeting,
    // newest first (not only the ones shown).
    static std::vector<std::string> meetingSequence(const ExplorePerson& person);

    // The one item of a person's context menu, by whether they are hidden.
    struct MenuItem {
        std::string title;
        std::string symbol;
    };
    static MenuItem menuItem(bool hidden);
};

} // namespace mirvak
