/*
 * Checks which calendar events count as upcoming, next, due for a notification or live, all
 * against one fixed present. Small builders place events by their offset in seconds from it, and
 * the answers are turned into lists of identities, so functions with different result types fit
 * one table. Each case builds its events only when it runs. The table covers who counts as a
 * participant, copies of one meeting in two calendars, series that overlap themselves, and the
 * choice of the event that a recording belongs to.
 */
#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Schedule = MeetingBriefSchedule;

// Passed to the schedule as the present in each call, so no result depends on the clock.
constexpr double now = 1'800'000'000;
constexpr double minute = 60;

// An event `from` to `to` seconds after now with one real other person.
CalendarEvent event(std::string id, double from, double to, std::optional<std::string> joinURL = std::nullopt,
                    CalendarProvider provider = CalendarProvider::google, bool accepted = false,
                    std::string title = "Planning") {
    // `to` is an offset from now like `from`, not a length: 60 and 3600 make an event of 59
    // minutes. With the defaults the identity of the id "fine" is "google:cal:fine".
    return CalendarEvent::make(std::move(id), provider, "cal", std::move(title), Date{now + from}, Date{now + to},
                               {{"Jane Doe", "jane@acme.com", false}}, std::nullopt, std::move(joinURL),
                               std::nullopt, accepted, false, false);
}

// Works on a copy and returns it, so one base event can be varied several times.
CalendarEvent with(CalendarEvent e, const std::function<void(CalendarEvent&)>& change) {
    change(e);
    return e;
}

std::vector<std::string> identities(const std::vector<CalendarEvent>& events) {
    std::vector<std::string> result;
    for (const CalendarEvent& e : events) {
        result.push_back(e.identity());
    }
    return result;
}

// No event becomes an empty list, so an optional answer can be compared like the lists are.
std::vector<std::string> identity(const std::optional<CalendarEvent>& e) {
    return e ? std::vector<std::string>{e->identity()} : std::vector<std::string>{};
}

// The occurrences of one series every `every` seconds from `from` to
// before `to` seconds after now, `length` seconds long, sharing one list of
// people as the calendars' occurrences do; ids are the title, "@" and the
// offset.
std::vector<CalendarEvent> series(const std::string& title, double every, double from, double to, double length,
                                  std::vector<CalendarAttendee> people = {{"Jane Doe", "jane@acme.com", false}}) {
    std::vector<CalendarEvent> result;
    const CalendarEvent first = CalendarEvent::make(title, CalendarProvider::google, "cal", title, Date{now + from},
                                                    Date{now + from + length}, std::move(people), std::nullopt,
                                                    std::nullopt, std::nullopt, false, false, false);
    // `to` itself is left out: every 60 seconds from -600 to 600 gives 20 occurrences, the last at
    // 540.
    for (double start = from; start < to; start += every) {
        // Copied from the first so that title, people and link are the same throughout. Only id,
        // start and end change, and the length stays equal because both times move together.
        CalendarEvent occurrence = first;
        // The cast drops the decimals, so the id reads "Spam@-60".
        occurrence.id = title + "@" + std::to_string(static_cast<long long>(start));
        occurrence.start = Date{now + start};
        occurrence.end = Date{now + start + length};
        result.push_back(std::move(occurrence));
    }
    return result;
}

std::vector<CalendarEvent> joined(std::vector<std::vector<CalendarEvent>> parts) {
    // Keeps the order of the parts and sorts nothing; the schedule has to do the ordering.
    std::vector<CalendarEvent> result;
    for (std::vector<CalendarEvent>& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// The live cases pass this number, and the code at the end of the Meet link, as the id of the
// running meeting.
const std::string zoom = "https://zoom.us/j/123456789";
const std::string teams = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_A1%40thread.v2/0";
const std::string meet = "https://meet.google.com/abc-defg-hij";

TEST(MeetingBriefSchedule, TheRulesAsOneTable) {
    // Columns: what is asked, the identities it gives in order.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> result;
        std::vector<std::string> expected;
    };
    // `next` is always the first of `upcoming`.
    const auto upcoming = [](std::vector<CalendarEvent> events, double horizon) {
        std::vector<std::string> result = identities(Schedule::upcoming(events, Date{now}, horizon));
        // Checked in each case that goes through this helper, so `next` and `upcoming` can't drift
        // apart. An empty list must go with no next event.
        EXPECT_EQ(identity(Schedule::next(events, Date{now}, horizon)),
                  result.empty() ? std::vector<std::string>{} : std::vector<std::string>{result.front()})
            << "next";
        return result;
    };
    const auto due = [](std::vector<CalendarEvent> events, std::set<std::string> notified = {}) {
        // The lead lies between 9 and 11 minutes, as the cases below show. Events that have
        // already started are not announced.
        return identities(Schedule::dueForNotification(events, Date{now}, notified, Schedule::notificationLead));
    };
    const auto live = [](std::vector<CalendarEvent> events, std::optional<MeetingProvider> provider = std::nullopt,
                         std::optional<std::string> meetingID = std::nullopt) {
        // When several candidates remain, the one nearest in start wins only if the runner-up is
        // at least 600 seconds further off. Starts 5 and 12 minutes ago are 420 seconds apart and
        // give no event; 5 and 15 minutes ago give the first. A single candidate needs no such
        // distance.
        return identity(Schedule::liveEvent(events, Date{now}, Date{now}, provider, meetingID));
    };
    // The cases capture the helpers above by reference, so the table must not outlive this
    // function.
    const std::vector<Case> cases = {
        {"ineligible events",
         [&] {
             // The first five each break one rule: all day, declined, no length, nobody but the
             // user, nobody but a room. Only "fine" has a real other person and a time of its own.
             return upcoming({with(event("allday", 0, 3600), [](auto& e) { e.allDay = true; }),
                              with(event("declined", 0, 3600), [](auto& e) { e.declined = true; }),
                              event("empty", 60, 60),
                              with(event("self", 60, 3600), [](auto& e) { e.attendees = {{"Me", "me@x.com", true}}; }),
                              with(event("room", 60, 3600),
                                   [](auto& e) { e.attendees = {{"Conference Room 1", std::nullopt, false}}; }),
                              event("fine", 60, 3600)},
                             3600);
         },
         {"google:cal:fine"}},
        {"a Google and a Microsoft copy: the accepted one stays",
         [&] {
             // Same times and same link make these one meeting. Acceptance is weighed before the
             // identity, or "google:cal:g" would win as the smaller one.
             return upcoming({event("g", 60, 3600, zoom), event("o", 60, 3600, zoom, CalendarProvider::outlook, true)},
                             3600);
         },
         {"outlook:cal:o"}},
        {"a Google and a Microsoft copy, neither accepted: the smaller identity",
         [&] { return upcoming({event("o", 60, 3600, zoom, CalendarProvider::outlook), event("g", 60, 3600, zoom)}, 3600); },
         {"google:cal:g"}},
        {"titles differing in case and accents share a key",
         [&] {
             // Without a link the title takes its place in the key. Both fold to "resume review",
             // and the smaller identity stays.
             return upcoming({event("a", 60, 3600, std::nullopt, CalendarProvider::google, false, "R\u00e9sum\u00e9 review"),
                              event("b", 60, 3600, std::nullopt, CalendarProvider::google, false, "RESUME REVIEW")},
                             3600);
         },
         {"google:cal:a"}},
        {"different join links stay two events",
         [&] { return upcoming({event("a", 60, 3600, zoom), event("b", 60, 3600, meet)}, 3600); },
         {"google:cal:a", "google:cal:b"}},
        {"horizon 0: only running events, not one ending now",
         [&] { return upcoming({event("running", -60, 60), event("ended", -3600, 0), event("soon", 60, 3600)}, 0); },
         {"google:cal:running"}},
        {"ordered by start, not by the order given",
         [&] { return upcoming({event("c", 1800, 3600), event("a", 60, 3600), event("b", 600, 3600)}, 3600); },
         {"google:cal:a", "google:cal:b", "google:cal:c"}},
        {"the same start: the accepted copy, then the smaller identity, first",
         [&] {
             // Three links, hence three meetings. The accepted x leads, then y comes before z
             // although it was given after it.
             return upcoming({event("z", 60, 3600, zoom), event("y", 60, 3600, meet),
                              event("x", 60, 3600, teams, CalendarProvider::google, true)},
                             3600);
         },
         {"google:cal:x", "google:cal:y", "google:cal:z"}},
        {"occurrences sharing one list of people are told apart by their organiser",
         [&] {
             // Only the user is invited: the organiser decides.
             const CalendarEvent series =
                 with(event("none", 60, 3600), [](auto& e) { e.attendees = {{"Me", "me@x.com", true}}; });
             // The four have the same list of people, so a verdict remembered for the list alone
             // would be the same for all of them. No organiser, the user and a note taker are each
             // not enough; Jane is.
             return upcoming({series,
                              with(series, [](auto& e) { e.id = "self"; e.organizer = CalendarAttendee{"Me", "me@x.com", true}; }),
                              with(series, [](auto& e) { e.id = "jane"; e.organizer = CalendarAttendee{"Jane Doe", "jane@acme.com", false}; }),
                              with(series, [](auto& e) { e.id = "bot"; e.organizer = CalendarAttendee{"Notetaker", "notetaker@otter.ai", false}; })},
                             3600);
         },
         {"google:cal:jane"}},
        {"ordered by start",
         [&] { return upcoming({event("later", 1200, 3600), event("sooner", 60, 3600)}, 3600); },
         {"google:cal:sooner", "google:cal:later"}},
        {"series of every minute or five, half an hour long, beside a meeting in 20 minutes: the meeting leads, "
         "then each series' next occurrence",
         [&] {
             std::vector<CalendarEvent> events{event("mine", 20 * minute, 50 * minute)};
             for (int index = 0; index < 200; ++index) {
                 // Goes round from one to five minutes: index 0 and index 5 both give 60 seconds.
                 // As each occurrence lasts 30 minutes, all 200 series overlap themselves.
                 const double every = (1 + index % 5) * minute;
                 const std::vector<CalendarEvent> occurrences =
                     series("Spam " + std::to_string(index), every, -30 * minute + every / 2 + index, 60 * minute,
                            30 * minute, {{"Person " + std::to_string(index), "p@spam.example", false}});
                 events.insert(events.end(), occurrences.begin(), occurrences.end());
             }
             // Twelve hours ahead, far enough to take in all the events made here. The 201
             // expected are the one meeting and one occurrence for each series.
             const std::vector<std::string> found = upcoming(events, 43'200);
             // Only the head and how many: the series' order among
             // themselves is their next starts'.
             return std::vector<std::string>{found.empty() ? "" : found.front(), std::to_string(found.size())};
         },
         {"google:cal:mine", "201"}},
        {"a crowding series keeps its next occurrence, after the ordinary meetings that start later",
         [&] {
             // The occurrence that starts exactly now counts as the next one, not as started. It
             // comes last although the other meeting is two hours away, because crowding series
             // are put behind ordinary ones.
             return upcoming(joined({series("Spam", minute, -10 * minute, 10 * minute, 30 * minute),
                                     {event("later", 2 * 3600, 3 * 3600)}}),
                             43'200);
         },
         {"google:cal:later", "google:cal:Spam@0"}},
        {"a crowding series all of whose occurrences have started keeps its last",
         [&] { return upcoming(series("Spam", minute, -10 * minute, 0, 30 * minute), 43'200); },
         {"google:cal:Spam@-60"}},
        {"back-to-back occurrences do not crowd",
         [&] { return upcoming(series("Office hours", 30 * minute, -10 * minute, 80 * minute, 30 * minute), 43'200); },
         {"google:cal:Office hours@-600", "google:cal:Office hours@1200", "google:cal:Office hours@3000"}},
        {"one occurrence moved onto the next does not make a daily series crowd",
         [&] {
             std::vector<CalendarEvent> daily = series("Standup", 86'400, 3600, 5 * 86'400, 3600);
             // The second day now starts at 174,600 and ends at 178,200, across the third day's
             // start at 176,400. One such overlap among five must not reduce the series to a
             // single event. The id keeps its old offset, so the expected names do not change.
             daily[1].start = Date{daily[2].start.secondsSince1970 - 1800};
             daily[1].end = Date{daily[1].start.secondsSince1970 + 3600};
             // Looks a week ahead, so that the fifth day, at 349,200 seconds, is included.
             return identities(Schedule::upcoming(daily, Date{now}, 7 * 86'400));
         },
         {"google:cal:Standup@3600", "google:cal:Standup@90000", "google:cal:Standup@176400",
          "google:cal:Standup@262800", "google:cal:Standup@349200"}},
        {"overlapping meetings that differ in people, length or link are no series",
         [&] {
             // Takes a length and not an end, unlike `event`, so that equal lengths can be seen at
             // a glance.
             const auto sync = [](std::string id, double from, double length) {
                 return event(std::move(id), from, from + length, std::nullopt, CalendarProvider::google, false, "Sync");
             };
             // Against the first, b has other people, c is 400 seconds shorter and d has a link.
             // One difference is enough to keep them from being taken for a series, although all
             // four overlap and share a title.
             return upcoming({sync("a", 600, 5400), with(sync("b", 1200, 5400), [](auto& e) { e.attendees = {{"Bob Roe", "bob@acme.com", false}}; }),
                              sync("c", 1800, 5000), with(sync("d", 2400, 5400), [](auto& e) { e.joinURL = zoom; })},
                             3600);
         },
         {"google:cal:a", "google:cal:b", "google:cal:c", "google:cal:d"}},
        {"due: a crowding series is announced by its next occurrence only",
         [&] { return due(series("Spam", minute, -5 * minute + 30, 8 * minute, 30 * minute)); },
         {"google:cal:Spam@30"}},
        {"due: 9 minutes yes, 11 no, started no",
         [&] { return due({event("nine", 9 * minute, 3600), event("eleven", 11 * minute, 3600), event("started", -60, 3600)}); },
         {"google:cal:nine"}},
        {"due: not once announced",
         [&] {
             const CalendarEvent e = event("nine", 9 * minute, 3600);
             // The same event, now with its key among those already announced, so nothing is due.
             return due({e}, {Schedule::dedupeKey(e)});
         },
         {}},
        {"live: starting in exactly 15 minutes",
         [&] { return identities(Schedule::liveCandidates({event("a", 15 * minute, 3600)}, Date{now}, std::nullopt, std::nullopt)); },
         {"google:cal:a"}},
        {"live: not in 15 minutes and a second, not ended a second ago",
         [&] {
             // One second past each edge: exactly 15 minutes ahead is still a candidate, 901
             // seconds is not, and neither is an event that ended a second ago.
             return identities(Schedule::liveCandidates({event("a", 15 * minute + 1, 3600), event("b", -3600, -1)},
                                                        Date{now}, std::nullopt, std::nullopt));
         },
         {}},
        {"live: a Zoom recording skips a Teams event, keeps one without a link",
         [&] { return live({event("teams", -60, 3600, teams), event("none", -60, 3600)}, MeetingProvider::zoom, "999"); },
         {"google:cal:none"}},
        {"live: 5 and 20 minutes before the start",
         [&] { return live({event("five", -5 * minute, 3600), event("twenty", -20 * minute, 3600)}); },
         {"google:cal:five"}},
        {"live: 5 and 12 minutes before is too close",
         [&] { return live({event("five", -5 * minute, 3600), event("twelve", -12 * minute, 3600)}); },
         {}},
        {"live: exactly 600 seconds apart",
         [&] { return live({event("five", -5 * minute, 3600), event("fifteen", -15 * minute, 3600)}); },
         {"google:cal:five"}},
        {"live: one candidate however far",
         [&] { return live({event("far", -3 * 3600, 3600)}); },
         {"google:cal:far"}},
        {"live: a Meet code in capitals picks its event",
         [&] {
             // By time alone "near" would win, being 13 minutes closer. The code from the link
             // goes before nearness, and capitals do not matter.
             return live({event("near", -1 * minute, 3600), event("code", -14 * minute, 3600, meet)},
                         MeetingProvider::meet, "ABC-DEFG-HIJ");
         },
         {"google:cal:code"}},
        {"live: a Zoom number picks its event",
         [&] {
             // Both events are Zoom meetings, so the provider can't decide; only the number tells
             // them apart.
             return live({event("near", -1 * minute, 3600, "https://zoom.us/j/555"), event("ours", -14 * minute, 3600, zoom)},
                         MeetingProvider::zoom, "123456789");
         },
         {"google:cal:ours"}},
        {"live: a local- id narrows nothing",
         [&] {
             // An id beginning with "local-" is not compared with the links, even though the right
             // code follows. Nearness decides again, and 13 minutes are more than the 600 seconds
             // it needs.
             return live({event("near", -1 * minute, 3600), event("code", -14 * minute, 3600, meet)},
                         MeetingProvider::meet, "local-abc-defg-hij");
         },
         {"google:cal:near"}},
    };
    for (const Case& c : cases) {
        // Set before the case runs, so a failed check of `next` inside it is reported under the
        // same name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result(), c.expected);
    }
}

TEST(MeetingBriefSchedule, DedupeKey) {
    // Start and end in whole seconds, then the link: the fractions 0.9 and 0.5 are dropped, not
    // rounded.
    EXPECT_EQ(Schedule::dedupeKey(event("a", 0.9, 3600.5, zoom)), "1800000000|1800003600|" + zoom);
    EXPECT_EQ(Schedule::dedupeKey(event("a", 0, 60, "http://zoom.us/j/1", CalendarProvider::google, false,
                                        "\uff30lanning")),
              "1800000000|1800000060|planning")
        << "no safe link: the title, folded";
    CalendarEvent early = event("a", 0, 60);
    // Before 1970 the decimals are dropped towards zero as well: -1.5 gives -1 and -0.5 gives 0.
    // Rounding down would give -2 and -1.
    early.start = Date{-1.5};
    early.end = Date{-0.5};
    EXPECT_EQ(Schedule::dedupeKey(early), "-1|0|planning");
}

} // namespace
} // namespace mirvak
