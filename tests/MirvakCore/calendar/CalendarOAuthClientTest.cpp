// The token client and the calendar transport against a real HTTPS server
// on 127.0.0.1 that stands in for Google's and Microsoft's OAuth hosts
// (the transport connects to it in their place and trusts the test
// authority), with tokens in memory and an injected clock.
#include "MirvakCore/calendar/CalendarOAuthClient.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"
#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/calendar/MemoryCalendarTokenStore.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace mirvak {
namespace {

using Kind = CalendarServiceError::Kind;

// Whole seconds held in a double, so sums such as now + 3600 = 1800003600 are exact and expiry
// dates can be compared with ==.
constexpr double now = 1'800'000'000;
const std::string account = "account-1";

// What a call threw, reduced to what the tests compare.
struct Outcome {
    enum class Type {
        none,
        calendar,
        decoding,
        cancellation,
        store,
        other,
    };
    Type type = Type::none;
    // Filled for calendar errors alone; the other types leave both optionals empty, which the
    // constants below rely on.
    std::optional<Kind> kind;
    std::optional<std::int64_t> status;

    // All three members take part, so httpError(400) differs from httpError(403), and an expected
    // reconnect matches only an error that reports no status.
    bool operator==(const Outcome&) const = default;
};

Outcome calendarError(Kind kind) {
    return {Outcome::Type::calendar, kind, kind == Kind::http ? std::optional<std::int64_t>(0) : std::nullopt};
}
Outcome httpError(std::int64_t status) {
    return {Outcome::Type::calendar, Kind::http, status};
}
// The default Outcome, type none with both optionals empty, which is what outcomeOf returns when
// the call comes back normally.
const Outcome success{};
const Outcome decoding{Outcome::Type::decoding, std::nullopt, std::nullopt};
const Outcome cancellation{Outcome::Type::cancellation, std::nullopt, std::nullopt};
const Outcome storeFailure{Outcome::Type::store, std::nullopt, std::nullopt};

// Google Test prints through this operator when a comparison fails. Enumerators show as their
// numbers, so every calendar error starts with "type 1".
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "type " << static_cast<int>(outcome.type);
    if (outcome.kind) {
        out << " kind " << static_cast<int>(*outcome.kind);
    }
    if (outcome.status) {
        out << " status " << *outcome.status;
    }
    return out;
}

// Runs the call and turns its exception into a value, so error cases fit in tables and can come
// back through a future. Handlers are tried in order, so std::exception has to stay last. An
// exception that lands there fails the test at once, whatever outcome was expected. A value the
// call returns is dropped.
Outcome outcomeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CalendarServiceError& error) {
        return {Outcome::Type::calendar, error.kind(), error.status()};
    } catch (const json::DecodingError&) {
        return decoding;
    } catch (const CancellationError&) {
        return cancellation;
    } catch (const SecretStoreError&) {
        return storeFailure;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
        return {Outcome::Type::other, std::nullopt, std::nullopt};
    }
    return success;
}

// Builds the JSON of a token grant. Without a refresh token the key is left out rather than set to
// null, which is the case a refresh has to handle by keeping the old one.
std::string tokenReply(const std::string& access, std::optional<std::string> refresh = std::nullopt,
                       double expiresIn = 3600, const std::string& type = "Bearer") {
    nlohmann::json reply = {{"access_token", access}, {"expires_in", expiresIn}, {"token_type", type}};
    if (refresh) {
        reply["refresh_token"] = *refresh;
    }
    return reply.dump();
}

class CalendarOAuthClientTest : public testing::Test {
protected:
    // The server's answer to the next requests; the default grants tokens.
    void answer(int status, std::string body, std::string contentType = "application/json") {
        // The handler reads these fields on a server thread under the same mutex. Setting the
        // three together keeps a request from getting a new status with an old body.
        std::lock_guard lock(mutex);
        answerStatus = status;
        answerBody = std::move(body);
        answerType = std::move(contentType);
    }

    // Each client shares the fixture's store and transport. The clock lambda reads `clock` on each
    // call, so a test can move time after construction, but it captures the fixture, which must
    // outlive the client. The blanks around the default client ID show up as %20 in the expected
    // bodies: the ID is sent untrimmed.
    std::unique_ptr<CalendarOAuthClient> client(CalendarProvider provider,
                                                std::optional<std::string> secret = std::nullopt,
                                                std::string clientID = " client id ") {
        return std::make_unique<CalendarOAuthClient>(CalendarOAuthConfiguration{provider, clientID, secret}, account,
                                                     http, store, [this] { return Date{clock.load()}; });
    }

    // Tokens of the account that run out `left` seconds from now.
    CalendarOAuthTokens stored(double left, std::optional<std::string> refresh = "old-refresh") {
        // The expiry counts from the constant now, not from the movable clock. stored(-1)
        // therefore gives tokens that ran out one second before the clock's starting point.
        CalendarOAuthTokens tokens{"old-access", std::move(refresh), Date{now + left}};
        store->put(tokens, account);
        return tokens;
    }

    // Copies out the POST requests recorded so far, token and revoke requests alike. The record
    // grows through a whole test, so table tests take the count before each case and compare
    // against that.
    std::vector<test::RecordedRequest> posts() const {
        std::vector<test::RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.method == "POST") {
                found.push_back(request);
            }
        }
        return found;
    }

    // Guards the answer fields and storedAtRevoke, which the test thread and the server's handler
    // threads share.
    std::mutex mutex;
    int answerStatus = 200;
    std::string answerBody = tokenReply("new-access", "new-refresh");
    std::string answerType = "application/json";
    std::optional<std::string> answerLocation;
    // While set, the token endpoint holds its answer until the gate opens.
    std::shared_ptr<test::Gate> holdTokens;
    // Opened by the handler when a request other than a revoke comes in. Waiting for it tells a
    // test that a refresh is in flight.
    test::Gate tokenRequestArrived;
    // What the store held for the account when the revoke request came.
    std::optional<std::optional<CalendarOAuthTokens>> storedAtRevoke;

    // Atomic because clients may read the time on several threads at once.
    std::atomic<double> clock{now};
    std::shared_ptr<test::MemoryCalendarTokenStore> store = std::make_shared<test::MemoryCalendarTokenStore>();
    // Declared after the mutex, gates, answers and store that its handler uses, so it is destroyed
    // before them, and ahead of the transport, which needs its connectTo(). Moving members around
    // can break either order.
    test::FakeServer server{
        [this](const httplib::Request& request, httplib::Response& response) {
            // Copied out under the lock and waited on after it is released. Waiting with the mutex
            // held would block the revoke request that a disconnect sends while a token request is
            // still held. The shared pointer also keeps the gate alive for the handler.
            std::shared_ptr<test::Gate> hold;
            {
                std::lock_guard lock(mutex);
                if (request.path == "/revoke") {
                    storedAtRevoke = store->tokens(account);
                } else {
                    hold = holdTokens;
                }
                // The reply is fixed on arrival, before any hold, so a later answer() does not
                // change a request that is already waiting.
                response.status = answerStatus;
                response.set_content(answerBody, answerType);
                if (answerLocation) {
                    response.set_header("Location", *answerLocation);
                }
            }
            if (request.path != "/revoke") {
                // Has to come before the wait below: tests open the hold only after they have seen
                // this gate open, so the other order would leave both sides waiting.
                tokenRequestArrived.open();
            }
            if (hold) {
                hold->wait();
            }
        },
        test::FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "login.microsoftonline.com"}}};
    // Trusts the test authority's certificate and connects to the local server while the URLs keep
    // their real host names. That is why the tests can check the Host header.
    std::shared_ptr<CurlCalendarHTTPClient> http = std::make_shared<CurlCalendarHTTPClient>(
        CurlCalendarHTTPClient::Options{test::TestAuthority::shared().certificate().string(), server.connectTo(), {}});
    // Reaches the server as a form field; its colons and slashes appear as %3A and %2F in the
    // expected exchange bodies.
    const Url redirect = *Url::parse("http://127.0.0.1:49152/calendar-oauth");
};

// A fixed key order is what lets the other tests compare whole bodies as strings. Sorting goes by
// character code, so "B" (0x42) precedes "a" (0x61) and "b". Encoding works on UTF-8 bytes with
// uppercase hex: é is the bytes C3 A9 and becomes %C3%A9. A space becomes %20, not a plus sign.
TEST(CalendarOAuthClientForm, EncodesSortedPairsOverTheUnreservedSet) {
    // Columns: pairs, body.
    struct Case {
        CalendarOAuthClient::Form pairs;
        std::string body;
    };
    const Case cases[] = {
        {{{"b", "x y"}, {"a", "1/2"}}, "a=1%2F2&b=x%20y"},
        {{}, ""},
        {{{"k", "A-z_0.9~"}}, "k=A-z_0.9~"},
        {{{"k", "é+&="}}, "k=%C3%A9%2B%26%3D"},
        {{{"with space", ""}}, "with%20space="},
        {{{"b", "1"}, {"B", "2"}, {"a", "3"}}, "B=2&a=3&b=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CalendarOAuthClient::form(c.pairs), c.body);
    }
}

// Covers both grant types for both providers. A configured secret goes into Google's body and
// stays out of Microsoft's, and Microsoft's requests name a scope where Google's do not.
TEST_F(CalendarOAuthClientTest, TokenRequestsCarryTheBodiesOfTheirProvider) {
    // Columns: case, provider, configured secret, refresh (else exchange),
    // the token endpoint's host and path, the body.
    struct Case {
        const char* name;
        CalendarProvider provider;
        std::optional<std::string> secret;
        bool refresh;
        const char* host;
        const char* path;
        std::string body;
    };
    // The part the exchange bodies share. Because keys are sorted, client_id and client_secret
    // come before "code" and Microsoft's scope after redirect_uri, so each case can add its own
    // fields at the two ends.
    const std::string exchangeTail =
        "code=4%2F0Ab%20x&code_verifier=verifier-1&grant_type=authorization_code"
        "&redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcalendar-oauth";
    const Case cases[] = {
        {"Google exchange without secret", CalendarProvider::google, std::nullopt, false, "oauth2.googleapis.com",
         "/token", "client_id=%20client%20id%20&" + exchangeTail},
        {"Google exchange with secret", CalendarProvider::google, "s/cret", false, "oauth2.googleapis.com", "/token",
         "client_id=%20client%20id%20&client_secret=s%2Fcret&" + exchangeTail},
        {"Microsoft exchange, secret configured", CalendarProvider::outlook, "s/cret", false,
         "login.microsoftonline.com", "/common/oauth2/v2.0/token",
         "client_id=%20client%20id%20&" + exchangeTail + "&scope=Calendars.Read%20offline_access"},
        {"Google refresh with secret", CalendarProvider::google, "s/cret", true, "oauth2.googleapis.com", "/token",
         "client_id=%20client%20id%20&client_secret=s%2Fcret&grant_type=refresh_token&refresh_token=old-refresh"},
        {"Google refresh without secret", CalendarProvider::google, std::nullopt, true, "oauth2.googleapis.com",
         "/token", "client_id=%20client%20id%20&grant_type=refresh_token&refresh_token=old-refresh"},
        {"Microsoft refresh, secret configured", CalendarProvider::outlook, "s/cret", true,
         "login.microsoftonline.com", "/common/oauth2/v2.0/token",
         "client_id=%20client%20id%20&grant_type=refresh_token&refresh_token=old-refresh"
         "&scope=Calendars.Read%20offline_access"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = posts().size();
        // Provider and secret are fixed at construction, so each case needs a client of its own.
        auto tokens = client(c.provider, c.secret);
        if (c.refresh) {
            // Expired tokens make accessToken send a refresh; with an hour left it would return
            // old-access without a request.
            stored(-1);
            EXPECT_EQ(tokens->accessToken(), "new-access");
        } else {
            tokens->exchange("4/0Ab x", redirect, "verifier-1");
        }
        const auto sent = posts();
        // An assertion rather than an expectation, because sent.back() below needs at least one
        // element.
        ASSERT_EQ(sent.size(), before + 1);
        const auto& request = sent.back();
        EXPECT_EQ(request.header("Host"), c.host);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // Client ID and secret travel in the form body, not in an Authorization header, and no
        // cookie goes along.
        EXPECT_EQ(request.header("Authorization"), "");
        EXPECT_EQ(request.header("Cookie"), "");
        EXPECT_EQ(request.body, c.body);
        // The default reply grants 3600 seconds and the clock stands at now, hence the expiry of
        // now + 3600.
        EXPECT_EQ(store->tokens(account), (CalendarOAuthTokens{"new-access", "new-refresh", Date{now + 3600}}));
    }
}

// For 400 and 401 the body's error code decides: invalid_client and unauthorized_client mean
// configuration, while another code or an unreadable body means reconnect. Other failure statuses
// ignore the body, as the 500 case shows by carrying invalid_client and still giving
// httpError(500).
TEST_F(CalendarOAuthClientTest, TokenEndpointAnswersMapToErrors) {
    // Columns: case, status, body, outcome of an exchange.
    struct Case {
        const char* name;
        int status;
        std::string body;
        Outcome outcome;
    };
    // The 200 cases separate two failures. A field that is missing or of the wrong JSON type is a
    // decoding error; a well-formed reply with an unusable value is invalidResponse. The lower
    // bound of expires_in is exclusive: 0.5 passes and 0 does not.
    const Case cases[] = {
        {"400 revoked grant", 400, R"({"error": "invalid_grant"})", calendarError(Kind::reconnect)},
        {"401 without body", 401, "", calendarError(Kind::reconnect)},
        {"400 not JSON", 400, "<html>bad</html>", calendarError(Kind::reconnect)},
        {"400 unknown client", 400, R"({"error": "invalid_client"})", calendarError(Kind::configuration)},
        {"401 client not allowed", 401, R"({"error": "unauthorized_client", "error_description": "x"})",
         calendarError(Kind::configuration)},
        {"429", 429, "", calendarError(Kind::rateLimited)},
        {"500", 500, R"({"error": "invalid_client"})", httpError(500)},
        {"403", 403, "", httpError(403)},
        {"bearer in any case", 200, tokenReply("new-access", "r", 3600, "bEaReR"), success},
        {"fractional expiry", 200, tokenReply("new-access", "r", 0.5), success},
        {"another token type", 200, tokenReply("new-access", "r", 3600, "mac"), calendarError(Kind::invalidResponse)},
        {"expires_in 0", 200, tokenReply("new-access", "r", 0), calendarError(Kind::invalidResponse)},
        {"expires_in below 0", 200, tokenReply("new-access", "r", -5), calendarError(Kind::invalidResponse)},
        {"empty access token", 200, tokenReply("", "r"), calendarError(Kind::invalidResponse)},
        {"no token_type", 200, R"({"access_token": "a", "expires_in": 60})", decoding},
        {"expires_in as text", 200, R"({"access_token": "a", "expires_in": "60", "token_type": "bearer"})", decoding},
        {"not JSON", 200, "access_token=a", decoding},
        {"not an object", 200, "[]", decoding},
    };
    // One client serves all cases, so an exchange that fails must leave it able to complete a
    // later one.
    auto tokens = client(CalendarProvider::google);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier successful case saved; otherwise the has_value() check below
        // would see those tokens.
        store->deleteTokens(account);
        answer(c.status, c.body);
        EXPECT_EQ(outcomeOf([&] { tokens->exchange("code", redirect, "verifier"); }), c.outcome);
        EXPECT_EQ(store->tokens(account).has_value(), c.outcome == success) << "saved only on success";
    }
}

TEST_F(CalendarOAuthClientTest, ARedirectIsTheAnswerAndNotFollowed) {
    // The redirect points at the server itself: following it would show as
    // a second request.
    answer(302, "");
    {
        // answer() does not cover the Location header, so it is set here under the same lock the
        // handler takes.
        std::lock_guard lock(mutex);
        answerLocation = "https://oauth2.googleapis.com/elsewhere";
    }
    auto tokens = client(CalendarProvider::google);
    EXPECT_EQ(outcomeOf([&] { tokens->exchange("code", redirect, "verifier"); }), httpError(302));
    // Counts requests of every method, since a client that follows a 302 may switch from POST to
    // GET, which posts() would leave out.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(store->tokens(account), std::nullopt);
}

// Three ways to be unusable: a provider without an OAuth client here (apple), a client ID of
// nothing but whitespace, and an empty one. Each gives a configuration error before a request goes
// out, for exchange and refresh alike.
TEST_F(CalendarOAuthClientTest, NothingIsSentWithoutAUsableClient) {
    // Columns: provider, client ID.
    const std::pair<CalendarProvider, std::string> cases[] = {
        {CalendarProvider::apple, "client"}, {CalendarProvider::google, " \n "}, {CalendarProvider::outlook, ""}};
    for (const auto& [provider, clientID] : cases) {
        SCOPED_TRACE(std::string(toString(provider)) + " '" + clientID + "'");
        auto tokens = client(provider, "secret", clientID);
        EXPECT_EQ(outcomeOf([&] { tokens->exchange("code", redirect, "verifier"); }),
                  calendarError(Kind::configuration));
        // Already expired, so accessToken cannot serve them and has to attempt the refresh that
        // needs the client ID.
        stored(-1);
        EXPECT_EQ(outcomeOf([&] { tokens->accessToken(); }), calendarError(Kind::configuration));
        // A refused refresh must not cost the user the stored tokens.
        EXPECT_EQ(store->tokens(account)->accessToken, "old-access");
    }
    EXPECT_TRUE(server.requests().empty());
}

// The limit is strict: with 61 seconds left the stored token is returned, with exactly 60 it is
// refreshed. Forcing skips this check, so even an hour left leads to a request.
TEST_F(CalendarOAuthClientTest, AStoredTokenServesWhileItHasMoreThanAMinuteLeft) {
    // Columns: case, seconds left, forced, refreshed.
    struct Case {
        const char* name;
        double left;
        bool force;
        bool refreshed;
    };
    const Case cases[] = {
        {"61 s left", 61, false, false},
        {"60 s left", 60, false, true},
        {"expired", -1, false, true},
        {"an hour left", 3600, false, false},
        {"an hour left, forced", 3600, true, true},
    };
    auto tokens = client(CalendarProvider::outlook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = posts().size();
        // Overwrites the new-access that a refresh in the previous case saved, so old-access in
        // the result proves the stored token was served.
        stored(c.left);
        EXPECT_EQ(tokens->accessToken(c.force), c.refreshed ? "new-access" : "old-access");
        EXPECT_EQ(posts().size(), before + (c.refreshed ? 1 : 0));
    }
}

// A reply may leave the refresh token out. The stored one must then be kept, or the next refresh
// would have nothing to send; a token that does come replaces it.
TEST_F(CalendarOAuthClientTest, ARefreshKeepsTheRefreshTokenTheReplyLeavesOut) {
    // Columns: case, reply's refresh token, stored afterwards.
    const std::pair<std::optional<std::string>, std::string> cases[] = {{std::nullopt, "old-refresh"},
                                                                        {"rotated", "rotated"}};
    auto tokens = client(CalendarProvider::google);
    for (const auto& [replied, kept] : cases) {
        SCOPED_TRACE(kept);
        stored(-1);
        answer(200, tokenReply("new-access", replied, 120));
        // Moves the injected clock off its start, so the expected expiry, 1800000000 + 10 + 120 =
        // 1800000130, shows that the client used the clock's current value.
        clock = now + 10;
        EXPECT_EQ(tokens->accessToken(), "new-access");
        EXPECT_EQ(store->tokens(account), (CalendarOAuthTokens{"new-access", kept, Date{now + 10 + 120}}))
            << "expiry counted from the clock after the reply";
        // stored() counts from now, so the clock goes back before the next case.
        clock = now;
    }
}

// A failure is not remembered for later calls: one that begins after the refresh has failed sends
// a new request with the same refresh token.
TEST_F(CalendarOAuthClientTest, AFailedRefreshLeavesTheTokensAndTheNextCallTriesAgain) {
    auto tokens = client(CalendarProvider::google);
    const CalendarOAuthTokens before = stored(-1);
    answer(400, R"({"error": "invalid_grant"})");
    EXPECT_EQ(outcomeOf([&] { tokens->accessToken(); }), calendarError(Kind::reconnect));
    EXPECT_EQ(store->tokens(account), before);

    answer(200, tokenReply("new-access"));
    EXPECT_EQ(tokens->accessToken(), "new-access");
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(posts()[0].body, posts()[1].body) << "the same refresh token again";
}

TEST_F(CalendarOAuthClientTest, AccessTokenRefusals) {
    // Columns: case, what is stored, outcome.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Outcome outcome;
    };
    // The order matters, because the store's failure switches stay on from one case to the next.
    const Case cases[] = {
        {"nothing stored", [&] { store->deleteTokens(account); }, calendarError(Kind::reconnect)},
        {"expired without refresh token", [&] { stored(-1, std::nullopt); }, calendarError(Kind::reconnect)},
        {"forced without refresh token", [&] { stored(3600, std::nullopt); }, calendarError(Kind::reconnect)},
        {"unreadable store",
         [&] {
             stored(3600);
             store->failReads(true);
         },
         storeFailure},
        {"refreshed but not saved",
         [&] {
             // Undoes the previous case's switch. Reads have to work again for the call to get as
             // far as the refresh and its save.
             store->failReads(false);
             stored(-1);
             store->failSaves(true);
         },
         storeFailure},
    };
    auto tokens = client(CalendarProvider::google);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The flag comes from the case name, so a name starting with "forced" changes how the case
        // runs. Here that is the third one, whose token has an hour left and would be served
        // without force.
        const bool force = std::string(c.name).starts_with("forced");
        EXPECT_EQ(outcomeOf([&] { tokens->accessToken(force); }), c.outcome);
    }
    EXPECT_EQ(posts().size(), 1u) << "only the refresh whose save failed was sent";
    // The server granted new-access, but the save failed: the caller gets the store's error and
    // the store keeps the old tokens.
    EXPECT_EQ(store->tokens(account)->accessToken, "old-access");
}

// The server grants the exchange here, yet the call must report the store's error: success would
// leave the account looking connected with nothing saved.
TEST_F(CalendarOAuthClientTest, AFailedSaveDiscardsTheExchangedTokens) {
    store->failSaves(true);
    auto tokens = client(CalendarProvider::outlook);
    EXPECT_EQ(outcomeOf([&] { tokens->exchange("code", redirect, "verifier"); }), storeFailure);
    EXPECT_EQ(store->tokens(account), std::nullopt);
}

TEST_F(CalendarOAuthClientTest, ConcurrentCallersShareOneRefresh) {
    stored(-1);
    auto tokens = client(CalendarProvider::google);
    auto hold = std::make_shared<test::Gate>();
    // Set before any caller starts, so the one refresh stays in flight while the others arrive.
    holdTokens = hold;
    constexpr int callers = 8;
    std::atomic<int> ready{0};
    std::vector<std::future<std::string>> results;
    for (int index = 0; index < callers; ++index) {
        // launch::async is required. A deferred task would run only inside get(), and the loop
        // below that waits for `ready` would not end.
        results.push_back(std::async(std::launch::async, [&] {
            ++ready;
            return tokens->accessToken(false);
        }));
    }
    ASSERT_TRUE(tokenRequestArrived.wait());
    // `ready` counts callers about to call accessToken, not callers that have joined. One that
    // gets there after the gate opens finds the saved token with an hour left, so a single request
    // is still the right result.
    while (ready < callers) {
        std::this_thread::yield();
    }
    hold->open();
    for (auto& result : results) {
        EXPECT_EQ(result.get(), "new-access");
    }
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(CalendarOAuthClientTest, AForcedCallDuringARefreshJoinsIt) {
    // The forced call reads the store first and is held inside the read;
    // it goes on while the refresh that another call started is held by
    // the server.
    stored(-1);
    auto tokens = client(CalendarProvider::outlook);
    auto hold = std::make_shared<test::Gate>();
    holdTokens = hold;
    test::Gate forcedRead, releaseForced;
    std::atomic<int> reads{0};
    // The hook runs on the reading thread. It holds the first read and lets later ones pass; the
    // counter is atomic because two callers read from different threads.
    store->duringRead([&] {
        if (++reads == 1) {
            forcedRead.open();
            releaseForced.wait();
        }
    });
    auto forced = std::async(std::launch::async, [&] { return tokens->accessToken(true); });
    // Makes sure the forced call owns the first read before the other call starts; otherwise
    // either of them could be the one held.
    ASSERT_TRUE(forcedRead.wait());
    auto first = std::async(std::launch::async, [&] { return tokens->accessToken(false); });
    ASSERT_TRUE(tokenRequestArrived.wait());
    releaseForced.open();
    hold->open();
    EXPECT_EQ(first.get(), "new-access");
    EXPECT_EQ(forced.get(), "new-access");
    // Force asks for a token newer than the one the caller read. A refresh that began after that
    // read provides it, so no second request is due.
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(CalendarOAuthClientTest, ACallThatReadBeforeARefreshGetsItsFailure) {
    // The joiner reads the expired tokens first and is held inside the
    // read; the refresh starts and fails while it waits.
    stored(-1);
    auto tokens = client(CalendarProvider::google);
    test::Gate joinerRead, releaseJoiner;
    std::atomic<int> reads{0};
    store->duringRead([&] {
        if (++reads == 1) {
            joinerRead.open();
            releaseJoiner.wait();
        }
    });
    answer(400, R"({"error": "invalid_grant"})");
    auto joiner = std::async(std::launch::async, [&] { return outcomeOf([&] { tokens->accessToken(); }); });
    ASSERT_TRUE(joinerRead.wait());
    // This call's read is the second and passes the hook, so it starts the refresh and sees it
    // fail before the joiner is let go.
    EXPECT_EQ(outcomeOf([&] { tokens->accessToken(); }), calendarError(Kind::reconnect));
    releaseJoiner.open();
    // The joiner's read is older than the failed refresh, so it takes over that result. Sending
    // again would repeat a refresh token the server has just refused.
    EXPECT_EQ(joiner.get(), calendarError(Kind::reconnect));
    EXPECT_EQ(posts().size(), 1u) << "the failure of the one refresh, not a second request";
}

// Deletion comes first and stands whatever the revoke request returns: a refused or redirected
// revoke is reported as an error, but the account's tokens are gone by then.
TEST_F(CalendarOAuthClientTest, DisconnectDeletesThenRevokesGoogleTokens) {
    // Columns: case, provider, stored tokens, revoke status, outcome, the
    // revoke body (none: nothing sent).
    struct Case {
        const char* name;
        CalendarProvider provider;
        std::optional<CalendarOAuthTokens> tokens;
        int revokeStatus;
        Outcome outcome;
        std::optional<std::string> revoked;
    };
    const CalendarOAuthTokens both{"a/1", "r/1", Date{now + 3600}};
    const CalendarOAuthTokens accessOnly{"a/1", std::nullopt, Date{now + 3600}};
    // The refresh token is the one revoked when there is one, as in token=r%2F1 from "r/1"; the
    // access token is the fallback. "Google without tokens" finds an empty store because the
    // Microsoft case before it disconnected.
    const Case cases[] = {
        {"Microsoft", CalendarProvider::outlook, both, 200, success, std::nullopt},
        {"Google without tokens", CalendarProvider::google, std::nullopt, 200, success, std::nullopt},
        {"Google", CalendarProvider::google, both, 200, success, "token=r%2F1"},
        {"Google without refresh token", CalendarProvider::google, accessOnly, 200, success, "token=a%2F1"},
        {"Google, revoke refused", CalendarProvider::google, both, 400, httpError(400), "token=r%2F1"},
        {"Google, revoke redirected", CalendarProvider::google, both, 301, httpError(301), "token=r%2F1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = posts().size();
        if (c.tokens) {
            store->put(*c.tokens, account);
        }
        answer(c.revokeStatus, "");
        // Two levels of empty: the outer one means no revoke request came, the inner one that it
        // came and the store held nothing. The reset keeps an earlier case's value from counting.
        storedAtRevoke.reset();
        auto tokens = client(c.provider);
        EXPECT_EQ(outcomeOf([&] { tokens->disconnect(); }), c.outcome);
        EXPECT_EQ(store->tokens(account), std::nullopt);
        const auto sent = posts();
        ASSERT_EQ(sent.size(), before + (c.revoked ? 1 : 0));
        if (c.revoked) {
            EXPECT_EQ(sent.back().path, "/revoke");
            EXPECT_EQ(sent.back().header("Host"), "oauth2.googleapis.com");
            EXPECT_EQ(sent.back().header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(sent.back().body, *c.revoked);
            // Tells a revoke that arrived from one that did not, and has to hold before the
            // dereference below.
            ASSERT_TRUE(storedAtRevoke.has_value());
            EXPECT_EQ(*storedAtRevoke, std::nullopt) << "deleted before the revoke was sent";
        }
    }
}

TEST_F(CalendarOAuthClientTest, DisconnectWithAnUnusableStore) {
    auto tokens = client(CalendarProvider::google);
    {
        SCOPED_TRACE("unreadable: deleted, nothing revoked");
        stored(3600);
        // With reads failing, the client has no token to send for revocation, but disconnecting
        // must still delete and succeed.
        store->failReads(true);
        EXPECT_EQ(outcomeOf([&] { tokens->disconnect(); }), success);
        EXPECT_EQ(store->tokens(account), std::nullopt);
        store->failReads(false);
    }
    {
        SCOPED_TRACE("not deletable: kept, nothing revoked");
        stored(3600);
        // Revoking follows a successful deletion, so a failed one ends the disconnect there. The
        // tokens left in the store have not been revoked and still match what the server knows.
        store->failDeletes(true);
        EXPECT_EQ(outcomeOf([&] { tokens->disconnect(); }), storeFailure);
        EXPECT_TRUE(store->tokens(account).has_value());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CalendarOAuthClientTest, DisconnectCancelsARefreshAndNothingIsStoredAfterwards) {
    stored(-1);
    auto tokens = client(CalendarProvider::google);
    auto hold = std::make_shared<test::Gate>();
    holdTokens = hold;
    // A second caller that read the expired tokens before the refresh
    // started, held inside its read until the disconnect is over.
    test::Gate joinerRead, releaseJoiner;
    std::atomic<int> reads{0};
    store->duringRead([&] {
        if (++reads == 1) {
            joinerRead.open();
            releaseJoiner.wait();
        }
    });
    auto joiner = std::async(std::launch::async, [&] { return outcomeOf([&] { tokens->accessToken(); }); });
    // Fixes the order: the joiner holds the first read, so the starter's read passes and it is the
    // starter that sends the refresh.
    ASSERT_TRUE(joinerRead.wait());
    auto starter = std::async(std::launch::async, [&] { return outcomeOf([&] { tokens->accessToken(); }); });
    ASSERT_TRUE(tokenRequestArrived.wait());

    // Runs while the server still holds the token request, so disconnect has to cancel the refresh
    // rather than wait for its reply.
    EXPECT_EQ(outcomeOf([&] { tokens->disconnect(); }), success);
    EXPECT_EQ(starter.get(), cancellation);
    releaseJoiner.open();
    // The joiner still has the expired tokens it read earlier. It must get the cancelled refresh's
    // outcome and not start another with a refresh token that has been revoked.
    EXPECT_EQ(joiner.get(), cancellation);
    // The held answer would grant tokens; nothing may keep them.
    hold->open();
    EXPECT_EQ(store->tokens(account), std::nullopt);
    // A call that begins after the disconnect finds an empty store, so it gets reconnect instead
    // of cancellation and sends nothing, which keeps the count below at two: the held refresh and
    // the revoke.
    EXPECT_EQ(outcomeOf([&] { tokens->accessToken(); }), calendarError(Kind::reconnect));
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, "token=old-refresh") << "the tokens read before the deletion are revoked";
    // The log also shows a save that a later deletion would have hidden from the check of the
    // store's contents.
    for (const auto& entry : store->log()) {
        EXPECT_NE(entry, "save " + account);
    }
}

TEST_F(CalendarOAuthClientTest, ACallThatReadBeforeADisconnectStartsNoRefresh) {
    // The caller reads the expired tokens; a disconnect runs to its end
    // while the caller is still inside the read.
    stored(-1);
    // Microsoft tokens are not revoked on disconnect, so an empty request list at the end proves
    // that no refresh was sent.
    auto tokens = client(CalendarProvider::outlook);
    test::Gate callerRead, releaseCaller;
    std::atomic<int> reads{0};
    store->duringRead([&] {
        if (++reads == 1) {
            callerRead.open();
            releaseCaller.wait();
        }
    });
    auto caller = std::async(std::launch::async, [&] { return outcomeOf([&] { tokens->accessToken(); }); });
    ASSERT_TRUE(callerRead.wait());
    EXPECT_EQ(outcomeOf([&] { tokens->disconnect(); }), success);
    releaseCaller.open();
    // No refresh was running for the disconnect to cancel, so the result is reconnect, unlike the
    // cancellation in the test before.
    EXPECT_EQ(caller.get(), calendarError(Kind::reconnect));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(store->tokens(account), std::nullopt);
}

TEST_F(CalendarOAuthClientTest, TheTransportRefusesWhatIsNotHTTPAndUntrustedServers) {
    HttpRequest fileRequest;
    fileRequest.url = *Url::parse("file:///etc/hostname");
    EXPECT_EQ(outcomeOf([&] { http->send(fileRequest); }), calendarError(Kind::invalidResponse));

    HttpRequest untrusted;
    untrusted.url = *Url::parse("https://oauth2.googleapis.com/token");
    // Differs from the fixture's transport by having no test authority. It still connects to the
    // local server, whose certificate then fails verification during the TLS handshake.
    CurlCalendarHTTPClient systemAuthorities({std::nullopt, server.connectTo(), {}});
    // outcomeOf has no type of its own for TransportError, hence the direct check.
    EXPECT_THROW(systemAuthorities.send(untrusted), TransportError);
    // The handshake fails before any HTTP is exchanged, so the server records no request.
    EXPECT_TRUE(server.requests().empty());

    std::stop_source stop;
    // Requested before the send. The fixture's transport does trust this server, so the
    // cancellation can only come from the stop token.
    stop.request_stop();
    EXPECT_EQ(outcomeOf([&] { http->send(untrusted, stop.get_token()); }), cancellation);
}

} // namespace
} // namespace mirvak
