// Meeting briefs at library scale, in memory.
//
// BM_BuildBrief: one brief for an event with six attendees over 10,000
// Explore meetings (400 utterances of 2 to 6 speakers, 3 to 8 calendar
// attendees, a summary for half of them, 0 to 6 action items). Goal: under
// 250 ms per build.
// BM_Upcoming, BM_DueForNotification: the schedule over a year of 3,000
// events. Goal: under 20 ms each.
//
// Over a library on disk of 10,000 finalised meetings with one transcript
// revision each, half linked to an event of 3 to 8 attendees from a pool of
// 200 people (kept under MIRVAK_BENCH_FOLDER when set):
// BM_ModelLoadUnchangedKey: the brief model's load with a build key that
// did not change. Goal: under 10 us (a lookup, no service call).
// BM_ServiceFirstBuild: the first brief of a new service (every meeting
// read). Reported.
// BM_ServiceWarmRebuild: a brief again after one meeting was added, every
// other fingerprint unchanged. Goal: under 500 ms.
// BM_NotifierCheck: one check of the brief notifier over 5,000 events, none
// due. Goal: under 2 ms.
//
// Hostile invitations, in memory:
// BM_NameKeyOfHostileName: the key of a display name of N bytes made of
// opening brackets, or of "[a" repeated (arguments: bytes, 0 for "(", 1
// for "[a"): names up to the bound are read, longer ones are not. Goal:
// under 1 ms each.
// BM_BriefOfHugeInvitation: the people of an event of N attendees, and its
// brief over one earlier meeting that had them all. Goal: linear in N,
// under 2 s for 100,000.
// BM_NextBriefOfCrowdedSeries: series of every second and every minute
// (arguments: copies of each, people invited to each), 500 occurrences
// each made as the system calendar makes them (copies of one event of the
// series), all within the tray's 12 hours: the tray's next brief, and the
// whole upcoming list, over them. Counters: the memory allocated for the
// events. Goal: `next` under 5 ms and `upcoming` under 50 ms for three copies
// of 1,000 invitees, and the events' memory within twice that of the same
// series without invitees.

#include "support/BenchLibrary.h"
#include "support/ProcessFigures.h"

#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/calendar/MeetingBriefService.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>

#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefPeople.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace mirvak::bench {
namespace {

// Both values are seconds. A fixed moment stands in for the clock, so that in-memory fixtures and
// the windows counted from them do not depend on the day the benchmark runs.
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

// Counts through the first names fastest and moves to the next last name after each full round: 27
// gives first name 7 (27 % 20) and last name 1 (27 / 20). The 20 by 20 names make 400 people, and
// index 400 is person 0 again with the same address, so a caller needing more distinct people must
// change the address itself. The name is filled in for every index, which is why callers
// dereference it unchecked.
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

// Built on the first call and kept until the process exits, so callers should fetch it before
// their timed loop. The 10,000 meetings hold 4 million utterances, which stay in memory for the
// benchmarks that run afterwards. All choices come from one seeded generator in sequence: adding,
// removing or moving a draw changes every meeting after it and makes figures incomparable with
// earlier ones.
const std::vector<std::shared_ptr<const ExploreMeeting>>& library() {
    static const std::vector<std::shared_ptr<const ExploreMeeting>> built = [] {
        std::mt19937 random(5);
        std::vector<std::shared_ptr<const ExploreMeeting>> meetings;
        for (std::size_t index = 0; index < 10'000; ++index) {
            ExploreMeeting meeting;
            meeting.id = "meeting-" + std::to_string(index);
            // Indexes 0, 7, 14 and so on, 1,429 meetings in all, carry the same title as the event
            // of eventWithSix. The others share 50 titles between them.
            meeting.title = index % 7 == 0 ? "Roadmap review" : "Sync " + std::to_string(index % 50);
            // Whole days, from 1 to 730, are taken off the event's start, so every meeting lies
            // before the event and within two years of it.
            meeting.startedAt = Date{eventStart - day * static_cast<double>(1 + random() % 730)};
            meeting.duration = 1800;
            const std::size_t attendees = 3 + random() % 6;
            for (std::size_t a = 0; a < attendees; ++a) {
                // Draws are independent, so one person can appear twice in a meeting. Drawing from
                // the same 400 people as eventWithSix is what makes meetings share attendees with
                // the event.
                meeting.attendees.push_back(personNumbered(random() % 400));
            }
            const std::size_t speakers = 2 + random() % 5;
            std::vector<std::string> labels;
            for (std::size_t s = 0; s < speakers; ++s) {
                // Speakers are drawn apart from the attendees, so a speaker's name need not be on
                // the meeting's invitation.
                labels.push_back(*personNumbered(random() % 400).name);
            }
            for (std::size_t u = 0; u < 400; ++u) {
                ExploreUtterance utterance;
                utterance.id = "u" + std::to_string(u);
                // Speakers take turns: with three labels, utterances 0, 3 and 6 belong to the
                // first.
                utterance.speaker = labels[u % labels.size()];
                // Each utterance lasts 3 seconds with a 1 second gap after it. The last one runs
                // from 1,596 to 1,599 seconds, inside the 1,800 second duration.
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
                // Owners go round the attendee list, so with three attendees item 3 belongs to the
                // first one again. There are at least three attendees, so the modulo never divides
                // by zero.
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
    // All indexes are below 400 and differ, so these are six different people, each of whom the
    // in-memory library can also draw.
    for (std::size_t index : {3u, 27u, 64u, 101u, 230u, 399u}) {
        attendees.push_back(personNumbered(index));
    }
    return CalendarEvent::make("x1", CalendarProvider::google, "primary", "Roadmap review", Date{eventStart},
                               Date{eventStart + 3600}, attendees, std::nullopt, "https://zoom.us/j/123456789",
                               std::nullopt, true, false, false);
}

void BM_BuildBrief(benchmark::State& state) {
    // The library and the event are made before the loop, so that their cost stays out of the
    // measured time.
    const auto& meetings = library();
    const CalendarEvent event = eventWithSix();
    std::int64_t related = 0;
    for (auto _ : state) {
        const MeetingBrief brief =
            MeetingBriefBuilder::build(event, meetings, {}, {"sam lee"}, std::nullopt, Date{eventStart - 600});
        // Kept for the `related` counter, which shows whether the brief found earlier meetings. A
        // fast time with a count of zero would measure much less than intended.
        related = brief.relatedMeetingCount;
        benchmark::DoNotOptimize(brief.attendees.size());
    }
    state.counters["meetings"] = static_cast<double>(meetings.size());
    state.counters["related"] = static_cast<double>(related);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_BuildBrief)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NameKeyOfHostileName(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string name = "Ann ";
    // The text grows until it has at least the wanted size. "[a" adds two bytes at a time, so an
    // odd size would overshoot by one, and the resize below cuts it back. The registered sizes are
    // even and are reached exactly.
    while (name.size() < bytes) {
        name += state.range(1) == 0 ? "(" : "[a";
    }
    name.resize(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeetingBriefPeople::nameKey(name));
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NameKeyOfHostileName)
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({60'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_BriefOfHugeInvitation(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<CalendarAttendee> attendees;
    for (std::size_t index = 0; index < count; ++index) {
        CalendarAttendee attendee = personNumbered(index);
        // personNumbered repeats after 400 indexes, address included, so without a number in the
        // address 100,000 invitees would be only 400 distinct pairs of name and address. The names
        // still repeat: at that size each is borne by 250 people.
        attendee.email = "p" + std::to_string(index) + "@acme.com"; // a person each
        attendees.push_back(std::move(attendee));
    }
    const CalendarEvent event =
        CalendarEvent::make("x1", CalendarProvider::google, "primary", "All hands", Date{eventStart},
                            Date{eventStart + 3600}, attendees, std::nullopt, std::nullopt, std::nullopt, true,
                            false, false);
    ExploreMeeting earlier;
    earlier.id = "m1";
    earlier.title = "All hands";
    earlier.startedAt = Date{eventStart - day};
    // A copy of the same list, so every invitee of the event also attended the earlier meeting,
    // and matching the two lists meets its largest case for this size.
    earlier.attendees = attendees;
    const std::vector<std::shared_ptr<const ExploreMeeting>> meetings{
        std::make_shared<const ExploreMeeting>(std::move(earlier))};
    std::size_t people = 0;
    for (auto _ : state) {
        const MeetingBrief brief =
            MeetingBriefBuilder::build(event, meetings, {}, {"sam lee"}, std::nullopt, Date{eventStart - 600});
        people = brief.attendees.size();
        benchmark::DoNotOptimize(people);
    }
    state.counters["attendees"] = static_cast<double>(count);
    state.counters["people"] = static_cast<double>(people);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
// One iteration per size keeps the largest case from being repeated to reach a minimum time. The
// three sizes grow tenfold each, so linear work shows as a time that grows about tenfold as well.
BENCHMARK(BM_BriefOfHugeInvitation)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Built once from its own seed and shared by BM_Upcoming and BM_DueForNotification, so both read
// the same events. They are stored in the order they were drawn, not by start time.
const std::vector<CalendarEvent>& yearOfEvents() {
    static const std::vector<CalendarEvent> built = [] {
        std::mt19937 random(9);
        std::vector<CalendarEvent> events;
        for (std::size_t index = 0; index < 3'000; ++index) {
            // Starts run from 30 days before eventStart to 335 days after it, so the schedule also
            // meets events already past. The floor keeps them on whole seconds.
            const double start = eventStart - 30 * day + std::floor(std::uniform_real_distribution<double>(0, 365 * day)(random));
            std::optional<std::string> link;
            if (random() % 10 < 4) {
                link = "https://zoom.us/j/" + std::to_string(100'000'000 + index);
            }
            // The argument list holds a single draw, at `random() % 2`. A second one would make
            // the events depend on the order in which the compiler evaluates arguments.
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
        // With 3,000 events spread over 365 days, about 57 start within a given week, so most of
        // the input lies outside the window.
        found = MeetingBriefSchedule::upcoming(events, Date{eventStart}, 7 * day).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["upcoming"] = static_cast<double>(found);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_Upcoming)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NextBriefOfCrowdedSeries(benchmark::State& state) {
    const auto copies = static_cast<std::size_t>(state.range(0));
    const auto invitees = static_cast<std::size_t>(state.range(1));
    // Allocated bytes rather than the resident set, which memory freed by
    // the benchmark before hides.
    const auto allocated = [] { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); };
    const double before = allocated();
    std::vector<CalendarEvent> events;
    for (std::size_t copy = 0; copy < copies; ++copy) {
        // Both steps are exactly representable, so comparing them with 1 below is reliable. The
        // two series of one copy invite the same people, while different copies invite different
        // ones, because the number is made of copy and person.
        for (const double step : {1.0, 60.0}) {
            std::vector<CalendarAttendee> people;
            for (std::size_t person = 0; person < invitees; ++person) {
                const std::string number = std::to_string(copy) + "-" + std::to_string(person);
                people.push_back({"Person " + number, "person-" + number + "@example.com", false});
            }
            const std::string uid = (step == 1 ? "secondly-" : "minutely-") + std::to_string(copy);
            const CalendarEvent model = CalendarEvent::make(
                uid, CalendarProvider::apple, "work", step == 1 ? "Every second" : "Every minute", Date{eventStart - 60},
                Date{eventStart - 59}, std::move(people), CalendarAttendee{"Ann Lee", "ann@example.com", false},
                std::nullopt, std::nullopt, false, false, false);
            // Each occurrence is a copy of `model` and not a new call of make, so `events_mb`
            // shows what copying an event costs. Three copies make 3 * 2 * 500 = 3,000 events; if
            // each held its own list of 1,000 invitees, that would be 3 million attendee records.
            for (std::size_t occurrence = 0; occurrence < 500; ++occurrence) {
                CalendarEvent event = model;
                // Both series begin a minute before the query time. The one of every second then
                // reaches 439 seconds past it, and the one of every minute 29,880 seconds, about
                // 8.3 hours, which is inside the 43,200 second window. Occurrences that started
                // earlier are therefore part of the input too.
                const double start = eventStart - 60 + step * static_cast<double>(occurrence);
                event.id = uid + "/" + std::to_string(occurrence);
                event.start = Date{start};
                event.end = Date{start + 1};
                events.push_back(std::move(event));
            }
        }
    }
    // Read before the loop, so that nothing the schedule calls allocate is counted as memory of
    // the events.
    const double eventsMegabytes = allocated() - before;
    std::size_t upcoming = 0;
    double nextSeconds = 0;
    for (auto _ : state) {
        // The benchmark's own time covers both calls in the loop. `next` has a goal of its own, so
        // it is timed separately here and reported as `next_ms`.
        const auto started = std::chrono::steady_clock::now();
        const std::optional<CalendarEvent> next = MeetingBriefSchedule::next(events, Date{eventStart}, 43'200);
        nextSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        benchmark::DoNotOptimize(next);
        upcoming = MeetingBriefSchedule::upcoming(events, Date{eventStart}, 43'200).size();
        benchmark::DoNotOptimize(upcoming);
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["upcoming"] = static_cast<double>(upcoming);
    // The mean per iteration in milliseconds: 0.4 seconds summed over 100 iterations gives 4.
    state.counters["next_ms"] = 1000 * nextSeconds / static_cast<double>(state.iterations());
    state.counters["events_mb"] = eventsMegabytes;
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_NextBriefOfCrowdedSeries)
    ->Args({1, 0})
    ->Args({1, 1000})
    ->Args({3, 0})
    ->Args({3, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DueForNotification(benchmark::State& state) {
    const auto& events = yearOfEvents();
    std::size_t found = 0;
    for (auto _ : state) {
        // Starts are on average 10,512 seconds apart (365 days over 3,000 events), so ten minutes
        // hold about 0.06 of them and a `due` counter of 0 is an ordinary result.
        found = MeetingBriefSchedule::dueForNotification(events, Date{eventStart}, {}, 600).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["due"] = static_cast<double>(found);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_DueForNotification)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The application's half, over a library on disk ---------------------------------

constexpr int libraryMeetings = 10'000;
constexpr double libraryFirstStart = 1'700'000'000;

// Qt allows one application object per process, and the static makes repeated calls return the
// same one. QCoreApplication keeps referring to argc and argv, so they must live as long as it
// does and are static too. The object is never deleted, which keeps it out of the destruction of
// statics at exit.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "MeetingBriefBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// One finished meeting with a transcript revision of 20 lines; linked to an
// event of 3 to 8 people of the pool when `linked`.
void addLibraryMeeting(const Archive& archive, int index, bool linked, std::mt19937& random) {
    Meeting meeting("Meeting " + std::to_string(index), 0, {Source{"mic", "Microphone", "microphone"}});
    // Meetings start an hour apart in index order, so a higher index is a later meeting. The
    // calendar event below reuses this start and the title, so it has to be made after this line.
    meeting.startedAt = Date{libraryFirstStart + index * 3600.0};
    meeting.state = SessionState::finalized;
    if (linked) {
        std::vector<CalendarAttendee> attendees;
        // These draws happen only for linked meetings, so changing which meetings are linked also
        // changes the people of all later ones. Both bounds are inclusive, and the same person can
        // be drawn twice.
        const int count = std::uniform_int_distribution<int>(3, 8)(random);
        for (int person = 0; person < count; ++person) {
            attendees.push_back(personNumbered(std::uniform_int_distribution<std::size_t>(0, 199)(random)));
        }
        meeting.calendarEvent = CalendarEvent::make(
            "ev" + std::to_string(index), CalendarProvider::google, "primary", meeting.title(), meeting.startedAt,
            Date{meeting.startedAt.secondsSince1970 + 1800}, attendees, std::nullopt, std::nullopt, std::nullopt,
            true, false, false);
    }
    // The meeting is complete, calendar event included, before it is handed to the archive. The
    // transcript is then saved into the folder returned here.
    const std::filesystem::path folder = archive.create(meeting);
    std::vector<TranscriptUtterance> utterances;
    for (int line = 0; line < 20; ++line) {
        // Lines start every 3 seconds and last 2. Each of the 20 has a different speaker, taken
        // from the pool by index plus line: meeting 190 uses people 190 to 199 and then 0 to 9.
        utterances.push_back({"u" + std::to_string(line), line * 3.0, line * 3.0 + 2,
                              "We talked about item " + std::to_string(line) + " of the roadmap",
                              personNumbered(static_cast<std::size_t>(index + line) % 200).name, std::nullopt});
    }
    TranscriptArtifacts::save(
        TranscriptDocument("R" + std::to_string(index), meeting.id(), "mic", "bench", "en", utterances), folder);
}

struct BriefLibrary {
    // Must stay the first member: the constructor lists the archive under files.root(), so the
    // library has to be there by then. The filling function makes its own generator, so a newly
    // made library has the same people every time it is filled by the same build.
    BenchLibrary files{{"meeting-brief-10000", "mirvak-brief-bench", true, "complete-v1"},
                       [](const std::filesystem::path& root) {
                           const Archive archive(root);
                           std::mt19937 random(29);
                           for (int index = 0; index < libraryMeetings; ++index) {
                               addLibraryMeeting(archive, index, index % 2 == 0, random);
                           }
                       }};
    MeetingBriefService::Sessions sessions;
    std::vector<ArchiveEntry> entries;

    BriefLibrary() {
        // The lists come from reading the archive back, not from the function that fills it. The
        // same folders and meetings are kept in two shapes, `sessions` for the service and
        // `entries` for the model.
        for (auto& [folder, meeting] : Archive(files.root()).sessions()) {
            sessions.push_back({folder, meeting});
            entries.emplace_back(folder, meeting);
        }
    }
};

// Destroyed at exit, so that a library not kept is removed with it.
BriefLibrary& briefLibrary() {
    static BriefLibrary shared;
    return shared;
}

CalendarEvent nextEvent() {
    std::vector<CalendarAttendee> attendees;
    // All indexes are below 200, the size of the pool the disk library draws its people from.
    for (std::size_t index : {3u, 27u, 64u, 101u, 150u, 199u}) {
        attendees.push_back(personNumbered(index));
    }
    // The last library meeting starts at hour 9,999 and this event at hour 10,010. The gap leaves
    // room for the five meetings BM_ServiceWarmRebuild adds at hours 10,000 to 10,004, which must
    // also lie before the event.
    const double start = libraryFirstStart + (libraryMeetings + 10) * 3600.0;
    return CalendarEvent::make("next", CalendarProvider::google, "primary", "Roadmap review", Date{start},
                               Date{start + 3600}, attendees, std::nullopt, std::nullopt, std::nullopt, true, false,
                               false);
}

void BM_ModelLoadUnchangedKey(benchmark::State& state) {
    application();
    BriefLibrary& library = briefLibrary();
    MeetingBriefModel::Options options;
    options.defaults = std::make_shared<UserDefaults>(library.files.root().parent_path() / "defaults.json");
    MeetingBriefModel model(std::move(options));
    const CalendarEvent event = nextEvent();
    const std::string key = MeetingBriefModel::loadKey(event, 1, 0, library.entries.size());
    bool built = false;
    // The first load does the real build and is not timed. The loop below processes events until
    // its callback has run, so the timed loads start with a finished brief under this key.
    model.load(event, library.entries, key, std::nullopt, [&built](std::optional<MeetingBrief>) { built = true; });
    while (!built) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    std::size_t answered = 0;
    for (auto _ : state) {
        // The event, entries and key are the same as in the load above. Changing any argument of
        // loadKey between the two would measure something other than an unchanged key.
        model.load(event, library.entries, key, std::nullopt, [&answered](std::optional<MeetingBrief>) { ++answered; });
    }
    benchmark::DoNotOptimize(answered);
    state.counters["entries"] = static_cast<double>(library.entries.size());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_ModelLoadUnchangedKey)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ServiceFirstBuild(benchmark::State& state) {
    BriefLibrary& library = briefLibrary();
    const CalendarEvent event = nextEvent();
    std::int64_t related = 0;
    for (auto _ : state) {
        // Made anew inside the loop, so no brief or meeting held by an earlier service object can
        // shorten the build. `get` waits for the result, which puts the whole build inside the
        // measured time.
        MeetingBriefService service;
        related = service.brief(event, library.sessions, {}, std::nullopt, Date{event.start.secondsSince1970 - 600})
                      .get()
                      .relatedMeetingCount;
    }
    state.counters["meetings"] = static_cast<double>(library.sessions.size());
    state.counters["related"] = static_cast<double>(related);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_ServiceFirstBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ServiceWarmRebuild(benchmark::State& state) {
    BriefLibrary& library = briefLibrary();
    const CalendarEvent event = nextEvent();
    const Date now{event.start.secondsSince1970 - 600};
    MeetingBriefService service;
    MeetingBriefService::Sessions sessions = library.sessions;
    // This untimed brief lets the service read the 10,000 meetings, so that the timed ones below
    // start from a service that has already seen them.
    service.brief(event, sessions, {}, std::nullopt, now).get();
    // Added meetings go to a scratch library, so the kept one stays as made.
    const std::filesystem::path scratch = library.files.root().parent_path() / "added";
    // Clears what an interrupted run may have left, which would otherwise be listed as extra
    // meetings.
    std::filesystem::remove_all(scratch);
    const Archive added(scratch);
    std::mt19937 random(7);
    int index = libraryMeetings;
    for (auto _ : state) {
        // Writing the meeting and listing the scratch archive are setup and stay out of the time.
        state.PauseTiming();
        addLibraryMeeting(added, index++, true, random);
        // The list is rebuilt from the library plus everything added so far: 10,001 meetings in
        // the first iteration and 10,005 in the fifth. Compared with the previous brief, exactly
        // one is new each time.
        sessions = library.sessions;
        for (auto& [folder, meeting] : added.sessions()) {
            sessions.push_back({folder, meeting});
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(service.brief(event, sessions, {}, std::nullopt, now).get().relatedMeetingCount);
    }
    std::filesystem::remove_all(scratch);
    state.counters["meetings"] = static_cast<double>(sessions.size());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_ServiceWarmRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_NotifierCheck(benchmark::State& state) {
    application();
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirvak-brief-notifier-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Library");
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    environment.applicationSupportRoot = folder / "support";
    auto store = std::make_unique<RecorderStore>(Archive(folder / "Library"), environment);
    // Processes events until the store has loaded its archive, so that loading is over before the
    // checks are timed.
    while (!store->archiveLoaded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // 5,000 events over the year ahead, none starting within ten minutes.
    std::vector<CalendarEvent> events;
    const double now = eventStart;
    for (int index = 0; index < 5'000; ++index) {
        // The first event starts in an hour and the others follow every 6,300 seconds. The last,
        // at 3,600 + 4,999 * 6,300 seconds, is about 364.5 days ahead.
        const double start = now + 3600 + index * 6300.0;
        events.push_back(CalendarEvent::make("e" + std::to_string(index), CalendarProvider::google, "primary",
                                             "Meeting " + std::to_string(index), Date{start}, Date{start + 1800},
                                             {personNumbered(static_cast<std::size_t>(index)), personNumbered(7)},
                                             std::nullopt, std::nullopt, std::nullopt, true, false, false));
    }
    MeetingBriefNotifier::Options options;
    // The clock stands still, so no event comes due however long the benchmark runs.
    options.now = [now] { return Date{now}; };
    // Returns a copy of all 5,000 events, so each call the notifier makes during a check adds that
    // copy to the measured time. The list is captured by reference and has to outlive the
    // notifier.
    options.events = [&events](RecorderStore&) { return events; };
    // Drops the timer request, so no check is started by a timer and the loop below calls `check`
    // itself.
    options.startTimer = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
    MeetingBriefNotifier notifier(nullptr, std::move(options));
    notifier.attach(store.get());
    for (auto _ : state) {
        notifier.check();
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    // The store is destroyed before its archive and support folders are removed from under it.
    store.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NotifierCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
