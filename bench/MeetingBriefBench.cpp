// Meeting briefs at library scale, in memory.
//
// BM_BuildBrief: one brief for an event with six attendees over 10,000
// Explore meetings (400 utterances of 2 to 6 speakers, 3 to 8 calendar
// attendees, a summary for half of them, 0 to 6 action items). Goal: under
// 250 ms per build.
// BM_Upcoming, BM_DueForNotification: the schedule over a year of 3,000
// events. Goal: under 20 ms each.

#include "support/ProcessFigures.h"

#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mirvak::bench {
namespace {

constexpr double eventStart = 1'800'000'000;
constexpr double day = 86'400;

const std::vector<std::string>& firstNames() {
    static const std::vector<std::string> names{"Ana", "Bo", "Carla", "Diego", "Eva", "Farid", "Gita",
                                                "Hugo", "Ines", "Jonas", "Kiri", "Lena", "Mateo", "Nora",
                                                "Omar", "Paula", "Quinn", "Rosa", "Sven", "Tara"};
    return names;
}

const std::vector<std::string>& lastNames() {
    static const std::vector<std::string> names{"Silva", "Kim", "Novak", "Okafor", "Haddad", "Berg", "Costa",
                                                "Dubois", "Ito", "Jensen", "Lopez", "Moreau", "Nagy", "Ortiz",
                                                "Petrov", "Quist", "Rossi", "Sato", "Tanaka", "Weber"};
    return names;
}

CalendarAttendee personNumbered(std::size_t index) {
    const std::string& first = firstNames()[index % firstNames().size()];
    const std::string& last = lastNames()[(index / firstNames().size()) % lastNames().size()];
    return {first + " " + last, first + "." + last + "@acme.com", false};
}

SummaryClaim claim(std::string text) {
    SummaryClaim result;
    result.text = std::move(text);
    return result;
}

const std::vector<std::shared_ptr<const ExploreMeeting>>& library() {
    static const std::vector<std::shared_ptr<const ExploreMeeting>> built = [] {
        std::mt19937 random(5);
        std::vector<std::shared_ptr<const ExploreMeeting>> meetings;
        for (std::size_t index = 0; index < 10'000; ++index) {
            ExploreMeeting meeting;
            meeting.id = "meeting-" + std::to_string(index);
            meeting.title = index % 7 == 0 ? "Roadmap review" : "Sync " + std::to_string(index % 50);
            meeting.startedAt = Date{eventStart - day * static_cast<double>(1 + random() % 730)};
            meeting.duration = 1800;
            const std::size_t attendees = 3 + random() % 6;
            for (std::size_t a = 0; a < attendees; ++a) {
                meeting.attendees.push_back(personNumbered(random() % 400));
            }
            const std::size_t speakers = 2 + random() % 5;
            std::vector<std::string> labels;
            for (std::size_t s = 0; s < speakers; ++s) {
                labels.push_back(*personNumbered(random() % 400).name);
            }
            for (std::size_t u = 0; u < 400; ++u) {
                ExploreUtterance utterance;
                utterance.id = "u" + std::to_string(u);
                utterance.speaker = labels[u % labels.size()];
                utterance.start = static_cast<double>(u) * 4;
                utterance.end = utterance.start + 3;
                utterance.text = "We should look at the numbers again before the next review.";
                meeting.utterances.push_back(std::move(utterance));
            }
            if (index % 2 == 0) {
                SummaryDocument summary;
                summary.overview = claim("The team reviewed progress.");
                summary.decisions = {claim("Ship the beta"), claim("Hire a designer")};
                summary.topics = {claim("Budget"), claim("Hiring"), claim("Risks")};
                summary.questions = {claim("Who owns the launch?")};
                meeting.summary = std::move(summary);
            }
            const std::size_t items = random() % 7;
            for (std::size_t i = 0; i < items; ++i) {
                ActionItem item;
                item.id = "item-" + std::to_string(i);
                item.text = "Send the figures to " + *personNumbered(random() % 400).name;
                item.owner = *meeting.attendees[i % meeting.attendees.size()].name;
                meeting.actionItems.push_back(std::move(item));
            }
            meetings.push_back(std::make_shared<const ExploreMeeting>(std::move(meeting)));
        }
        return meetings;
    }();
    return built;
}

CalendarEvent eventWithSix() {
    std::vector<CalendarAttendee> attendees;
    for (std::size_t index : {3u, 27u, 64u, 101u, 230u, 399u}) {
        attendees.push_back(personNumbered(index));
    }
    return CalendarEvent::make("x1", CalendarProvider::google, "primary", "Roadmap review", Date{eventStart},
                               Date{eventStart + 3600}, attendees, std::nullopt, "https://zoom.us/j/123456789",
                               std::nullopt, true, false, false);
}

void BM_BuildBrief(benchmark::State& state) {
    const auto& meetings = library();
    const CalendarEvent event = eventWithSix();
    std::int64_t related = 0;
    for (auto _ : state) {
        const MeetingBrief brief =
            MeetingBriefBuilder::build(event, meetings, {}, {"sam lee"}, std::nullopt, Date{eventStart - 600});
        related = brief.relatedMeetingCount;
        benchmark::DoNotOptimize(brief.attendees.size());
    }
    state.counters["meetings"] = static_cast<double>(meetings.size());
    state.counters["related"] = static_cast<double>(related);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_BuildBrief)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<CalendarEvent>& yearOfEvents() {
    static const std::vector<CalendarEvent> built = [] {
        std::mt19937 random(9);
        std::vector<CalendarEvent> events;
        for (std::size_t index = 0; index < 3'000; ++index) {
            const double start = eventStart - 30 * day + std::floor(std::uniform_real_distribution<double>(0, 365 * day)(random));
            std::optional<std::string> link;
            if (random() % 10 < 4) {
                link = "https://zoom.us/j/" + std::to_string(100'000'000 + index);
            }
            events.push_back(CalendarEvent::make("e" + std::to_string(index), CalendarProvider::google, "primary",
                                                 "Event " + std::to_string(index % 300), Date{start},
                                                 Date{start + 1800}, {personNumbered(index % 400)}, std::nullopt,
                                                 link, std::nullopt, random() % 2 == 0, false, false));
        }
        return events;
    }();
    return built;
}

void BM_Upcoming(benchmark::State& state) {
    const auto& events = yearOfEvents();
    std::size_t found = 0;
    for (auto _ : state) {
        found = MeetingBriefSchedule::upcoming(events, Date{eventStart}, 7 * day).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["upcoming"] = static_cast<double>(found);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_Upcoming)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DueForNotification(benchmark::State& state) {
    const auto& events = yearOfEvents();
    std::size_t found = 0;
    for (auto _ : state) {
        found = MeetingBriefSchedule::dueForNotification(events, Date{eventStart}, {}, 600).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["due"] = static_cast<double>(found);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_DueForNotification)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
