// Matching recorded meetings to calendar events at library scale, and
// finding join links in event notes. In memory: the matcher reads values
// only.
//
// BM_MatchLibrary: 10,000 meetings over two years (Meet, Zoom, Teams and
// manual recordings) against a year of 3,000 events in three calendars, a
// fifth of them also held in a second calendar, 40 % with a join link. For
// each meeting the overlapping events are found by binary search over the
// events sorted by start, then `match` runs. Goal: all 10,000 under 1 s.
// BM_JoinURLInNotes: `joinURL(in:)` over 3,000 notes of about 2 KB, 40 %
// holding a join link somewhere. Goal: under 200 ms.
// BM_DecodeGooglePage: one Google events page of 2,500 items, each with
// five attendees and conference data, decoded item by item and merged into
// a map by id as a synchronisation run does. Goal: under 100 ms.
// BM_SaveCache / BM_LoadCache: a remote calendar cache of 10,000 events
// over five calendars written to a file and read back. Goal: under 200 ms
// each.
// BM_CachedEventsForAYear: `cachedEvents` of one year across those five
// calendars, from memory. Goal: under 5 ms.

#include "support/ProcessFigures.h"

#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/calendar/CalendarProviderDecoder.h"
#include "MirvakCore/calendar/RemoteCalendarCache.h"
#include "MirvakCore/calendar/RemoteCalendarSource.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <unordered_map>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace mirvak::bench {
namespace {

// Every time in these fixtures is in seconds, so a day is a plain number that can be added to a
// Unix time.
constexpr double day = 86'400;
// 1,800,000,000 seconds after 1970 is 15 January 2027, 08:00 UTC, so the benchmark's year runs
// from there rather than from 1 January.
constexpr double yearStart = 1'800'000'000;
// Upper bound on an event's length, which `overlapping` uses to decide how far back to search.
// `library` draws lengths of at most 8 × 900 = 7,200 s, exactly this value; if longer events are
// generated, raise this too or some overlaps will be missed.
constexpr double longestEvent = 2 * 3600;

// Builds a join link that varies with the index, so that events do not all share one. Zoom and
// Teams links differ for each index, while Meet links repeat after 26 × 26 = 676.
std::string linkFor(std::size_t index, MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::meet: {
        std::string code = "abc-defg-hij";
        // Index 27 sets both letters to 'b' and gives "bbc-befg-hij". Index 78 gives 'a' and 'd',
        // which is "abc-defg-hij", the code that `library` puts in its Meet evidence, so some
        // linked events can share a code with a meeting.
        code[0] = static_cast<char>('a' + index % 26);
        code[4] = static_cast<char>('a' + (index / 26) % 26);
        return "https://meet.google.com/" + code;
    }
    case MeetingProvider::zoom: return "https://acme.zoom.us/j/" + std::to_string(100'000'000 + index) + "?pwd=x";
    case MeetingProvider::teams:
        return "https://teams.microsoft.com/l/meetup-join/19%3ameeting_" + std::to_string(index) + "%40thread.v2/0";
    }
    // Reached only for a value outside the three cases above.
    return {};
}

// The fixture shared by the matching and cache benchmarks. The order of `events` is a precondition
// of the binary search in `overlapping`.
struct Library {
    std::vector<CalendarEvent> events; // sorted by start
    std::vector<Meeting> meetings;
};

// Built once, on the first call, and then shared read-only. The fixed seed makes runs comparable,
// but all values come from one generator in sequence: adding, removing or moving a draw changes
// everything generated after it, and with it the reported counts.
const Library& library() {
    static const Library built = [] {
        std::mt19937 random(7);
        Library result;
        const std::array<std::string, 3> calendars{"work", "team", "home"};
        for (std::size_t index = 0; index < 3'000; ++index) {
            const double start = yearStart + std::floor(std::uniform_real_distribution<double>(0, 365 * day)(random));
            // One to eight quarter hours, so 900 to 7,200 s.
            const double length = 900.0 * static_cast<double>(1 + random() % 8);
            const auto provider = static_cast<MeetingProvider>(random() % 3);
            std::optional<std::string> link;
            // Four remainders out of ten give a link to about 40 % of the events. The provider is
            // drawn beforehand even when no link follows.
            if (random() % 10 < 4) {
                link = linkFor(index, provider);
            }
            std::vector<CalendarAttendee> attendees;
            for (std::size_t person = 0; person < 4; ++person) {
                attendees.push_back({"Person " + std::to_string(person), std::nullopt, false});
            }
            CalendarEvent event = CalendarEvent::make("e" + std::to_string(index), CalendarProvider::google,
                                                      calendars[index % 3], "Event " + std::to_string(index),
                                                      Date{start}, Date{start + length}, attendees, std::nullopt,
                                                      link, std::nullopt, random() % 2 == 0, false, false);
            // Indexes 0, 5, 10 and so on add 600 copies, for 3,600 events in all. A copy keeps its
            // id, times and link and differs only in its calendar: event 5 is in "home" and its
            // copy in "work". It has to be taken before `event` is moved from below.
            if (index % 5 == 0) {
                CalendarEvent copy = event;
                copy.calendarID = calendars[(index + 1) % 3];
                result.events.push_back(std::move(copy));
            }
            result.events.push_back(std::move(event));
        }
        // Sorting comes last because starts are drawn at random. An event and its copy start
        // together, and their relative order is unspecified.
        std::sort(result.events.begin(), result.events.end(),
                  [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
        for (std::size_t index = 0; index < 10'000; ++index) {
            Meeting meeting("Meeting", 0, {{"microphone", "Microphone", "microphone"}});
            meeting.state = SessionState::finalized;
            // Meetings spread over the year before `yearStart` and the year after it, while events
            // start only in the second. About half of the meetings therefore have no candidates
            // and measure the cheap path through the search.
            meeting.startedAt =
                Date{yearStart - 365 * day + std::floor(std::uniform_real_distribution<double>(0, 730 * day)(random))};
            Segment segment;
            segment.sourceID = "microphone";
            // The length comes from this one segment: 600 to 3,599 s.
            segment.duration = 600.0 + static_cast<double>(random() % 3000);
            meeting.segments.push_back(segment);
            // Values 0 to 2 choose a provider; 3 leaves the meeting without detection, as a manual
            // recording, which is about a quarter of them.
            if (const auto kind = random() % 4; kind < 3) {
                MeetingEvidence evidence;
                evidence.provider = static_cast<MeetingProvider>(kind);
                // The numbers cover the same 3,000 values as the Zoom links of `linkFor`, so a
                // meeting can carry the number of an event that has such a link, though the two
                // need not be near in time.
                evidence.meetingID = kind == 1 ? std::to_string(100'000'000 + random() % 3'000) : "abc-defg-hij";
                meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
            }
            result.meetings.push_back(std::move(meeting));
        }
        return result;
    }();
    return built;
}

// Returns copies of the events that share some time with the meeting, in start order. Touching
// ends do not count: for a meeting from 10:00 to 10:30, an event from 08:00 to 10:00 is visited
// but dropped, and one starting at 10:30 ends the scan.
std::vector<CalendarEvent> overlapping(const std::vector<CalendarEvent>& events, const Meeting& meeting) {
    const double start = meeting.startedAt.secondsSince1970;
    // At least one second, so that a meeting without recorded length still covers an instant that
    // an event can overlap.
    const double end = start + std::max(meeting.duration(), 1.0);
    // An event that began more than `longestEvent` before the meeting has already ended, so the
    // scan can begin there instead of at the first event.
    auto first = std::lower_bound(events.begin(), events.end(), start - longestEvent,
                                  [](const CalendarEvent& e, double at) { return e.start.secondsSince1970 < at; });
    std::vector<CalendarEvent> result;
    for (; first != events.end() && first->start.secondsSince1970 < end; ++first) {
        // Needed because the search bounds only the start: a short event inside the two-hour
        // margin may be over before the meeting begins.
        if (first->end.secondsSince1970 > start) {
            result.push_back(*first);
        }
    }
    return result;
}

void BM_MatchLibrary(benchmark::State& state) {
    // Fetched before the loop so that building the library is not timed.
    const Library& data = library();
    const CalendarMatcher matcher;
    std::size_t matched = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter reports the matches of one pass and not a sum that
        // grows with the iteration count.
        matched = 0;
        for (const Meeting& meeting : data.meetings) {
            // The candidate search and its copying of events are timed together with `match`.
            matched += matcher.match(meeting, overlapping(data.events, meeting)) ? 1 : 0;
        }
        benchmark::DoNotOptimize(matched);
    }
    state.counters["meetings"] = static_cast<double>(data.meetings.size());
    state.counters["events"] = static_cast<double>(data.events.size());
    state.counters["matched"] = static_cast<double>(matched);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
// Wall-clock time, not CPU time, sets the iteration count and is what the goal is compared with.
BENCHMARK(BM_MatchLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<std::string>& notes() {
    static const std::vector<std::string> built = [] {
        std::mt19937 random(11);
        const std::string filler =
            "Agenda: review the launch plan, staffing and the open questions from last week (see "
            "https://wiki.example.com/launch/plan?rev=12). Please read the notes before we meet; bring numbers. ";
        std::vector<std::string> result;
        for (std::size_t index = 0; index < 3'000; ++index) {
            std::string text;
            // The filler has 183 characters, so twelve copies are needed: eleven give 2,013,
            // twelve 2,196. Each copy holds an ordinary web link, so the search meets many links
            // that are not for joining.
            while (text.size() < 2'048) {
                text += filler;
            }
            if (random() % 10 < 4) {
                const std::size_t at = random() % text.size();
                // Inserting at the next space keeps words and the wiki links whole. The filler
                // ends in a space, so one is found from any position; the end of the text is the
                // fallback should the filler change.
                const std::size_t space = text.find(' ', at);
                text.insert(space == std::string::npos ? text.size() : space,
                            " Join: " + linkFor(index, static_cast<MeetingProvider>(random() % 3)) + ".");
            }
            result.push_back(std::move(text));
        }
        return result;
    }();
    return built;
}

void BM_JoinURLInNotes(benchmark::State& state) {
    const auto& texts = notes();
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& text : texts) {
            found += CalendarMatcher::joinURL(text) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["notes"] = static_cast<double>(texts.size());
    state.counters["links"] = static_cast<double>(found);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_JoinURLInNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string googlePage() {
    nlohmann::json items = nlohmann::json::array();
    for (std::size_t index = 0; index < 2'500; ++index) {
        // One event an hour, each half an hour long, so the page covers about 104 days.
        const Date start{yearStart + static_cast<double>(index) * 3'600};
        nlohmann::json attendees = nlohmann::json::array();
        for (std::size_t person = 0; person < 5; ++person) {
            attendees.push_back({{"email", "person" + std::to_string(person) + "@example.org"},
                                 {"displayName", "Person " + std::to_string(person)},
                                 {"responseStatus", "accepted"},
                                 {"self", person == 0}});
        }
        // In these lists the JSON library turns a list of pairs that start with a string into an
        // object. The doubled braces around the organizer's email matter: single ones would make a
        // two-element array.
        items.push_back(
            {{"id", "event" + std::to_string(index)},
             {"status", "confirmed"},
             {"summary", "Weekly planning " + std::to_string(index)},
             {"htmlLink", "https://www.google.com/calendar/event?eid=" + std::to_string(index)},
             {"start", {{"dateTime", Date{start.secondsSince1970}.iso8601()}, {"timeZone", "Europe/Berlin"}}},
             {"end", {{"dateTime", Date{start.secondsSince1970 + 1'800}.iso8601()}, {"timeZone", "Europe/Berlin"}}},
             {"attendees", attendees},
             {"organizer", {{"email", "person1@example.org"}}},
             {"hangoutLink", linkFor(index, MeetingProvider::meet)},
             {"conferenceData",
              {{"entryPoints", nlohmann::json::array({{{"entryPointType", "video"}, {"uri", linkFor(index, MeetingProvider::meet)}},
                                                      {{"entryPointType", "phone"}, {"uri", "tel:+1-555-0100"}}})}}}});
    }
    // Returned as text, so that the benchmarks start from bytes as they would with a response
    // body.
    return nlohmann::json{{"items", items}, {"nextSyncToken", "token"}}.dump();
}

void BM_DecodeGooglePage(benchmark::State& state) {
    const std::string body = googlePage();
    std::size_t merged = 0;
    for (auto _ : state) {
        const nlohmann::json page = json::parse(body);
        // A fresh map for each pass, so every insertion allocates as in a first run; freeing the
        // map and the parsed page is timed too.
        std::unordered_map<std::string, CalendarEvent> byID;
        for (const nlohmann::json& item : page["items"]) {
            // An item that yields no event is skipped. The ids are all distinct, so an "items"
            // counter below 2,500 means that some did not decode.
            if (auto event = CalendarProviderDecoder::event(item, CalendarProvider::google, "primary")) {
                // A later item with the same id replaces the earlier one.
                byID.insert_or_assign(event->id, std::move(*event));
            }
        }
        merged = byID.size();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["items"] = static_cast<double>(merged);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_DecodeGooglePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The JSON reading alone of that page, to tell its share from the decoder's.
void BM_ParseGooglePage(benchmark::State& state) {
    const std::string body = googlePage();
    for (auto _ : state) {
        // The parsed tree is a temporary, so its destruction is part of the time.
        benchmark::DoNotOptimize(json::parse(body));
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ParseGooglePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 events over five calendars, spread over two years.
const RemoteCalendarCache& largeCache() {
    static const RemoteCalendarCache built = [] {
        RemoteCalendarCache cache;
        const Library& data = library();
        for (std::size_t calendar = 0; calendar < 5; ++calendar) {
            const std::string id = "calendar-" + std::to_string(calendar) + "@example.org";
            cache.calendars.push_back({id, "Calendar " + std::to_string(calendar)});
            RemoteCalendarCache::Stream& stream = cache.streams[id];
            stream.cursor = "sync-token-" + std::to_string(calendar);
            stream.interval = {Date{yearStart - 365 * day}, 730 * day};
            for (std::size_t index = 0; index < 2'000; ++index) {
                // 10,000 events are drawn from the library's 3,600, so the position wraps:
                // calendar 1 reaches the library's first event again at index 1,600. The new ids
                // keep the reused events distinct.
                CalendarEvent event = data.events[(calendar * 2'000 + index) % data.events.size()];
                event.id = "event-" + std::to_string(calendar) + "-" + std::to_string(index);
                event.calendarID = id;
                // Even indexes move back by 182.5 days and odd ones forward by as much. Start and
                // end move together, which keeps each length, but the stream is no longer in order
                // of start.
                const double shift = (static_cast<double>(index % 2) - 0.5) * 365 * day;
                event.start = Date{event.start.secondsSince1970 + shift};
                event.end = Date{event.end.secondsSince1970 + shift};
                stream.events.push_back(std::move(event));
            }
        }
        return cache;
    }();
    return built;
}

std::filesystem::path benchFolder() {
    // The process id keeps two concurrent runs out of each other's folder. Each benchmark removes
    // the folder when it ends, and the next call creates it again.
    const auto folder = std::filesystem::temp_directory_path() / ("mirvak-calendar-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_SaveCache(benchmark::State& state) {
    const RemoteCalendarCache& cache = largeCache();
    const auto file = benchFolder() / "account.json";
    for (auto _ : state) {
        // Encoding is inside the loop, so the time covers serialising the cache as well as writing
        // it. The mode lets only the owner read and write the file.
        writeFileAtomically(file, cache.encoded(), 0600);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_SaveCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadCache(benchmark::State& state) {
    const auto file = benchFolder() / "account.json";
    writeFileAtomically(file, largeCache().encoded(), 0600);
    std::size_t events = 0;
    for (auto _ : state) {
        // Opening, reading and decoding are all timed. The file was written just before, so the
        // system usually serves it from memory and not from the disk.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const RemoteCalendarCache loaded = RemoteCalendarCache::decoded(bytes.str());
        events = 0;
        // Counting what was read back shows whether the round trip kept all 10,000 events.
        for (const auto& [id, stream] : loaded.streams) {
            events += stream.events.size();
        }
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedEventsForAYear(benchmark::State& state) {
    const auto file = benchFolder() / "account.json";
    writeFileAtomically(file, largeCache().encoded(), 0600);
    // Cached reads use neither the token client nor the transport.
    RemoteCalendarSource source(CalendarProvider::google, nullptr, nullptr, file);
    std::set<std::string> calendars;
    for (const CalendarSelection& calendar : largeCache().calendars) {
        calendars.insert(calendar.id);
    }
    // This untimed call leaves the loop to measure reads from memory.
    source.cachedEvents(Date{yearStart}, Date{yearStart + 365 * day}, calendars); // reads the file
    std::size_t found = 0;
    for (auto _ : state) {
        // Of two neighbouring events in a stream, shifted half a year in opposite directions,
        // about one starts inside this year, so roughly half of the 10,000 fall within the window.
        found = source.cachedEvents(Date{yearStart}, Date{yearStart + 365 * day}, calendars).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(found);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_CachedEventsForAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
