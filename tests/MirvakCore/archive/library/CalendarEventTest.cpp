#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

CalendarEvent event(std::string id, std::string calendarID, std::optional<std::string> joinURL = std::nullopt,
                    std::vector<CalendarAttendee> attendees = {}) {
    return CalendarEvent::make(std::move(id), CalendarProvider::google, std::move(calendarID), "Planning",
                               Date{1'800'000'000}, Date{1'800'003'600}, std::move(attendees), std::nullopt,
                               std::move(joinURL), std::nullopt, false, false, false);
}

TEST(CalendarEvent, IdentityNamesProviderCalendarAndEvent) {
    EXPECT_EQ(event("x1", "primary").identity(), "google:primary:x1");
    EXPECT_NE(event("x1", "primary").identity(), event("x1", "team@group.calendar.google.com").identity());
}

TEST(CalendarEvent, MakeKeepsOnlySafeWebLinks) {
    // Columns: the link given, the link kept.
    struct Case {
        const char* name;
        std::string given;
        std::optional<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"https", "https://zoom.us/j/123456789", "https://zoom.us/j/123456789"},
        {"HTTPS in capitals, kept as written", "HTTPS://Zoom.us/j/123456789", "HTTPS://Zoom.us/j/123456789"},
        {"http", "http://zoom.us/j/123456789", std::nullopt},
        {"a user name", "https://jane@zoom.us/j/123456789", std::nullopt},
        {"a user and password", "https://jane:secret@zoom.us/j/1", std::nullopt},
        {"no host", "https://", std::nullopt},
        {"an empty host before a port", "https://:443/j/1", std::nullopt},
        {"no scheme", "zoom.us/j/123456789", std::nullopt},
        {"another scheme", "zoommtg://zoom.us/join?confno=1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarEvent made = CalendarEvent::make("x1", CalendarProvider::apple, "cal", "T", Date{0}, Date{60}, {},
                                                       std::nullopt, c.given, c.given, false, false, false);
        EXPECT_EQ(made.joinURL, c.kept);
        EXPECT_EQ(made.eventURL, c.kept);
    }
}

TEST(CalendarEvent, SearchableTextKeepsEmptyParts) {
    EXPECT_EQ(event("x1", "primary").searchableText(), "Planning");
    EXPECT_EQ(event("x1", "primary", std::nullopt, {{std::nullopt, "jane@example.com", false}}).searchableText(),
              "Planning  jane@example.com");
    EXPECT_EQ(event("x1", "primary", std::nullopt, {{"Jane", std::nullopt, false}, {"Bo", "bo@example.com", true}})
                  .searchableText(),
              "Planning Jane  Bo bo@example.com");
    CalendarEvent withOrganizer = event("x1", "primary");
    withOrganizer.organizer = CalendarAttendee{"Org", "org@example.com", false};
    EXPECT_EQ(withOrganizer.searchableText(), "Planning") << "the organizer is not searched";
}

TEST(CalendarEvent, MeetingProviderIsTheJoinLinksService) {
    EXPECT_EQ(event("x1", "p", "https://meet.google.com/abc-defg-hij").meetingProvider(), MeetingProvider::meet);
    EXPECT_EQ(event("x1", "p", "https://acme.zoom.us/j/1").meetingProvider(), MeetingProvider::zoom);
    EXPECT_EQ(event("x1", "p", "https://teams.live.com/meet/9").meetingProvider(), MeetingProvider::teams);
    EXPECT_EQ(event("x1", "p", "https://example.com/zoom.us").meetingProvider(), std::nullopt);
    EXPECT_EQ(event("x1", "p").meetingProvider(), std::nullopt);
}

TEST(CalendarAttendee, DisplayName) {
    // Columns: name, e-mail, display name.
    struct Case {
        const char* name;
        std::optional<std::string> attendeeName;
        std::optional<std::string> email;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a name", "Jane Doe", "jane@example.com", "Jane Doe"},
        {"an empty name stays empty", "", "jane@example.com", ""},
        {"only an e-mail", std::nullopt, "jane@example.com", "jane@example.com"},
        {"neither", std::nullopt, std::nullopt, "Attendee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((CalendarAttendee{c.attendeeName, c.email, false}.displayName()), c.shown);
    }
}

// Copies of an event (the occurrences of a series) share one list of
// people; a change to one copy's list, in any form, leaves every other copy
// as it was, and the shared list reads as the people it holds.
TEST(CalendarEvent, CopiesShareTheirAttendeesUntilOneChanges) {
    const CalendarEvent series = event("s", "primary", std::nullopt,
                                       {{"Jane Doe", "jane@acme.com", false}, {"Me", "me@acme.com", true}});
    // Columns: the change made to a copy, the copy's people after it.
    struct Case {
        const char* name;
        std::function<void(CalendarAttendees&)> change;
        std::vector<CalendarAttendee> expected;
    };
    const CalendarAttendee raj{"Raj Patel", "raj@acme.com", false};
    const std::vector<Case> cases = {
        {"one added", [&](CalendarAttendees& people) { people.push_back(raj); }, {series.attendees[0], series.attendees[1], raj}},
        {"one edited in place", [](CalendarAttendees& people) { people.edit()[0].name = "Jane D."; }, {{"Jane D.", "jane@acme.com", false}, series.attendees[1]}},
        {"all removed", [](CalendarAttendees& people) { people.clear(); }, {}},
        {"replaced by a list", [&](CalendarAttendees& people) { people = std::vector<CalendarAttendee>{raj}; }, {raj}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CalendarEvent copy = series;
        const CalendarEvent untouched = series;
        EXPECT_TRUE(copy.attendees.sharesListWith(series.attendees));
        EXPECT_EQ(&copy.attendees.front(), &series.attendees.front()) << "a copy reads the same list";
        row.change(copy.attendees);
        EXPECT_EQ(copy.attendees, row.expected);
        EXPECT_EQ(copy.attendees.size(), row.expected.size());
        EXPECT_EQ(copy.attendees.empty(), row.expected.empty());
        EXPECT_FALSE(copy.attendees.sharesListWith(series.attendees));
        EXPECT_EQ(series.attendees, untouched.attendees);
        EXPECT_EQ(series.attendees.list(), (std::vector<CalendarAttendee>{{"Jane Doe", "jane@acme.com", false},
                                                                          {"Me", "me@acme.com", true}}));
        EXPECT_TRUE(untouched.attendees.sharesListWith(series.attendees));
        EXPECT_NE(copy, series);
    }
    // Equal people in lists of their own are equal; JSON writes the people
    // as before.
    const CalendarEvent again = event("s", "primary", std::nullopt,
                                      {{"Jane Doe", "jane@acme.com", false}, {"Me", "me@acme.com", true}});
    EXPECT_FALSE(again.attendees.sharesListWith(series.attendees));
    EXPECT_EQ(again, series);
    EXPECT_EQ(nlohmann::json(series)["attendees"],
              nlohmann::json::parse(R"([{"email":"jane@acme.com","isSelf":false,"name":"Jane Doe"},)"
                                    R"({"email":"me@acme.com","isSelf":true,"name":"Me"}])"));
    EXPECT_EQ(CalendarEvent::fromJSON(nlohmann::json(series)), series);
}

TEST(CalendarEvent, JSONLeavesOutAbsentLinksAndReadsBackEqual) {
    CalendarEvent original = event("x1", "primary", std::nullopt, {{std::nullopt, "jane@example.com", false}});
    original.eventURL = "https://calendar.google.com/event?eid=1";
    const nlohmann::json encoded = original;
    EXPECT_FALSE(encoded.contains("joinURL"));
    EXPECT_FALSE(encoded.contains("organizer"));
    EXPECT_EQ(encoded["start"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(CalendarEvent::fromJSON(json::parse(json::pretty(encoded))), original);
}

// Anyone who sends an invitation chooses the names in it: an event keeps an
// attendee's name up to the bound, whether it is made from a calendar or
// read from a manifest, and reads a longer one as no name; the address
// stays. Columns: the name given, the name kept.
TEST(CalendarEvent, AttendeeNamesAreBoundedWhereEventsComeIn) {
    struct Case {
        const char* name;
        std::string given;
        std::optional<std::string> kept;
    };
    const std::string atBound = "Jane " + std::string(attendeeNameLimit - 8, '(') + "Doe";
    const std::vector<Case> cases = {
        {"an ordinary name", "Jane Doe", "Jane Doe"},
        {"a name at the bound", atBound, atBound},
        {"one byte over", atBound + ")", std::nullopt},
        {"1,000,000 opening brackets", std::string(1'000'000, '('), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarAttendee given{c.given, "jane@example.com", false};
        const CalendarAttendee kept{c.kept, "jane@example.com", false};
        const CalendarEvent made =
            CalendarEvent::make("x1", CalendarProvider::google, "primary", "Planning", Date{1'800'000'000},
                                Date{1'800'003'600}, {given, given}, given, std::nullopt, std::nullopt, false, false,
                                false);
        EXPECT_EQ(made.attendees, (std::vector<CalendarAttendee>{kept, kept}));
        EXPECT_EQ(made.organizer, kept);

        // A manifest written before the bound, or by hand.
        CalendarEvent stored = made;
        stored.attendees = {given};
        stored.organizer = given;
        const CalendarEvent read = CalendarEvent::fromJSON(nlohmann::json(stored));
        EXPECT_EQ(read.attendees, std::vector<CalendarAttendee>{kept});
        EXPECT_EQ(read.organizer, kept);
    }
}

// A title may be anything its sender wrote: an event keeps one up to the
// bound, and cuts a longer one between UTF-8 characters so that it ends in
// "…" within the bound, whether it is made from a calendar or read from a
// stored document. Columns: the title given, the title kept.
TEST(CalendarEvent, TitlesAreCutBetweenCharactersWhereEventsComeIn) {
    struct Case {
        const char* name;
        std::string given;
        std::string kept;
    };
    const std::size_t room = eventTitleLimit - 3; // what "…" leaves
    // "é" repeated to `bytes` bytes (an even number).
    const auto repeatedAcuteE = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            text += "é";
        }
        return text;
    };
    const std::string atBound(eventTitleLimit, 'a');
    const std::string cut = std::string(room, 'a') + "…";
    const std::vector<Case> cases = {
        {"an ordinary title", "Planning", "Planning"},
        {"a title at the bound", atBound, atBound},
        {"one byte over", atBound + "b", cut},
        {"a title cut before is kept", cut, cut},
        {"an é ending just before the cut", std::string(room - 2, 'a') + "é" + atBound,
         std::string(room - 2, 'a') + "é…"},
        {"an é across the cut", std::string(room - 1, 'a') + "é" + atBound, std::string(room - 1, 'a') + "…"},
        {"a four-byte emoji across the cut", std::string(room - 2, 'a') + "😀" + atBound,
         std::string(room - 2, 'a') + "…"},
        {"a three-byte character across the cut", std::string(room - 1, 'a') + "会議" + atBound,
         std::string(room - 1, 'a') + "…"},
        {"10 MiB of é", repeatedAcuteE(10 * 1024 * 1024), repeatedAcuteE(room - 1) + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarEvent made = CalendarEvent::make("x1", CalendarProvider::google, "primary", c.given, Date{0},
                                                       Date{60}, {}, std::nullopt, std::nullopt, std::nullopt, false,
                                                       false, false);
        EXPECT_EQ(made.title, c.kept);
        EXPECT_LE(made.title.size(), eventTitleLimit);
        EXPECT_TRUE(text::isValidUtf8(made.title));

        // A document written before the bound, or by hand.
        nlohmann::json stored = made;
        stored["title"] = c.given;
        EXPECT_EQ(CalendarEvent::fromJSON(stored).title, c.kept);
        stored = made;
        EXPECT_EQ(CalendarEvent::fromJSON(stored, CalendarEvent::DateForm::iso8601), made) << "read back unchanged";
    }
}

// An address longer than any a mail system accepts is read as no address,
// for attendees and the organizer alike, made or read; the name stays.
// Columns: the address given, the address kept.
TEST(CalendarEvent, AddressesOverTheBoundAreReadAsNone) {
    struct Case {
        const char* name;
        std::string given;
        std::optional<std::string> kept;
    };
    const std::string domain = "@example.com";
    const std::string atBound = std::string(attendeeEmailLimit - domain.size(), 'j') + domain;
    const std::vector<Case> cases = {
        {"an ordinary address", "jane@example.com", "jane@example.com"},
        {"an address at the bound", atBound, atBound},
        {"one byte over", "j" + atBound, std::nullopt},
        {"1,000,000 characters", std::string(1'000'000 - domain.size(), 'j') + domain, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarAttendee given{"Jane", c.given, false};
        const CalendarAttendee kept{"Jane", c.kept, false};
        const CalendarEvent made = CalendarEvent::make("x1", CalendarProvider::google, "primary", "Planning", Date{0},
                                                       Date{60}, {given}, given, std::nullopt, std::nullopt, false,
                                                       false, false);
        EXPECT_EQ(made.attendees, std::vector<CalendarAttendee>{kept});
        EXPECT_EQ(made.organizer, kept);

        CalendarEvent stored = made;
        stored.attendees = {given};
        stored.organizer = given;
        const CalendarEvent read = CalendarEvent::fromJSON(nlohmann::json(stored));
        EXPECT_EQ(read.attendees, std::vector<CalendarAttendee>{kept});
        EXPECT_EQ(read.organizer, kept);
    }
}

// A location is only searched for a join link: a long one keeps itself up
// to its last white space within the bound, so that no link is cut into a
// shorter one. Columns: the location given, the location kept.
TEST(CalendarTextBounds, LocationsAreCutAfterTheirLastWhiteSpace) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> kept;
    };
    const std::size_t room = eventLocationLimit - 3;
    const std::string atBound = "Room 4 " + std::string(eventLocationLimit - 7, 'x');
    const std::vector<Case> cases = {
        {"none", std::nullopt, std::nullopt},
        {"an ordinary location", "Room 4 or https://zoom.us/j/1", "Room 4 or https://zoom.us/j/1"},
        {"a location at the bound", atBound, atBound},
        {"one byte over", atBound + "x", "Room 4 …"},
        {"white space as the last byte that fits", std::string(room - 1, 'x') + "\n" + std::string(9, 'y'),
         std::string(room - 1, 'x') + "\n…"},
        {"white space as the first byte that does not fit", std::string(room, 'x') + "\t" + std::string(9, 'y'),
         "…"},
        {"no white space at all", std::string(1'000'000, 'x'), "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> location = c.given;
        boundEventLocation(location);
        EXPECT_EQ(location, c.kept);
    }
}

TEST(CalendarEvent, JSONWithAnUnknownProviderOrAMissingKeyIsUnreadable) {
    const nlohmann::json encoded = event("x1", "primary");
    for (const char* provider : {"exchange", "Google", ""}) {
        SCOPED_TRACE(provider);
        nlohmann::json changed = encoded;
        changed["provider"] = provider;
        EXPECT_THROW(CalendarEvent::fromJSON(changed), json::DecodingError);
    }
    for (const char* key : {"id", "calendarID", "title", "start", "end", "attendees", "accepted", "declined",
                            "allDay"}) {
        SCOPED_TRACE(key);
        nlohmann::json changed = encoded;
        changed.erase(key);
        EXPECT_THROW(CalendarEvent::fromJSON(changed), json::DecodingError);
    }
}

} // namespace
} // namespace mirvak
