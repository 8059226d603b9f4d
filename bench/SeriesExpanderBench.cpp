// The expansion of one calendar's series in a refresh window, without the
// calendar service: every series read in the order of its UID, as the
// system calendar reads them, through one SeriesExpander.
//
// BM_CostlyInvitations/N: a window of January 2027 of a calendar holding N
// invitations, daily at 10:00 from 1900 with a COUNT of 60,000 (which must
// be stepped from 1900: about 46,000 steps each), under random UIDs among
// the user's own weekly meeting, weekday stand-up and a daily meeting with
// a COUNT from two years before. Reports how many invitations are listed
// and left out, how many own series are listed (always all three) and the
// steps taken. Goal: under 2 s at every N (5,000 and 15,000 included),
// the cost no longer growing with N once the calendar's shared steps are
// spent.
// BM_MonthlyCountedSeries/N: the same window of N series monthly from 1900
// with a COUNT of 2,000 (about 1,600 steps each) beside the same own
// series. Goal: under 2 s for 2,000, about the cost of the shared steps.

#include "support/ProcessFigures.h"

#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/calendar/SeriesExpander.h"
#include "MirvakCore/platform/Date.h"

#include <libical/ical.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

namespace mirvak::bench {
namespace {

using Component = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

Component event(const std::string& uid, const std::string& start, const std::string& lines) {
    const std::string text = "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20250101T000000Z\nDTSTART:" + start +
                             "\nDURATION:PT30M\nSUMMARY:" + uid + "\n" + lines + "END:VEVENT\n";
    return Component(icalcomponent_new_from_string(text.c_str()), icalcomponent_free);
}

// The user's own series, by UID.
const char* const ownSeries[] = {"weekly-team-sync", "daily-stand-up", "counted-planning"};

// `count` series of `rule` from `start` under random UIDs and the user's
// own series, by UID.
std::map<std::string, Component> calendar(int count, const std::string& start, const std::string& rule) {
    std::map<std::string, Component> series;
    std::mt19937 random(20'270'104);
    while (series.size() < static_cast<std::size_t>(count)) {
        const std::string uid = std::to_string(random()) + "@example.net";
        series.emplace(uid, event(uid, start, "RRULE:" + rule + "\nORGANIZER:mailto:someone@example.net\n"));
    }
    series.emplace(ownSeries[0], event(ownSeries[0], "20260105T090000Z", "RRULE:FREQ=WEEKLY\n"));
    series.emplace(ownSeries[1],
                   event(ownSeries[1], "20260105T093000Z", "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\n"));
    series.emplace(ownSeries[2], event(ownSeries[2], "20250106T140000Z", "RRULE:FREQ=DAILY;COUNT=1500\n"));
    return series;
}

icaltimezone* utc(const icaltimetype&, icalproperty*) { return icaltimezone_get_utc_timezone(); }

void expandAll(benchmark::State& state, const std::map<std::string, Component>& series) {
    const auto from = static_cast<std::int64_t>(Date::parseISO8601("2027-01-04T00:00:00Z").secondsSince1970);
    const std::int64_t until = from + 17 * 86'400;
    std::size_t listed = 0;
    std::size_t own = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        SeriesExpander expander(utc, from, until, SeriesExpander::Bounds{});
        listed = 0;
        own = 0;
        for (const auto& [uid, component] : series) {
            const auto timing = expander.timing(component.get());
            const SeriesExpander::Expansion expansion = expander.expand(
                component.get(), *timing, EvolutionCalendarSource::maximumOccurrencesPerSeries);
            const bool whole = expansion.leftOut == SeriesExpander::Walk::finished && !expansion.found.empty();
            const bool isOwn = uid == ownSeries[0] || uid == ownSeries[1] || uid == ownSeries[2];
            (isOwn ? own : listed) += whole;
            benchmark::DoNotOptimize(expansion.found.size());
        }
        steps = expander.stepsTaken();
    }
    const auto others = static_cast<double>(series.size() - std::size(ownSeries));
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["leftOut"] = others - static_cast<double>(listed);
    state.counters["ownListed"] = static_cast<double>(own);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["peakRSS_MB"] = peakRssMegabytes();
}

void BM_CostlyInvitations(benchmark::State& state) {
    expandAll(state, calendar(static_cast<int>(state.range(0)), "19000101T100000Z", "FREQ=DAILY;COUNT=60000"));
}
BENCHMARK(BM_CostlyInvitations)
    ->Arg(13)
    ->Arg(500)
    ->Arg(2'000)
    ->Arg(5'000)
    ->Arg(15'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MonthlyCountedSeries(benchmark::State& state) {
    expandAll(state, calendar(static_cast<int>(state.range(0)), "19000110T100000Z", "FREQ=MONTHLY;COUNT=2000"));
}
BENCHMARK(BM_MonthlyCountedSeries)->Arg(2'000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace mirvak::bench
