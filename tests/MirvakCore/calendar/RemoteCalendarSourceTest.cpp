// The remote calendar source against a real HTTPS server on 127.0.0.1 that
// stands in for Google's and Microsoft's calendar and token hosts (the
// transport connects to it in their place and trusts the test authority),
// with tokens in memory, an injected clock and a real cache file.
#include "MirvakCore/calendar/RemoteCalendarSource.h"

#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/calendar/MemoryCalendarTokenStore.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Kind = CalendarServiceError::Kind;

constexpr double now = 1'740'000'000;
const std::string account = "account-1";
const std::string googleEvents = "/calendar/v3/calendars/team%40example.org/events";
const std::string googleListing = "/calendar/v3/users/me/calendarList";
const std::string graphEvents = "/v1.0/me/calendars/AAMk%3D%3D/calendarView/delta";
const std::string graphBase = "https://graph.microsoft.com";

Date at(const char* text) {
    return Date::parseISO8601(text);
}

const Date marchStart = at("2025-03-01T00:00:00Z");
const Date marchEnd = at("2025-04-01T00:00:00Z");

Json googleItem(const std::string& id, const char* start, const char* end, const std::string& title = "Meeting") {
    return {{"id", id}, {"summary", title}, {"start", {{"dateTime", start}}}, {"end", {{"dateTime", end}}}};
}

Json graphItem(const std::string& id, const char* start, const char* end) {
    return {{"id", id},
            {"subject", "Meeting"},
            {"start", {{"dateTime", start}, {"timeZone", "UTC"}}},
            {"end", {{"dateTime", end}, {"timeZone", "UTC"}}}};
}

CalendarEvent storedEvent(const std::string& id, const char* start, const char* end,
                          const std::string& calendarID = "team@example.org") {
    return CalendarEvent::make(id, CalendarProvider::google, calendarID, "Stored", at(start), at(end), {},
                               std::nullopt, std::nullopt, std::nullopt, false, false, false);
}

std::vector<std::string> ids(std::vector<CalendarEvent> events) {
    std::vector<std::string> found;
    for (const CalendarEvent& event : events) {
        found.push_back(event.id);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The query of a request target, split into its names and values in the
// order sent (still percent-encoded).
std::vector<std::pair<std::string, std::string>> queryOf(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> items;
    const auto mark = target.find('?');
    if (mark == std::string::npos) {
        return items;
    }
    std::stringstream rest(target.substr(mark + 1));
    std::string piece;
    while (std::getline(rest, piece, '&')) {
        const auto equals = piece.find('=');
        items.emplace_back(piece.substr(0, equals), equals == std::string::npos ? "" : piece.substr(equals + 1));
    }
    return items;
}

std::vector<std::string> queryNames(const std::string& target) {
    std::vector<std::string> names;
    for (const auto& [name, value] : queryOf(target)) {
        names.push_back(name);
    }
    return names;
}

std::string queryValue(const std::string& target, const std::string& name) {
    for (const auto& [key, value] : queryOf(target)) {
        if (key == name) {
            return value;
        }
    }
    return "(absent)";
}

template <class Call>
std::optional<CalendarServiceError> serviceErrorOf(Call call) {
    try {
        call();
    } catch (const CalendarServiceError& error) {
        return error;
    }
    return std::nullopt;
}

class RemoteCalendarSourceTest : public testing::Test {
protected:
    struct Answer {
        int status = 200;
        Json body = Json::object();
    };

    // The answers to requests whose target, without query, is `path`, given
    // out in order; the last one again once the list is spent.
    void script(const std::string& path, std::vector<Answer> answers) {
        std::lock_guard lock(mutex);
        scripted[path] = std::move(answers);
        used[path] = 0;
    }

    std::shared_ptr<CalendarOAuthClient> oauth(CalendarProvider provider) {
        store->put(CalendarOAuthTokens{"access-1", "refresh-1", Date{now + 3600}}, account);
        return std::make_shared<CalendarOAuthClient>(CalendarOAuthConfiguration{provider, "client", std::nullopt},
                                                     account, http, store, [] { return Date{now}; });
    }

    std::unique_ptr<RemoteCalendarSource> source(CalendarProvider provider, std::optional<fs::path> cache,
                                                 std::optional<SystemLog> log = std::nullopt) {
        return std::make_unique<RemoteCalendarSource>(provider, oauth(provider), http, std::move(cache),
                                                      log.value_or(SystemLog("RemoteCalendarSourceTest")));
    }
    std::unique_ptr<RemoteCalendarSource> source(CalendarProvider provider = CalendarProvider::google) {
        return source(provider, cacheFile);
    }

    // Writes the cache file a source will read.
    void storeCache(const RemoteCalendarCache& cache) {
        fs::create_directories(cacheFile.parent_path());
        writeFileAtomically(cacheFile, cache.encoded(), 0600);
    }
    RemoteCalendarCache storedCache() const { return RemoteCalendarCache::decoded(test::readFile(cacheFile)); }

    std::vector<test::RecordedRequest> gets() const {
        std::vector<test::RecordedRequest> found;
        for (auto& request : server.requests()) {
            if (request.method == "GET") {
                found.push_back(request);
            }
        }
        return found;
    }
    std::size_t tokenRequests() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == "POST" ? 1 : 0;
        }
        return count;
    }

    test::TemporaryFolder folder;
    const fs::path cacheFile = folder.path() / "support" / "calendar-cache" / "account-1.json";

    std::mutex mutex;
    std::map<std::string, std::vector<Answer>> scripted;
    std::map<std::string, std::size_t> used;
    // While set, requests for `heldPath` wait for the gate.
    std::shared_ptr<test::Gate> hold;
    std::string heldPath;
    test::Gate heldArrived;

    std::shared_ptr<test::MemoryCalendarTokenStore> store = std::make_shared<test::MemoryCalendarTokenStore>();
    test::FakeServer server{
        [this](const httplib::Request& request, httplib::Response& response) {
            if (request.method == "POST") {
                const Json reply = {
                    {"access_token", "access-2"}, {"expires_in", 3600}, {"token_type", "Bearer"}};
                response.set_content(reply.dump(), "application/json");
                return;
            }
            const std::string path = request.target.substr(0, request.target.find('?'));
            std::shared_ptr<test::Gate> waitFor;
            Answer answer{404, Json::object()};
            {
                std::lock_guard lock(mutex);
                if (const auto found = scripted.find(path); found != scripted.end() && !found->second.empty()) {
                    std::size_t& index = used[path];
                    answer = found->second[std::min(index, found->second.size() - 1)];
                    ++index;
                }
                if (hold && path == heldPath) {
                    waitFor = hold;
                }
            }
            if (waitFor) {
                heldArrived.open();
                waitFor->wait();
            }
            response.status = answer.status;
            response.set_content(answer.body.dump(), "application/json");
        },
        test::FakeServer::Https{
            {"www.googleapis.com", "graph.microsoft.com", "oauth2.googleapis.com", "login.microsoftonline.com"}}};
    std::shared_ptr<CurlCalendarHTTPClient> http = std::make_shared<CurlCalendarHTTPClient>(
        CurlCalendarHTTPClient::Options{test::TestAuthority::shared().certificate().string(), server.connectTo(), {}});
};

TEST_F(RemoteCalendarSourceTest, AFreshSourceIsAuthorizedAndAnEmptySetAsksNothing) {
    auto remote = source();
    EXPECT_EQ(remote->authorizationState(), CalendarAuthorization::authorized);
    EXPECT_EQ(remote->requestAccess(), CalendarAuthorization::authorized);
    EXPECT_TRUE(server.requests().empty());

    script(googleListing, {{500}});
    EXPECT_EQ(serviceErrorOf([&] { remote->calendars(); }), CalendarServiceError::http(500));
    const auto problem = remote->syncProblem();
    ASSERT_TRUE(problem.has_value());
    const std::size_t asked = server.requests().size();

    EXPECT_TRUE(remote->events(marchStart, marchEnd, {}).empty());
    EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {}).empty());
    EXPECT_EQ(server.requests().size(), asked);
    EXPECT_EQ(remote->syncProblem(), problem);
}

TEST_F(RemoteCalendarSourceTest, GoogleSyncReadsInFullThenAsksForChangesInsideTheStoredWindow) {
    auto remote = source();
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("e1", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")})},
              {"nextPageToken", "page 2"}}},
            {200,
             {{"items", Json::array({googleItem("e2", "2025-03-05T09:00:00Z", "2025-03-05T10:00:00Z")})},
              {"nextSyncToken", "sync-1"}}}});
    EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"team@example.org"})), (std::vector<std::string>{"e1", "e2"}));

    auto requests = gets();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/calendar/v3/calendars/team@example.org/events");
    EXPECT_EQ(queryNames(requests[0].target),
              (std::vector<std::string>{"maxResults", "showDeleted", "singleEvents", "timeMax", "timeMin"}));
    EXPECT_EQ(queryValue(requests[0].target, "maxResults"), "2500");
    EXPECT_EQ(queryValue(requests[0].target, "timeMin"), "2025-03-01T00%3A00%3A00Z");
    EXPECT_EQ(queryValue(requests[0].target, "timeMax"), "2025-04-01T00%3A00%3A00Z");
    EXPECT_EQ(queryNames(requests[1].target), (std::vector<std::string>{"maxResults", "pageToken", "showDeleted",
                                                                        "singleEvents", "timeMax", "timeMin"}));
    EXPECT_EQ(queryValue(requests[1].target, "pageToken"), "page%202");
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Prefer"), "");
    }
    RemoteCalendarCache cache = storedCache();
    EXPECT_EQ(cache.streams.at("team@example.org").cursor, "sync-1");
    EXPECT_EQ(cache.streams.at("team@example.org").interval,
              RemoteCalendarCache::Interval::between(marchStart, marchEnd));
    EXPECT_EQ(fs::status(cacheFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(cacheFile.parent_path()).permissions(), fs::perms::owner_all);

    // Inside the stored window: changes only, merged into what is stored.
    script(googleEvents, {{200,
                           {{"items", Json::array({{{"id", "e1"}, {"status", "cancelled"}},
                                                   googleItem("e3", "2025-03-10T09:00:00Z", "2025-03-10T10:00:00Z")})},
                            {"nextSyncToken", "sync-2"}}}});
    const Date tenth = at("2025-03-10T00:00:00Z");
    EXPECT_EQ(ids(remote->events(marchStart, tenth, {"team@example.org"})), (std::vector<std::string>{"e2"}));
    requests = gets();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(queryNames(requests[2].target),
              (std::vector<std::string>{"maxResults", "showDeleted", "singleEvents", "syncToken"}));
    EXPECT_EQ(queryValue(requests[2].target, "syncToken"), "sync-1");
    cache = storedCache();
    EXPECT_EQ(cache.streams.at("team@example.org").interval,
              RemoteCalendarCache::Interval::between(marchStart, marchEnd));
    EXPECT_EQ(cache.streams.at("team@example.org").cursor, "sync-2");
    EXPECT_EQ(ids(cache.streams.at("team@example.org").events), (std::vector<std::string>{"e2", "e3"}));

    // One day beyond it: a full read of exactly the asked window.
    const Date dayLater{marchEnd.secondsSince1970 + 86'400};
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("e4", "2025-04-01T09:00:00Z", "2025-04-01T10:00:00Z")})},
              {"nextSyncToken", "sync-3"}}}});
    EXPECT_EQ(ids(remote->events(marchStart, dayLater, {"team@example.org"})), (std::vector<std::string>{"e4"}));
    requests = gets();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(queryValue(requests[3].target, "timeMax"), "2025-04-02T00%3A00%3A00Z");
    EXPECT_EQ(queryValue(requests[3].target, "syncToken"), "(absent)");
    cache = storedCache();
    EXPECT_EQ(cache.streams.at("team@example.org").interval,
              RemoteCalendarCache::Interval::between(marchStart, dayLater));
    EXPECT_EQ(ids(cache.streams.at("team@example.org").events), (std::vector<std::string>{"e4"}));
}

TEST_F(RemoteCalendarSourceTest, AStoredStreamWithoutCursorIsReadAgainInFull) {
    RemoteCalendarCache cache;
    cache.streams["team@example.org"] = {{storedEvent("old", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")},
                                         std::nullopt,
                                         RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    storeCache(cache);
    script(googleEvents,
           {{200, {{"items", Json::array({googleItem("new", "2025-03-04T09:00:00Z", "2025-03-04T10:00:00Z")})}}}});
    auto remote = source();
    EXPECT_EQ(ids(remote->events(at("2025-03-02T00:00:00Z"), at("2025-03-20T00:00:00Z"), {"team@example.org"})),
              (std::vector<std::string>{"new"}));
    const auto requests = gets();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(queryValue(requests[0].target, "timeMin"), "2025-03-01T00%3A00%3A00Z");
    EXPECT_EQ(queryValue(requests[0].target, "timeMax"), "2025-04-01T00%3A00%3A00Z");
    const auto stream = storedCache().streams.at("team@example.org");
    EXPECT_EQ(stream.cursor, std::nullopt);
    EXPECT_EQ(stream.interval, RemoteCalendarCache::Interval::between(marchStart, marchEnd));
}

TEST_F(RemoteCalendarSourceTest, MicrosoftSyncFollowsNextLinksAndUsesTheDeltaLinkVerbatim) {
    const std::string next = graphBase + graphEvents + "?$skiptoken=abc%2B1";
    const std::string delta = graphBase + graphEvents + "?$deltatoken=xyz";
    script(graphEvents,
           {{200,
             {{"value", Json::array({graphItem("g1", "2025-03-03T09:00:00.0000000", "2025-03-03T10:00:00.0000000")})},
              {"@odata.nextLink", next}}},
            {200,
             {{"value", Json::array({graphItem("g2", "2025-03-04T09:00:00.0000000", "2025-03-04T10:00:00.0000000")})},
              {"@odata.deltaLink", delta}}},
            {200,
             {{"value", Json::array({{{"id", "g1"}, {"@removed", {{"reason", "deleted"}}}}})},
              {"@odata.deltaLink", delta + "2"}}}});
    auto remote = source(CalendarProvider::outlook);
    EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"AAMk=="})), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(storedCache().streams.at("AAMk==").cursor, delta);
    EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"AAMk=="})), (std::vector<std::string>{"g2"}));

    const auto requests = gets();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(queryNames(requests[0].target), (std::vector<std::string>{"endDateTime", "startDateTime"}));
    EXPECT_EQ(queryValue(requests[0].target, "startDateTime"), "2025-03-01T00%3A00%3A00Z");
    EXPECT_EQ(requests[1].target, graphEvents + "?$skiptoken=abc%2B1");
    EXPECT_EQ(requests[2].target, graphEvents + "?$deltatoken=xyz");
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("Prefer"), "outlook.timezone=\"UTC\"");
    }
    EXPECT_EQ(storedCache().streams.at("AAMk==").cursor, delta + "2");
}

TEST_F(RemoteCalendarSourceTest, AnExpiredCursorRunsOnceFromScratchForTheAskedWindow) {
    RemoteCalendarCache cache;
    cache.streams["team@example.org"] = {{storedEvent("stale", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")},
                                         "old-token",
                                         RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    storeCache(cache);
    script(googleEvents,
           {{410},
            {200,
             {{"items", Json::array({googleItem("fresh", "2025-03-04T09:00:00Z", "2025-03-04T10:00:00Z")})},
              {"nextSyncToken", "new-token"}}}});
    const Date from = at("2025-03-02T00:00:00Z");
    const Date to = at("2025-03-09T00:00:00Z");
    auto remote = source();
    EXPECT_EQ(ids(remote->events(from, to, {"team@example.org"})), (std::vector<std::string>{"fresh"}));
    const auto requests = gets();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(queryValue(requests[0].target, "syncToken"), "old-token");
    EXPECT_EQ(queryValue(requests[1].target, "syncToken"), "(absent)");
    EXPECT_EQ(queryValue(requests[1].target, "timeMin"), "2025-03-02T00%3A00%3A00Z");
    EXPECT_EQ(queryValue(requests[1].target, "timeMax"), "2025-03-09T00%3A00%3A00Z");
    const auto stream = storedCache().streams.at("team@example.org");
    EXPECT_EQ(stream.cursor, "new-token");
    EXPECT_EQ(stream.interval, RemoteCalendarCache::Interval::between(from, to));
}

TEST_F(RemoteCalendarSourceTest, ASecondExpiryFailsAndKeepsTheOldStream) {
    RemoteCalendarCache cache;
    cache.streams["team@example.org"] = {{}, "old-token", RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    storeCache(cache);
    const std::string before = test::readFile(cacheFile);
    script(googleEvents, {{410}});
    auto remote = source();
    EXPECT_EQ(serviceErrorOf([&] { remote->events(marchStart, marchEnd, {"team@example.org"}); }),
              CalendarServiceError(Kind::syncExpired));
    EXPECT_EQ(gets().size(), 2u);
    EXPECT_EQ(remote->syncProblem(), CalendarServiceError(Kind::syncExpired).description());
    EXPECT_EQ(test::readFile(cacheFile), before);
}

TEST_F(RemoteCalendarSourceTest, PagesMergeByIdAndSkipWhatIsNoItem) {
    RemoteCalendarCache cache;
    cache.streams["team@example.org"] = {{storedEvent("kept", "2025-03-02T09:00:00Z", "2025-03-02T10:00:00Z"),
                                          storedEvent("cancelled", "2025-03-02T11:00:00Z", "2025-03-02T12:00:00Z"),
                                          storedEvent("all-day", "2025-03-02T13:00:00Z", "2025-03-02T14:00:00Z")},
                                         "token",
                                         RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    storeCache(cache);
    Json allDay = googleItem("all-day", "2025-03-02T13:00:00Z", "2025-03-02T14:00:00Z");
    allDay["start"] = {{"date", "2025-03-02"}};
    script(googleEvents,
           {// One entry that is no object: the page has no items, but its
            // next page is still followed.
            {200,
             {{"items", Json::array({googleItem("lost", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z"), "junk"})},
              {"nextPageToken", "2"}}},
            {200,
             {{"items", Json::array({googleItem("twice", "2025-03-04T09:00:00Z", "2025-03-04T10:00:00Z", "First"),
                                     {{"id", "cancelled"}, {"status", "cancelled"}},
                                     allDay,
                                     {{"summary", "no id"}, {"status", "cancelled"}}})},
              {"nextPageToken", "3"}}},
            {200,
             {{"items",
               Json::array({googleItem("twice", "2025-03-05T09:00:00Z", "2025-03-05T10:00:00Z", "Second")})}}}});
    auto remote = source();
    const auto events = remote->events(marchStart, marchEnd, {"team@example.org"});
    EXPECT_EQ(ids(events), (std::vector<std::string>{"kept", "twice"}));
    for (const CalendarEvent& event : events) {
        if (event.id == "twice") {
            EXPECT_EQ(event.title, "Second");
        }
    }
    EXPECT_EQ(gets().size(), 3u);
    // No page carried a sync token: the stream is stored without cursor.
    EXPECT_EQ(storedCache().streams.at("team@example.org").cursor, std::nullopt);
}

TEST_F(RemoteCalendarSourceTest, TheHundredthPageWithANextLinkFailsAndStoresNothing) {
    RemoteCalendarCache cache;
    cache.streams["team@example.org"] = {{storedEvent("january", "2025-01-03T09:00:00Z", "2025-01-03T10:00:00Z")},
                                         "token",
                                         RemoteCalendarCache::Interval::between(at("2025-01-01T00:00:00Z"),
                                                                                at("2025-02-01T00:00:00Z"))};
    storeCache(cache);
    const std::string before = test::readFile(cacheFile);
    script(googleEvents, {{200, {{"items", Json::array()}, {"nextPageToken", "more"}}}});
    auto remote = source();
    EXPECT_EQ(serviceErrorOf([&] { remote->events(marchStart, marchEnd, {"team@example.org"}); }),
              CalendarServiceError(Kind::invalidResponse));
    EXPECT_EQ(gets().size(), 100u);
    EXPECT_EQ(test::readFile(cacheFile), before);
}

TEST_F(RemoteCalendarSourceTest, RefusesNextLinksOffTheProvidersHttpsHost) {
    // Columns: case, the next link of the first page.
    struct Case {
        const char* name;
        std::string link;
    };
    const Case cases[] = {
        {"another host", "https://graph.example.org" + graphEvents + "?$skiptoken=1"},
        {"plain http", "http://graph.microsoft.com" + graphEvents + "?$skiptoken=1"},
        {"user information", "https://user:secret@graph.microsoft.com" + graphEvents + "?$skiptoken=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(graphEvents, {{200, {{"value", Json::array()}, {"@odata.nextLink", c.link}}}});
        auto remote = source(CalendarProvider::outlook, std::nullopt);
        const std::size_t before = gets().size();
        const std::size_t tokensBefore = store->log().size();
        EXPECT_EQ(serviceErrorOf([&] { remote->events(marchStart, marchEnd, {"AAMk=="}); }),
                  CalendarServiceError(Kind::invalidResponse));
        EXPECT_EQ(gets().size(), before + 1);
        // One token read for the first page, none for the refused link.
        EXPECT_EQ(store->log().size(), tokensBefore + 1);
    }
}

TEST_F(RemoteCalendarSourceTest, TwoUnauthorizedAnswersRefreshOnceThenAskToReconnect) {
    script(googleEvents, {{401}, {401}, {200, {{"items", Json::array()}, {"nextSyncToken", "s"}}}});
    auto remote = source();
    EXPECT_EQ(serviceErrorOf([&] { remote->events(marchStart, marchEnd, {"team@example.org"}); }),
              CalendarServiceError(Kind::reconnect));
    EXPECT_EQ(tokenRequests(), 1u);
    auto requests = gets();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer access-2");
    EXPECT_EQ(remote->authorizationState(), CalendarAuthorization::reconnect);

    // A calendar that synchronises again brings the state back.
    EXPECT_TRUE(remote->events(marchStart, marchEnd, {"team@example.org"}).empty());
    EXPECT_EQ(remote->authorizationState(), CalendarAuthorization::authorized);
    EXPECT_EQ(remote->syncProblem(), std::nullopt);
}

TEST_F(RemoteCalendarSourceTest, ReturnsTheEventsThatOverlapTheWindow) {
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("ends-at-start", "2025-03-09T23:00:00Z", "2025-03-10T00:00:00Z"),
                                     googleItem("starts-at-end", "2025-03-11T00:00:00Z", "2025-03-11T01:00:00Z"),
                                     googleItem("reaches-in", "2025-03-09T23:00:00Z", "2025-03-10T00:00:01Z"),
                                     googleItem("inside", "2025-03-10T09:00:00Z", "2025-03-10T10:00:00Z")})},
              {"nextSyncToken", "s"}}}});
    auto remote = source();
    // The first call reads March; the second asks for one day of it.
    remote->events(marchStart, marchEnd, {"team@example.org"});
    const Date from = at("2025-03-10T00:00:00Z");
    const Date to = at("2025-03-11T00:00:00Z");
    const std::vector<std::string> expected{"inside", "reaches-in"};
    EXPECT_EQ(ids(remote->events(from, to, {"team@example.org"})), expected);
    EXPECT_EQ(ids(remote->cachedEvents(from, to, {"team@example.org", "unknown"})), expected);
}

TEST_F(RemoteCalendarSourceTest, ConcurrentCallsForOneCalendarShareOneRun) {
    script("/calendar/v3/calendars/a-first/events", {{500}});
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("e1", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")})},
              {"nextSyncToken", "s"}}}});
    {
        std::lock_guard lock(mutex);
        hold = std::make_shared<test::Gate>();
        heldPath = googleEvents;
    }
    auto remote = source();
    auto first = std::async(std::launch::async, [&] { return remote->events(marchStart, marchEnd, {"team@example.org"}); });
    ASSERT_TRUE(heldArrived.wait());
    // The second call, for another window, first fails on "a-first" and
    // records it; from then on it goes straight to the running run.
    const Date from = at("2025-03-02T00:00:00Z");
    auto second =
        std::async(std::launch::async, [&] { return remote->events(from, marchEnd, {"a-first", "team@example.org"}); });
    ASSERT_TRUE(test::eventually([&] { return remote->syncProblem().has_value(); }));
    hold->open();
    EXPECT_EQ(ids(first.get()), (std::vector<std::string>{"e1"}));
    EXPECT_EQ(ids(second.get()), (std::vector<std::string>{"e1"}));
    std::size_t runs = 0;
    for (const auto& request : gets()) {
        runs += request.path == "/calendar/v3/calendars/team@example.org/events" ? 1 : 0;
    }
    EXPECT_EQ(runs, 1u);
}

TEST_F(RemoteCalendarSourceTest, RemovingTheCacheStopsARunningSyncAndDeletesTheFile) {
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("e1", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")})},
              {"nextSyncToken", "s"}}}});
    auto remote = source();
    remote->events(marchStart, marchEnd, {"team@example.org"});
    ASSERT_TRUE(fs::exists(cacheFile));
    {
        std::lock_guard lock(mutex);
        hold = std::make_shared<test::Gate>();
        heldPath = googleEvents;
    }
    auto running = std::async(std::launch::async, [&] {
        try {
            remote->events(at("2025-02-01T00:00:00Z"), marchEnd, {"team@example.org"});
        } catch (...) {
        }
    });
    ASSERT_TRUE(heldArrived.wait());
    remote->removeCache();
    hold->open();
    running.get();
    EXPECT_FALSE(fs::exists(cacheFile));
    EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {"team@example.org"}).empty());

    // The file is not read again by this source, and a second removal
    // without file succeeds.
    RemoteCalendarCache cache;
    cache.streams["team@example.org"] = {{storedEvent("x", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")},
                                         std::nullopt,
                                         RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    storeCache(cache);
    EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {"team@example.org"}).empty());
    fs::remove(cacheFile);
    EXPECT_NO_THROW(remote->removeCache());
}

TEST_F(RemoteCalendarSourceTest, ListsCalendarsAcrossPages) {
    script(googleListing,
           {{200,
             {{"items", Json::array({{{"id", "a"}, {"summary", "Team"}}, {{"summary", "no id"}}, {{"id", "b"}}})},
              {"nextPageToken", "t 2"}}},
            {200,
             {{"items", Json::array({{{"id", "c"}, {"summary", 5}}})},
              {"@odata.nextLink", "https://www.googleapis.com" + googleListing + "?pageToken=u"}}},
            {200, {{"items", "none"}}}});
    auto remote = source();
    const std::vector<CalendarSelection> expected{{"a", "Team"}, {"b", "Calendar"}, {"c", "Calendar"}};
    EXPECT_EQ(remote->calendars(), expected);
    auto requests = gets();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, googleListing + "?maxResults=250");
    EXPECT_EQ(requests[1].target, googleListing + "?maxResults=250&pageToken=t%202");
    EXPECT_EQ(requests[2].target, googleListing + "?pageToken=u");
    EXPECT_EQ(storedCache().calendars, expected);

    // A failure returns the stored list and records the problem …
    script(googleListing, {{500}});
    EXPECT_EQ(remote->calendars(), expected);
    EXPECT_EQ(remote->syncProblem(), CalendarServiceError::http(500).description());
    // … unless access must be renewed.
    script(googleListing, {{403}});
    EXPECT_EQ(serviceErrorOf([&] { remote->calendars(); }), CalendarServiceError(Kind::reconnect));
    EXPECT_EQ(remote->authorizationState(), CalendarAuthorization::reconnect);
}

TEST_F(RemoteCalendarSourceTest, ListsMicrosoftCalendars) {
    script("/v1.0/me/calendars", {{200, {{"value", Json::array({{{"id", "AAMk=="}, {"name", "Calendar A"}}})}}}});
    auto remote = source(CalendarProvider::outlook);
    EXPECT_EQ(remote->calendars(), (std::vector<CalendarSelection>{{"AAMk==", "Calendar A"}}));
    const auto requests = gets();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1.0/me/calendars?$select=id,name&$top=100");
    EXPECT_EQ(requests[0].header("Prefer"), "outlook.timezone=\"UTC\"");
}

TEST_F(RemoteCalendarSourceTest, AListingStopsAtTheHundredthPage) {
    script(googleListing, {{200, {{"items", Json::array({{{"id", "a"}}})}, {"nextPageToken", "more"}}}});
    auto remote = source();
    EXPECT_EQ(serviceErrorOf([&] { remote->calendars(); }), CalendarServiceError(Kind::invalidResponse));
    EXPECT_EQ(gets().size(), 100u);
    EXPECT_FALSE(fs::exists(cacheFile));
}

TEST_F(RemoteCalendarSourceTest, AFailingCalendarStillGivesItsStoredEvents) {
    RemoteCalendarCache cache;
    cache.streams["a"] = {{storedEvent("a-stored", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z", "a")},
                          "token",
                          RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    storeCache(cache);
    script("/calendar/v3/calendars/a/events", {{500}});
    script("/calendar/v3/calendars/b/events",
           {{200,
             {{"items", Json::array({googleItem("b1", "2025-03-04T09:00:00Z", "2025-03-04T10:00:00Z")})},
              {"nextSyncToken", "s"}}}});
    auto remote = source();
    EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"b", "a"})), (std::vector<std::string>{"a-stored", "b1"}));
    EXPECT_EQ(remote->syncProblem(), CalendarServiceError::http(500).description());
}

TEST_F(RemoteCalendarSourceTest, WhenEveryCalendarFailsTheFirstInOrderIsThrown) {
    script("/calendar/v3/calendars/a/events", {{429}});
    script("/calendar/v3/calendars/b/events", {{500}});
    auto remote = source(CalendarProvider::google, std::nullopt);
    EXPECT_EQ(serviceErrorOf([&] { remote->events(marchStart, marchEnd, {"b", "a"}); }),
              CalendarServiceError(Kind::rateLimited));
    EXPECT_EQ(remote->syncProblem(), CalendarServiceError::http(500).description());
}

TEST_F(RemoteCalendarSourceTest, ACorruptCacheIsEmptyAndReplacedByTheNextSave) {
    fs::create_directories(cacheFile.parent_path());
    writeFileAtomically(cacheFile, R"({"calendars": [], "streams": {"x": {"events": []}}})", 0600);
    script(googleEvents, {{200, {{"items", Json::array()}, {"nextSyncToken", "s"}}}});
    auto remote = source();
    EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {"x"}).empty());
    remote->events(marchStart, marchEnd, {"team@example.org"});
    const RemoteCalendarCache cache = storedCache();
    EXPECT_EQ(cache.streams.size(), 1u);
    EXPECT_EQ(cache.streams.at("team@example.org").cursor, "s");
}

// Only a regular file of a bounded size is read as the cache: a FIFO in its
// place would stall the read for ever, a link would be followed, a huge
// file would fill memory. Each is logged once, and the source starts
// empty. Columns: name, what takes the cache file's place, what the log
// line says.
TEST_F(RemoteCalendarSourceTest, OnlyABoundedRegularFileIsReadAsTheCache) {
    RemoteCalendarCache good;
    good.streams["team@example.org"] = {{storedEvent("old", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")},
                                        std::nullopt,
                                        RemoteCalendarCache::Interval::between(marchStart, marchEnd)};
    const fs::path elsewhere = folder.path() / "elsewhere.json";
    const struct Row {
        const char* name;
        std::function<void()> make;
        std::string logged;
    } rows[] = {
        {"AFifo", [&] { ASSERT_EQ(::mkfifo(cacheFile.c_str(), 0600), 0); }, "it is a link or not a regular file"},
        {"ALinkToAGoodCache",
         [&] {
             writeFileAtomically(elsewhere, good.encoded(), 0600);
             fs::create_symlink(elsewhere, cacheFile);
         },
         "it is a link or not a regular file"},
        {"AFileOverTheBound",
         [&] {
             storeCache(good);
             ASSERT_EQ(::truncate(cacheFile.c_str(), 64 * 1024 * 1024 + 1), 0);
         },
         "File too large"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(cacheFile.parent_path());
        fs::create_directories(cacheFile.parent_path());
        row.make();
        const fs::path logFile = folder.path() / (std::string(row.name) + ".log");
        const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        {
            auto remote = source(CalendarProvider::google, cacheFile, SystemLog("RemoteCalendarSourceTest", fd));
            EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {"team@example.org"}).empty());
            EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {"team@example.org"}).empty());
        }
        ::close(fd);
        const std::string log = test::readFile(logFile);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("The calendar cache account-1.json could not be read: "), std::string::npos) << log;
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
    }
}

TEST_F(RemoteCalendarSourceTest, WithoutCacheLocationNothingTouchesTheDisk) {
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("e1", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")})},
              {"nextSyncToken", "s"}}}});
    auto remote = source(CalendarProvider::google, std::nullopt);
    EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"team@example.org"})), (std::vector<std::string>{"e1"}));
    EXPECT_EQ(ids(remote->cachedEvents(marchStart, marchEnd, {"team@example.org"})), (std::vector<std::string>{"e1"}));
    remote->removeCache();
    EXPECT_TRUE(remote->cachedEvents(marchStart, marchEnd, {"team@example.org"}).empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(RemoteCalendarSourceTest, ACacheThatCannotBeSavedIsLoggedOnceAndFailsNothing) {
    // The folder of the cache file is a regular file: no save can succeed.
    fs::create_directories(folder.path() / "support");
    writeFileAtomically(folder.path() / "support" / "calendar-cache", "not a folder");
    const fs::path logFile = folder.path() / "log.txt";
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    script(googleEvents,
           {{200,
             {{"items", Json::array({googleItem("e1", "2025-03-03T09:00:00Z", "2025-03-03T10:00:00Z")})},
              {"nextSyncToken", "s"}}}});
    {
        auto remote = source(CalendarProvider::google, cacheFile, SystemLog("RemoteCalendarSourceTest", fd));
        EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"team@example.org"})), (std::vector<std::string>{"e1"}));
        EXPECT_EQ(ids(remote->events(marchStart, marchEnd, {"team@example.org"})), (std::vector<std::string>{"e1"}));
        EXPECT_EQ(remote->syncProblem(), std::nullopt);
    }
    ::close(fd);
    const std::string log = test::readFile(logFile);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("account-1.json"), std::string::npos) << log;
}

TEST(RemoteCalendarCache, EventsKeepTheirExactDatesInTheCacheAndIsoTextInManifests) {
    CalendarEvent event = CalendarEvent::make(
        "e1", CalendarProvider::outlook, "AAMk==", "Review", Date{1'741'078'800.25}, Date{1'741'082'400.5},
        {{"Ana", "ana@example.org", false}}, CalendarAttendee{std::nullopt, "org@example.org", false},
        "https://teams.microsoft.com/l/meetup-join/19%3ameeting_x", std::nullopt, true, false, false);
    RemoteCalendarCache cache;
    cache.calendars = {{"AAMk==", "Calendar"}};
    cache.streams["AAMk=="] = {{event}, std::nullopt, RemoteCalendarCache::Interval{Date{1'741'000'000.5}, 3600}};
    const std::string encoded = cache.encoded();
    EXPECT_EQ(RemoteCalendarCache::decoded(encoded), cache);

    const Json document = json::parse(encoded);
    const Json& stored = document["streams"]["AAMk=="];
    EXPECT_FALSE(stored.contains("cursor"));
    EXPECT_EQ(stored["events"][0]["start"], Date{1'741'078'800.25}.referenceSeconds());
    EXPECT_EQ(stored["interval"]["start"], Date{1'741'000'000.5}.referenceSeconds());
    EXPECT_EQ(encoded.find('\n'), std::string::npos);

    Json manifestForm;
    to_json(manifestForm, event);
    EXPECT_EQ(manifestForm["start"], "2025-03-04T09:00:00Z");

    // A required key missing, or a value of the wrong type, makes the whole
    // document unreadable; a null cursor reads as none.
    Json withNullCursor = document;
    withNullCursor["streams"]["AAMk=="]["cursor"] = nullptr;
    EXPECT_EQ(RemoteCalendarCache::decoded(withNullCursor.dump()).streams.at("AAMk==").cursor, std::nullopt);
    for (const char* pointer : {"/calendars", "/streams/AAMk==/interval", "/streams/AAMk==/events/0/start"}) {
        SCOPED_TRACE(pointer);
        Json broken = document;
        broken[Json::json_pointer(pointer)] = "wrong";
        EXPECT_THROW(RemoteCalendarCache::decoded(broken.dump()), json::DecodingError);
    }
}

} // namespace
} // namespace mirvak
