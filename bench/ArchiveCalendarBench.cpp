// The archive calendar over a generated library of 10,000 meetings, en_US
// in America/New_York, on the offscreen platform: a month laid out (month
// groups and every cell's texts) with the meetings spread over twelve
// months and with all of them in the shown month; a week (seven day
// layouts and the column widths) over a year of meetings; one day of 500
// mutually overlapping meetings; and stepping the month view to the next
// month with its repaint.
#include "bench/OffscreenApplication.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/calendar/ArchiveCalendarMonthView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/archive/calendar/ArchiveCalendarView.h"
#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Times the archive calendar's layout rules and its month view against two meeting lists that are
// generated on first use and then shared. Layout benchmarks call the rules directly and fold their
// results into one number, while the stepping benchmarks drive a real widget. Fixed dates, zone
// and locale keep the input the same from run to run. Each benchmark prepares its rows before its
// timing loop, so the loop measures calendar work and not the making of meetings.
constexpr int kMeetings = 10'000;

// Built once and handed out by reference, so the cost of making the calendar falls on the first
// caller alone.
const ZonedCalendar& calendar() {
    static const ZonedCalendar made = ZonedCalendar::make("America/New_York", "en_US");
    return made;
}

Date shownMonth() { return calendar().date(2026, 6, 15, 12).value(); }

// `kMeetings` meetings of 20 to 110 minutes from `first` over `span`
// seconds, in shuffled order.
std::vector<ArchiveEntry> generated(Date first, double span) {
    std::vector<ArchiveEntry> made;
    made.reserve(kMeetings);
    for (int index = 0; index < kMeetings; ++index) {
        Meeting meeting("Meeting " + std::to_string(index), 0, {{"mic", "Mic", "microphone"}});
        meeting.state = SessionState::finalized;
        // 7919 shares no factor with 10,000, so each slot from 0 to 9,999 comes up exactly once:
        // index 1 gives 7919, index 2 gives 5838. A count that shares a factor with it would
        // repeat some slots and leave others empty. The largest product, about 79 million, still
        // fits an int.
        const int shuffled = (index * 7919) % kMeetings;
        // The product is taken in double before the division, so starts are evenly spaced and stay
        // below `first + span`. Over 365 days that is one meeting every 3,153.6 seconds.
        meeting.startedAt = Date{first.secondsSince1970 + span * shuffled / kMeetings};
        ArchiveEntry entry("/library/" + meeting.id(), meeting);
        entry.durationSeconds = 1200 + (index % 10) * 600;
        made.push_back(std::move(entry));
    }
    return made;
}

// 2026 has 365 days and starts and ends on the same UTC offset, so the span covers it exactly,
// with about 27 meetings a day.
const SharedArchiveEntries& spreadOverAYear() {
    static const SharedArchiveEntries rows =
        sharedArchiveEntries(generated(calendar().date(2026, 1, 1).value(), 365 * 86'400.0));
    return rows;
}

// June has 30 days and no clock change, so no start leaves the month. Each day gets about 333
// meetings, some twelve times the density of the yearly list.
const SharedArchiveEntries& allInTheShownMonth() {
    static const SharedArchiveEntries rows =
        sharedArchiveEntries(generated(calendar().date(2026, 6, 1).value(), 30 * 86'400.0));
    return rows;
}

// What the month's cells show: every day's texts and those of its first
// three rows.
std::size_t presentMonth(const SharedArchiveEntries& rows) {
    const ZonedCalendar& zoned = calendar();
    std::size_t characters = 0;
    for (const ArchiveDayGroup& group : ArchiveCalendarLayout::monthGroups(rows, shownMonth(), zoned)) {
        characters += ArchiveEntryPresentation::format(group.day, ArchiveEntryPresentation::DateForm::dayNumber,
                                                       zoned.localeName(), zoned.timeZoneID())
                          .size();
        characters += ArchiveCalendarRules::dayNumberAccessibleLabel(group.day, zoned).size();
        characters += ArchiveCalendarRules::countAccessibleLabel(group.entries.size()).size();
        const std::size_t visible = std::min<std::size_t>(group.entries.size(), 3);
        // The overflow text takes the hidden count, its accessible label the full one: with 27
        // entries they get 24 and 27. Days of three or fewer skip both.
        if (group.entries.size() > visible) {
            characters += ArchiveCalendarRules::overflowText(group.entries.size() - visible).size();
            characters += ArchiveCalendarRules::overflowAccessibleLabel(group.entries.size(), group.day, zoned).size();
        }
        for (std::size_t index = 0; index < visible; ++index) {
            const ArchiveEntry& entry = *group.entries[index];
            characters += ArchiveCalendarRules::time(entry.startedAt(), zoned).size();
            characters += ArchiveCalendarRules::tooltip(entry, zoned).size();
            characters += ArchiveCalendarRules::monthRowAccessibleLabel(entry, zoned).size();
        }
    }
    return characters;
}

void BM_MonthLayoutSpreadOverTwelveMonths(benchmark::State& state) {
    // Fetched ahead of the loop, because the first call generates all 10,000 meetings.
    const auto& rows = spreadOverAYear();
    for (auto _ : state) {
        benchmark::DoNotOptimize(presentMonth(rows));
    }
}
BENCHMARK(BM_MonthLayoutSpreadOverTwelveMonths)->Unit(benchmark::kMillisecond);

void BM_MonthLayoutAllInTheShownMonth(benchmark::State& state) {
    const auto& rows = allInTheShownMonth();
    for (auto _ : state) {
        benchmark::DoNotOptimize(presentMonth(rows));
    }
}
BENCHMARK(BM_MonthLayoutAllInTheShownMonth)->Unit(benchmark::kMillisecond);

void BM_WeekLayoutOverAYear(benchmark::State& state) {
    const auto& rows = spreadOverAYear();
    const ZonedCalendar& zoned = calendar();
    for (auto _ : state) {
        std::vector<ArchiveCalendarLayout::Day> days;
        for (Date day : ArchiveCalendarLayout::weekDays(shownMonth(), zoned)) {
            // Every day is laid out from the full list, so picking out the day's own meetings is
            // part of the measured cost.
            days.push_back(ArchiveCalendarLayout::day(day, rows, zoned, 76, 44));
        }
        // The extra width depends on all the days together, so the columns can be measured only
        // after the last day is laid out.
        const double extra = ArchiveCalendarRules::weekExtra(1600, days);
        double width = 0;
        for (const auto& day : days) {
            width += ArchiveCalendarRules::weekColumnWidth(day, extra);
        }
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_WeekLayoutOverAYear)->Unit(benchmark::kMillisecond);

void BM_DayOf500OverlappingMeetings(benchmark::State& state) {
    std::vector<ArchiveEntry> made;
    const Date nine = calendar().date(2026, 6, 15, 9).value();
    for (int index = 0; index < 500; ++index) {
        Meeting meeting("Overlap " + std::to_string(index), 0, {});
        // Starts are five seconds apart, so the last falls 2,495 seconds after nine, at 9:41:35.
        // The first meeting runs four hours, until 13:00, hence all 500 overlap at once.
        meeting.startedAt = Date{nine.secondsSince1970 + index * 5.0};
        ArchiveEntry entry("/library/" + meeting.id(), meeting);
        entry.durationSeconds = 4 * 3600;
        made.push_back(std::move(entry));
    }
    const SharedArchiveEntries rows = sharedArchiveEntries(std::move(made));
    for (auto _ : state) {
        const auto day = ArchiveCalendarLayout::day(nine, rows, calendar(), 76, 44);
        benchmark::DoNotOptimize(ArchiveCalendarRules::dayContentWidth(1200, 80, day));
    }
    // Laid out once more after the loop, so reporting the column count adds nothing to the
    // measured time.
    state.counters["columns"] = ArchiveCalendarRules::widestCluster(ArchiveCalendarLayout::day(nine, rows, calendar(), 76, 44));
}
BENCHMARK(BM_DayOf500OverlappingMeetings)->Unit(benchmark::kMillisecond);

// The month view stepped to the next month, with its repaint (`repaint`)
// or without it, to tell the building of the cells from their drawing.
void monthSteps(benchmark::State& state, bool repaint) {
    // Qt needs its application object before any widget is constructed, so this comes first.
    bench::offscreenApplication();
    ArchivePresentationBindings bindings;
    bindings.selectedDate = shownMonth();
    bindings.calendarPeriod = ArchiveCalendarPeriod::month;
    ArchivePresentationContext context;
    context.entries = spreadOverAYear();
    // The view works on these bindings through a pointer. They are declared before it and so
    // outlive it.
    context.bindings = &bindings;
    // Neither callback reads the machine's own zone or clock, so the day of the run doesn't change
    // what is drawn.
    ArchiveCalendarView view(nullptr, [] { return calendar(); }, [] { return shownMonth(); });
    view.resize(1300, 860);
    view.update(context);
    view.show();
    // Handles the events of the first showing here, ahead of the timed steps.
    QApplication::processEvents();
    const double last = calendar().date(2026, 11, 1).value().secondsSince1970;
    for (auto _ : state) {
        view.move(1);
        // `deleteLater` objects are normally freed by the event loop, which doesn't run between
        // iterations. Sending these events by hand keeps discarded objects from piling up, and
        // counts their destruction as part of the step.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (repaint) {
            benchmark::DoNotOptimize(view.monthView()->grab());
        }
        state.PauseTiming();
        // The generated meetings end with 2026, so once the selected date is past the start of
        // November it goes back to June. Without this, a long run would step on into months with
        // no meetings. The check is kept out of the timing.
        if (bindings.selectedDate.secondsSince1970 > last) {
            bindings.selectedDate = shownMonth();
        }
        state.ResumeTiming();
    }
}

void BM_MonthStepWithRepaint(benchmark::State& state) { monthSteps(state, true); }
BENCHMARK(BM_MonthStepWithRepaint)->Unit(benchmark::kMillisecond);

void BM_MonthStepCellsOnly(benchmark::State& state) { monthSteps(state, false); }
BENCHMARK(BM_MonthStepCellsOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
