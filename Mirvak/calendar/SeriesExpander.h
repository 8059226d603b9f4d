#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace mirvak {

// The occurrences of the series of one calendar in one interval, worked out
// from their iCalendar components: DTSTART, RRULEs and RDATEs, less EXDATEs,
// EXRULEs and the occurrences detached from the series. Nothing here asks
// the calendar service; the zones of TZIDs come from the caller.
//
// Neither the service nor libical is asked to expand a series: both collect
// every occurrence of a rule before handing out the first, which for a rule
// that repeats every second takes minutes and far more memory than any
// calendar view needs. Here a rule that can never occur (BYMONTH=2 with
// BYMONTHDAY=30) is not followed at all, and adds no time to its series;
// rules that repeat within a day are followed by elapsed time (by the
// zone's clock where they name its hours) rather than through libical,
// which looks for their next time one second at a time without end; a rule
// without COUNT starts at the interval, not at its start; and the steps
// every rule takes are counted against `Bounds`, so that one calendar's
// expansion costs a bounded time. A series whose rules need more steps
// than it may take, or that libical cannot follow, is left out whole and
// says so.
//
// The bounds are such that a series' cost can only cut that series, and
// the calendar's cost does not grow with the number of costly series: each
// series has `ownSteps` of its own, which no other series can spend and
// which every rule a meeting uses needs far fewer of (a rule without COUNT
// reaches and crosses a window of weeks in a few hundred). Only beyond
// them does it draw on the `sharedSteps` of the calendar, and on no more
// than `seriesSteps` in all. A rule with COUNT must be stepped from its
// start, and how many steps that takes at least is known before it is
// followed: a series known to need more than its own takes none of them
// and draws on the shared steps at once, and one known to need more than
// it may still take is left out at once, taking none. Invitations of
// absurd rules (a daily rule with COUNT from 1900 takes 46,000 steps, a
// monthly one 1,600) can spend the shared steps and so cut each other,
// never a series that stays within its own, and once the shared steps are
// spent the next ones cost next to nothing, however many there are. The
// steps of one expander are its calendar's: one calendar's series do not
// spend another's.
//
// Not thread-safe: one expander serves one reading of one calendar.
class SeriesExpander {
public:
    struct Bounds {
        // Every series' own steps, taken before any shared one by a series
        // not known to need more.
        std::int64_t ownSteps = 1'000;
        // At most this many in all for one series, its own included.
        std::int64_t seriesSteps = 50'000;
        // Beyond their own, all series of the calendar together: thirteen
        // of the daily invitations above until the 2030s.
        std::int64_t sharedSteps = 640'000;
    };

    // The zone a time read from `property` is in: UTC, a TZID the calendar
    // knows, or the machine's for floating times and unknown zones.
    using ZoneOf = std::function<icaltimezone*(const icaltimetype& time, icalproperty* property)>;

    // A VEVENT's start with its zone set, and its length in seconds (DTEND
    // or DURATION; none is an instant).
    struct Timing {
        icaltimetype start;
        icaltimezone* zone;
        std::int64_t startSeconds;
        std::int64_t duration;
    };

    // How following a series ended.
    enum class Walk {
        finished,
        // libical cannot follow one of its rules, or the series needs more
        // steps than it may take.
        givenUp,
        // One of its RRULEs names times that never occur, and adds none.
        neverOccurs,
    };

    // A series' occurrences in the interval: start → duration, the
    // earliest, at most the limit asked for. `leftOut` is `givenUp` for a
    // series left out whole, `found` then empty, and `neverOccurs` for one
    // whose RRULE adds no time, `found` then holding the rest of it (its
    // DTSTART, its other rules' times and its RDATEs).
    struct Expansion {
        std::map<std::int64_t, std::int64_t> found;
        Walk leftOut = Walk::finished;
    };

    // A step is one interval of a rule followed here, or one time libical
    // hands out counted as the days, weeks, months or years (by the rule's
    // frequency) it moved on, since libical looks at each of them on the
    // way. `interrupt` is called every few thousand steps and may throw
    // (cancellation) to end the expansion.
    SeriesExpander(ZoneOf zoneOf, std::int64_t from, std::int64_t until, Bounds bounds,
                   std::function<void()> interrupt = {});

    // The component's timing; nothing without a start, or all-day.
    std::optional<Timing> timing(icalcomponent* component) const;

    // The series' own occurrences that overlap [from, until), at most
    // `limit`, the earliest: DTSTART, its RRULEs and RDATEs, less its
    // EXDATEs and EXRULEs and the starts in `replaced` (which detached
    // occurrences stand in for). A series is left out whole for an RRULE
    // or EXRULE that could not be followed to the end (without its
    // exclusions the series would list times it does not have); an RRULE
    // that never occurs adds nothing, an EXRULE that never occurs excludes
    // nothing.
    Expansion expand(icalcomponent* component, const Timing& series, std::size_t limit,
                     const std::set<std::int64_t>& replaced = {});

    // The shared steps not yet taken.
    std::int64_t sharedStepsLeft() const { return budget_.sharedLeft; }
    // The steps all series have taken, their own and shared ones.
    std::int64_t stepsTaken() const { return budget_.taken; }

    // Whether an occurrence of `duration` from `start` overlaps [from, until).
    static bool overlaps(std::int64_t start, std::int64_t duration, std::int64_t from, std::int64_t until) {
        return start < until && start + duration > from;
    }

    // The steps of the series being followed, drawn from its own first.
    struct StepBudget {
        Bounds bounds;
        std::function<void()> interrupt;
        std::int64_t sharedLeft = 0;
        std::int64_t ownLeft = 0;
        std::int64_t seriesLeft = 0;
        std::int64_t sinceCheck = 0;
        std::int64_t taken = 0;

        // The next series' own steps and share.
        void startSeries();
        // Before a rule is followed, the fewest steps it is known to take:
        // beyond the series' own steps left, the series gives them up and
        // draws on the shared ones from then on. False when the series may
        // not take that many at all.
        bool foresee(std::int64_t least);
        // Takes `steps`; false, taking none, when the series may not take
        // that many more.
        bool take(std::int64_t steps);
    };

private:
    ZoneOf zoneOf_;
    std::int64_t from_;
    std::int64_t until_;
    StepBudget budget_;
};

} // namespace mirvak
