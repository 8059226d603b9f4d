/*
 * Checks how a recorded meeting is paired with a calendar event. The matcher scores events by how
 * much of the meeting they cover, whether they were accepted, and whether the service and meeting
 * key in the join link agree with what was detected; it returns the leader only if no rival comes
 * close. The later tests cover the link functions on their own: finding a join link in text,
 * naming its service by host and reading its key. Events and meetings are placed relative to one
 * fixed instant, so the tables can use small offsets in seconds.
 */
#include "MirvakCore/calendar/CalendarMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double start = 1'800'000'000;

// A finished meeting from `start` lasting `duration` seconds (no segments
// when 0), detected as `provider` with meeting key `key` when given.
Meeting meeting(double duration, std::optional<MeetingProvider> provider = std::nullopt, std::string key = {}) {
    Meeting result("Meeting", 0, {{"microphone", "Microphone", "microphone"}});
    result.startedAt = Date{start};
    result.state = SessionState::finalized;
    // A duration of 0 leaves the meeting without segments, and the table below expects it to count
    // as one second long.
    if (duration > 0) {
        Segment segment;
        segment.sourceID = "microphone";
        segment.duration = duration;
        result.segments.push_back(segment);
    }
    // Without a provider the meeting has no detection at all, so only coverage and acceptance can
    // earn it confidence. A key passed without a provider is ignored.
    if (provider) {
        MeetingEvidence evidence;
        evidence.provider = *provider;
        evidence.meetingID = std::move(key);
        result.detection = DetectionMetadata("occurrence", evidence, "automatic");
    }
    return result;
}

// An event from `from` to `to` seconds after `start`.
CalendarEvent event(std::string id, double from, double to, bool accepted, std::optional<std::string> joinURL = {},
                    std::string calendarID = "primary", std::string title = "Planning") {
    // The provider is Google, so identities read "google:", the calendar id and the event id, as
    // in "google:primary:a".
    return CalendarEvent::make(std::move(id), CalendarProvider::google, std::move(calendarID), std::move(title),
                               Date{start + from}, Date{start + to}, {}, std::nullopt, std::move(joinURL),
                               std::nullopt, accepted, false, false);
}

// Takes the event by value and returns the changed copy, so it can wrap a builder call inside a
// table row.
CalendarEvent declined(CalendarEvent e) {
    e.declined = true;
    return e;
}

CalendarEvent allDay(CalendarEvent e) {
    e.allDay = true;
    return e;
}

// The meeting key is the number in the path; the query after it plays no part.
const std::string zoomLink = "https://acme.zoom.us/j/123456789?pwd=x";
const std::string meetLink = "https://meet.google.com/abc-defg-hij";
const std::string teamsThreadLink =
    "https://teams.microsoft.com/l/meetup-join/19%3ameeting_NzQ1%40thread.v2/0?context=%7b%7d";

TEST(CalendarMatcher, MatchesByOverlapServiceAndMeetingKey) {
    // Columns: the meeting, the events in the order offered, the identity
    // of the match (none: no match) and its confidence.
    struct Case {
        const char* name;
        Meeting meeting;
        std::vector<CalendarEvent> events;
        std::optional<std::string> matched;
        // Left at 0 in rows without a match, where it is not compared.
        double confidence = 0;
    };
    // A length of 1,000 s makes coverage easy to read: an event starting 50 s late covers 95 % of
    // the meeting.
    const double cover = 1000;
    // The expected numbers fit a sum: 0.55, plus 0.20 times the covered share of the meeting, 0.09
    // if accepted, 0.06 for the same service and 0.13 for the same key, capped at 1. Accepted and
    // half covered gives 0.55 + 0.10 + 0.09 = 0.74; full cover with service and key but no
    // acceptance gives 0.94. An accepted event needs half the meeting covered, another 95 %. A
    // link of a different known service rules the event out, while one of no known service is
    // ignored.
    const std::vector<Case> cases = {
        {"accepted, covering the meeting", meeting(cover), {event("a", 0, cover, true)}, "google:primary:a", 0.84},
        {"not accepted, covering the meeting", meeting(cover), {event("a", 0, cover, false)}, "google:primary:a", 0.75},
        {"95 % at the threshold", meeting(cover), {event("a", 50, cover, false)}, "google:primary:a", 0.74},
        {"94 % below it", meeting(cover), {event("a", 60, cover, false)}, std::nullopt},
        {"accepted, exactly half", meeting(cover), {event("a", 500, 1500, true)}, "google:primary:a", 0.74},
        {"accepted, less than half", meeting(cover), {event("a", 501, 1500, true)}, std::nullopt},
        {"a much longer event covers all of it", meeting(cover), {event("a", -3600, 7200, false)}, "google:primary:a", 0.75},
        {"Zoom recording, Meet link", meeting(cover, MeetingProvider::zoom, "123456789"), {event("a", 0, cover, true, meetLink)}, std::nullopt},
        {"Zoom recording, no link", meeting(cover, MeetingProvider::zoom, "123456789"), {event("a", 0, cover, true)}, "google:primary:a", 0.84},
        {"Zoom recording, a link of no service", meeting(cover, MeetingProvider::zoom, "123456789"), {event("a", 0, cover, true, "https://example.com/j/123456789")}, "google:primary:a", 0.84},
        {"Zoom recording, its meeting's link", meeting(cover, MeetingProvider::zoom, "123456789"), {event("a", 0, cover, true, zoomLink)}, "google:primary:a", 1.0},
        {"Zoom recording, another Zoom meeting", meeting(cover, MeetingProvider::zoom, "987654321"), {event("a", 0, cover, true, zoomLink)}, "google:primary:a", 0.90},
        {"Meet key in capitals", meeting(cover, MeetingProvider::meet, "ABC-DEFG-HIJ"), {event("a", 0, cover, false, meetLink)}, "google:primary:a", 0.94},
        {"Teams thread id, exact", meeting(cover, MeetingProvider::teams, "19:meeting_NzQ1@thread.v2"), {event("a", 0, cover, false, teamsThreadLink)}, "google:primary:a", 0.94},
        {"Teams thread id in another case", meeting(cover, MeetingProvider::teams, "19:meeting_nzq1@thread.v2"), {event("a", 0, cover, false, teamsThreadLink)}, "google:primary:a", 0.81},
        {"Teams meeting named after /meet/", meeting(cover, MeetingProvider::teams, "2345678"), {event("a", 0, cover, false, "https://teams.live.com/meet/2345678?p=x")}, "google:primary:a", 0.94},
        {"a local- key earns nothing", meeting(cover, MeetingProvider::teams, "local-7"), {event("a", 0, cover, false, "https://teams.live.com/meet/local-7")}, "google:primary:a", 0.81},
        {"the same occurrence in two calendars is no rival", meeting(cover), {event("a", 0, cover, true, zoomLink, "work"), event("b", 0, cover, true, zoomLink, "home")}, "google:home:b", 0.84},
        {"equal links under other titles are rivals", meeting(cover), {event("a", 0, cover, true, zoomLink, "work", "One"), event("b", 0, cover, true, zoomLink, "home", "Two")}, std::nullopt},
        {"0.80 against 0.75 is too close", meeting(cover), {event("a", 200, cover, true), event("b", 0, cover, false)}, std::nullopt},
        {"0.84 against 0.75 leads enough", meeting(cover), {event("b", 0, cover, false), event("a", 0, cover, true)}, "google:primary:a", 0.84},
        {"touching intervals", meeting(cover), {event("a", cover, 2 * cover, true), event("b", -cover, 0, true)}, std::nullopt},
        {"declined", meeting(cover), {declined(event("a", 0, cover, true))}, std::nullopt},
        {"all-day", meeting(cover), {allDay(event("a", 0, cover, true))}, std::nullopt},
        {"an event ending at its start", meeting(cover), {event("a", 0, 0, true)}, std::nullopt},
        {"no segments: one second", meeting(0), {event("a", 0.5, 3600, true)}, "google:primary:a", 0.74},
        {"no segments, an event from the second's end", meeting(0), {event("a", 1, 3600, true)}, std::nullopt},
        {"no events", meeting(cover), {}, std::nullopt},
    };
    const CalendarMatcher matcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The winner must also lead its rivals: 0.84 against 0.75 is enough, 0.80 against 0.75 is
        // not, and then there is no match at all. Copies of one occurrence, with equal times,
        // title and link, are not rivals, so the one in "home" wins over "work" by identity.
        const std::optional<CalendarMatch> match = matcher.match(c.meeting, c.events);
        // Once both sides agree, a match also means that the row names an identity, so the
        // dereference below has a value.
        ASSERT_EQ(match.has_value(), c.matched.has_value());
        if (match) {
            EXPECT_EQ(match->event.identity(), *c.matched);
            // Confidences are sums of decimal fractions, which binary floating point may miss by a
            // tiny amount, so exact equality would be too strict.
            EXPECT_NEAR(match->confidence, c.confidence, 1e-9);
        }
    }
}

TEST(CalendarMatcher, EqualConfidencesGoToTheLowerIdentity) {
    // One meeting held in a Google and a system calendar: the same
    // occurrence, offered in either order.
    CalendarEvent google = event("x", 0, 600, true, zoomLink, "cal");
    // Only the provider differs, so both score the same and count as one occurrence. "apple:cal:x"
    // sorts before "google:cal:x".
    CalendarEvent apple = google;
    apple.provider = CalendarProvider::apple;
    // Both orders are tried because a matcher that kept the first or last of equals would pass
    // with one of them.
    for (const auto& events : {std::vector{google, apple}, std::vector{apple, google}}) {
        const auto match = CalendarMatcher().match(meeting(600), events);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->event.identity(), "apple:cal:x");
    }
}

TEST(CalendarMatcher, AnUnusableMeetingMatchesNothing) {
    // The event covers the full 600 s and is accepted, so an ordinary meeting would match it. Here
    // only the NaN start, and below only the infinite length, prevents that, since neither gives
    // an interval whose covered share could be computed.
    Meeting unusable = meeting(600);
    unusable.startedAt = Date{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_FALSE(CalendarMatcher().match(unusable, {event("a", 0, 600, true)}));
    Meeting endless = meeting(600);
    endless.segments[0].duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(CalendarMatcher().match(endless, {event("a", 0, 600, true)}));
}

TEST(CalendarMatcher, ProviderGoesByTheHostOfASafeLink) {
    // Columns: the link, its service.
    struct Case {
        const char* name;
        std::optional<std::string> link;
        std::optional<MeetingProvider> service;
    };
    // Meet and Teams need the exact host, while Zoom also accepts subdomains. These must end at a
    // dot, so "us02web.zoom.us" counts and "notzoom.us" does not. Case and port make no
    // difference. A link that is not https, or that carries a user name, has no service even when
    // its host is right.
    const std::vector<Case> cases = {
        {"Meet", "https://meet.google.com/abc-defg-hij", MeetingProvider::meet},
        {"Meet host in capitals", "https://MEET.google.com/x", MeetingProvider::meet},
        {"a Meet subdomain is not Meet", "https://x.meet.google.com/abc-defg-hij", std::nullopt},
        {"Zoom itself", "https://zoom.us/j/1", MeetingProvider::zoom},
        {"a Zoom subdomain", "https://us02web.zoom.us/j/1", MeetingProvider::zoom},
        {"a host that only ends like Zoom", "https://notzoom.us/j/1", std::nullopt},
        {"Zoom with a port", "https://zoom.us:8443/j/1", MeetingProvider::zoom},
        {"Teams", "https://teams.microsoft.com/l/meetup-join/x", MeetingProvider::teams},
        {"Teams for home", "https://teams.live.com/meet/1", MeetingProvider::teams},
        {"Teams' new host", "https://teams.cloud.microsoft/meet/1", MeetingProvider::teams},
        {"a Teams subdomain is not Teams", "https://x.teams.microsoft.com/", std::nullopt},
        {"http", "http://zoom.us/j/1", std::nullopt},
        {"a user", "https://me@zoom.us/j/1", std::nullopt},
        {"nothing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarMatcher::provider(c.link), c.service);
    }
}

TEST(CalendarMatcher, JoinURLIsTheFirstLinkOfAKnownService) {
    // Columns: the text, the join link found in it.
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> link;
    };
    // Candidates are taken in text order and those of no known service are passed over, so the
    // agenda link does not hide the Zoom link after it. Punctuation that closes a sentence and an
    // unmatched closing bracket are dropped, but the pair in "x=(a)" stays. The link comes back as
    // written, capitals included. An http link or one without a scheme is not taken.
    const std::vector<Case> cases = {
        {"an ordinary link, then a Zoom link",
         "Agenda: https://example.com/agenda\nJoin: https://acme.zoom.us/j/123456789?pwd=abc",
         "https://acme.zoom.us/j/123456789?pwd=abc"},
        {"a Teams link written as http", "Join at http://teams.microsoft.com/l/meetup-join/x", std::nullopt},
        {"a link in parentheses", "Call (https://meet.google.com/abc-defg-hij) today",
         "https://meet.google.com/abc-defg-hij"},
        {"a link ending a sentence", "Join here: https://zoom.us/j/123456789.", "https://zoom.us/j/123456789"},
        {"a link ending a question", "Is it https://zoom.us/j/1?!", "https://zoom.us/j/1"},
        {"brackets that belong to the link", "See https://zoom.us/j/1?x=(a) now", "https://zoom.us/j/1?x=(a)"},
        {"a scheme in capitals", "HTTPS://meet.google.com/abc-defg-hij", "HTTPS://meet.google.com/abc-defg-hij"},
        {"a Teams /meet/ link", "Microsoft Teams meeting\nJoin: https://teams.microsoft.com/meet/2345678?p=AbC",
         "https://teams.microsoft.com/meet/2345678?p=AbC"},
        {"a link in angle brackets", "<https://zoom.us/j/42>", "https://zoom.us/j/42"},
        {"a link without a scheme", "zoom.us/j/123456789", std::nullopt},
        {"only a scheme", "https:// and more", std::nullopt},
        {"no text", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarMatcher::joinURL(c.text), c.link);
    }
}

TEST(CalendarMatcher, MeetingKeysOfJoinLinks) {
    // Columns: the link, the detected service, the key.
    struct Case {
        const char* name;
        std::string link;
        MeetingProvider service;
        std::optional<std::string> key;
    };
    // Meet codes are lower-cased but Teams ids keep their case, which is why a thread id in
    // another case earned nothing extra in the table above. Path text is percent-decoded, so
    // "23%2045" becomes "23 45". The key is read only if the link belongs to the detected service:
    // a Zoom link asked for as Meet gives none.
    const std::vector<Case> cases = {
        {"a Meet code, lower-cased", "https://meet.google.com/ABC-defg-hij?authuser=0", MeetingProvider::meet,
         "abc-defg-hij"},
        {"a Meet link without a code", "https://meet.google.com/landing", MeetingProvider::meet, std::nullopt},
        {"a Zoom number", zoomLink, MeetingProvider::zoom, "123456789"},
        {"a Teams thread id", teamsThreadLink, MeetingProvider::teams, "19:meeting_NzQ1@thread.v2"},
        {"a Teams name after /meet/", "https://teams.microsoft.com/meet/23%2045?p=x", MeetingProvider::teams,
         "23 45"},
        {"a link of another service", zoomLink, MeetingProvider::meet, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarMatcher::meetingKey(c.link, c.service), c.key);
    }
}

} // namespace
} // namespace mirvak
