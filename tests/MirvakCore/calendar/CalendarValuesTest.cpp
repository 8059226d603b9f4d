/*
 * Pins the texts, equality and string or JSON forms of the small calendar values. Errors are
 * compared by kind and HTTP status and turned into user text, authorization states go to their
 * name and back, and a selection is encoded and decoded again. The tests share no state, so their
 * order does not matter.
 */
#include "MirvakCore/calendar/CalendarAuthorization.h"
#include "MirvakCore/calendar/CalendarSelection.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Kind = CalendarServiceError::Kind;

TEST(CalendarServiceError, DescribesEachCase) {
    // Columns: the error, its text.
    struct Case {
        const char* name;
        CalendarServiceError error;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"http", CalendarServiceError::http(503),
         "Calendar request failed (HTTP 503). Cached events remain available."},
        {"configuration", CalendarServiceError(Kind::configuration),
         "Register an OAuth desktop application and configure its client ID before connecting."},
        {"reconnect", CalendarServiceError(Kind::reconnect),
         "Calendar access expired or was revoked. Reconnect this account."},
        {"rateLimited", CalendarServiceError(Kind::rateLimited),
         "The calendar provider is busy. Cached events remain available; try refreshing later."},
        {"invalidResponse", CalendarServiceError(Kind::invalidResponse),
         "The calendar provider returned an invalid response."},
        {"syncExpired", CalendarServiceError(Kind::syncExpired),
         "Calendar synchronization expired. Refresh to download events again."},
        {"cancelled", CalendarServiceError(Kind::cancelled), "Calendar connection was cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.description(), c.text);
        // The free function must give the same text as the member, so callers may use either.
        EXPECT_EQ(describe(c.error), c.text);
    }
}

TEST(CalendarServiceError, ComparesKindAndStatus) {
    EXPECT_EQ(CalendarServiceError::http(503), CalendarServiceError::http(503));
    EXPECT_NE(CalendarServiceError::http(503), CalendarServiceError::http(500));
    // An HTTP 429 stays an http error: equality does not fold it into rateLimited, so code that
    // wants both must test for both.
    EXPECT_NE(CalendarServiceError::http(429), CalendarServiceError(Kind::rateLimited));
    EXPECT_EQ(CalendarServiceError(Kind::reconnect), CalendarServiceError(Kind::reconnect));
    EXPECT_EQ(CalendarServiceError::http(410).status(), 410);
    // A kind that carries no status reports nullopt, not 0.
    EXPECT_EQ(CalendarServiceError(Kind::syncExpired).status(), std::nullopt);
}

TEST(CalendarAuthorization, RawValuesAreTheCaseNames) {
    for (CalendarAuthorization state : allCalendarAuthorizations) {
        EXPECT_EQ(parseCalendarAuthorization(toString(state)), state);
    }
    // The round trip above would still pass if both functions changed a spelling together, so one
    // name is pinned literally.
    EXPECT_EQ(toString(CalendarAuthorization::notDetermined), "notDetermined");
    // Text that is not exactly a state's name gives nullopt, neither a default state nor an
    // exception.
    EXPECT_EQ(parseCalendarAuthorization("Authorized"), std::nullopt);
}

TEST(CalendarSelection, RequiresBothKeys) {
    const CalendarSelection selection{"team@group.calendar.google.com", "Team"};
    const nlohmann::json encoded = selection;
    EXPECT_EQ(CalendarSelection::fromJSON(encoded), selection);
    for (const char* key : {"id", "title"}) {
        // A fresh copy for each key, so that exactly one key is missing in each round.
        nlohmann::json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(CalendarSelection::fromJSON(missing), json::DecodingError) << key;
    }
}

} // namespace
} // namespace mirvak
