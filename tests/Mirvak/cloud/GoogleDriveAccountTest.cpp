/*
 * Checks the Google account from client import through sign-in, token refresh and authorised
 * requests, down to the error a user would read. Most tests follow one path: import a client,
 * queue token answers, sign in, then ask for a token or send a request, and compare the outcome
 * with both the stored credentials and the requests the fake server recorded. Failures are turned
 * into text by one helper, so a table row can hold either a result or an error. The last tests
 * need no server and check static functions alone.
 */
#include "Mirvak/cloud/GoogleDriveAccount.h"

#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/cloud/GoogleDriveAccountFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace mirvak {
namespace {

using test::clientFile;
using test::clientID;

// The same service name the fixture gives its store, so direct reads and writes of the keyring
// reach the entries the account uses.
const std::string service = CloudKeyringStore::defaultService;

// The text of what `call` threw, with the kind of a cloud error.
template <class Call>
std::string failureOf(Call&& call) {
    try {
        call();
    } catch (const CloudUploadError& error) {
        // Indexed by the numeric value of the error's kind, so the names must stay in the order of
        // CloudUploadError::Kind and cover each of its values.
        const char* kinds[] = {"invalid", "transient", "reconnect", "network"};
        return std::string(kinds[static_cast<int>(error.kind())]) + ": " + error.description();
    } catch (const json::DecodingError&) {
        return "decoding error";
    } catch (const CancellationError&) {
        return "cancelled";
    }
    // Told apart from real failures by its text, which callers compare against. An exception of
    // another type is not caught here and fails the test by itself.
    return "(nothing thrown)";
}

// Starts with the kind that failureOf() puts in front, so it can be compared with its result
// directly.
const std::string reconnectText =
    "reconnect: Reconnect Google Drive in Settings, then retry. Your local recording is unchanged.";

class GoogleDriveAccountTest : public ::testing::Test, protected test::GoogleAccountFixture {
protected:
    // Needs a signed-in account: the optional is dereferenced unchecked, so tests that expect no
    // credentials ask the account itself.
    GoogleDriveCredentials stored() { return *account->credentials(); }
    // Credentials whose access token has `left` seconds to live.
    std::string connectWithLifeLeft(double left) {
        const std::string connection = connect();
        GoogleDriveCredentials credentials = stored();
        // Only the expiry is rewritten, behind the account's back; the connection ID and both
        // tokens stay those of the sign-in. With `left` at 10 the token ends ten seconds after the
        // manual clock's present time.
        credentials.expiresAt = Date{clock->now().secondsSince1970 + left};
        keyring->save(service, "google-account", "", credentials.toJSON().dump());
        return connection;
    }
    std::map<std::string, std::string> formOf(const test::RecordedRequest& request) {
        std::map<std::string, std::string> form;
        const std::string& body = request.body;
        std::size_t start = 0;
        while (start < body.size()) {
            // The last pair has no '&' after it; find() then gives npos, which min() cuts to the
            // length of the body, and the loop ends after that pair.
            const std::size_t end = std::min(body.find('&', start), body.size());
            const std::string pair = body.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            // Passing false keeps a literal '+' as a plus, so a space has to arrive as %20:
            // "refresh_token=1%2Fx%20y~z" gives "1/x y~z".
            form[pair.substr(0, equals)] = httplib::detail::decode_url(pair.substr(equals + 1), false);
            start = end + 1;
        }
        return form;
    }
};

// Client files: what the file holds, and whether it imports, fails to
// decode, or is refused as no desktop client.
TEST_F(GoogleDriveAccountTest, ClientFilesImportOnlyForAnInstalledAppClient) {
    const std::string desktop = "invalid: Import a Google OAuth client registered as Desktop app.";
    struct Case {
        const char* name;
        std::string file;
        std::string failure; // empty: imports
    };
    // The rows come in near pairs that mark the limits: a tab inside the secret imports but a
    // newline at its end does not, and the suffix alone is enough for an ID while the same suffix
    // in capitals is refused. JSON of the wrong shape is a decoding error; a well-formed file with
    // an unacceptable value gets the desktop message.
    const Case cases[] = {
        {"extra keys beside installed and inside it",
         R"({"installed":{"client_id":"1.apps.googleusercontent.com","auth_uri":"x"},"note":1})", ""},
        {"the suffix alone", clientFile(".apps.googleusercontent.com"), ""},
        {"a tab in the secret", clientFile(clientID, "se\tcret"), ""},
        {"no secret", clientFile(clientID, nullptr), ""},
        {"a web client", R"({"web":{"client_id":"1.apps.googleusercontent.com"}})", "decoding error"},
        {"no JSON", "client_id=1", "decoding error"},
        {"a client ID that is no string", R"({"installed":{"client_id":1}})", "decoding error"},
        {"a trailing newline", clientFile(clientID + "\n"), desktop},
        {"an inner space", clientFile("12 34.apps.googleusercontent.com"), desktop},
        {"a no-break space", clientFile("12\u00a034.apps.googleusercontent.com"), desktop},
        {"another suffix", clientFile("1234.apps.example.com"), desktop},
        {"the suffix in capitals", clientFile("1234.APPS.GOOGLEUSERCONTENT.COM"), desktop},
        {"a secret ending in a newline", clientFile(clientID, "secret\n"), desktop},
        {"a line separator in the secret", clientFile(clientID, "sec\u2028ret"), desktop},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Clears what an earlier row imported; otherwise a refused file would seem to have been
        // stored.
        keyring->remove(service, "google-client");
        const std::string failure = failureOf([&] { account->importClient(row.file); });
        if (row.failure.empty()) {
            EXPECT_EQ(failure, "(nothing thrown)");
            // The client alone is kept, not the whole file.
            const auto installed = nlohmann::json::parse(row.file)["installed"];
            nlohmann::json expected{{"client_id", installed["client_id"]}};
            if (installed.contains("client_secret")) {
                expected["client_secret"] = installed["client_secret"];
            }
            // Compared as parsed JSON, so key order and spacing don't matter, but an extra key
            // such as "project_id" or "auth_uri" would fail the row.
            EXPECT_EQ(nlohmann::json::parse(*keyring->read(service, "google-client")), expected);
        } else {
            EXPECT_EQ(failure, row.failure);
            EXPECT_EQ(keyring->read(service, "google-client"), std::nullopt);
        }
    }
}

// The two questions are answered differently: a missing client is an error with advice, while
// missing credentials are an ordinary empty result.
TEST_F(GoogleDriveAccountTest, WithoutAClientThereIsNothingToConnectWith) {
    EXPECT_EQ(failureOf([&] { account->configuration(); }),
              "invalid: Import a Google Desktop OAuth client in Settings before connecting.");
    EXPECT_EQ(account->credentials(), std::nullopt);
}

TEST_F(GoogleDriveAccountTest, SigningInStoresANewConnectionWithTheExchangedTokens) {
    account->importClient(clientFile());
    answerToken(200, tokens("access-1", 3599, "1//refresh"));
    const std::string connection =
        account->completeSignIn("4/code", "verifier", "http://127.0.0.1:43123/oauth/callback");
    EXPECT_TRUE(std::regex_match(connection, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    const GoogleDriveCredentials credentials = stored();
    EXPECT_EQ(credentials.connectionID, connection);
    EXPECT_EQ(credentials.accessToken, "access-1");
    EXPECT_EQ(credentials.refreshToken, "1//refresh");
    // The lifetime is counted from the manual clock, which stands still during the exchange, so
    // the expiry can be checked without a tolerance.
    EXPECT_DOUBLE_EQ(credentials.expiresAt.secondsSince1970, clock->now().secondsSince1970 + 3599);

    // The code exchange: sorted, percent-encoded over the unreserved set,
    // no Authorization header.
    ASSERT_EQ(tokenRequests().size(), 1u);
    const test::RecordedRequest request = tokenRequests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Authorization"), "");
    EXPECT_EQ(request.body, "client_id=1234-abc.apps.googleusercontent.com&client_secret=GOCSPX-secret&code=4%2Fcode&"
                            "code_verifier=verifier&grant_type=authorization_code&"
                            "redirect_uri=http%3A%2F%2F127.0.0.1%3A43123%2Foauth%2Fcallback");

    // A new sign-in is a new connection.
    answerToken(200, tokens("access-2", 3599, "1//other"));
    // The client is the same one, so the differing ID comes from the sign-in itself. That is what
    // lets the account tell requests of an old connection from those of the present one.
    EXPECT_NE(account->completeSignIn("c", "v", "http://127.0.0.1:1/oauth/callback"), connection);
}

TEST_F(GoogleDriveAccountTest, ASignInWithoutOfflineAccessOrCancelledStoresNothing) {
    account->importClient(clientFile());
    // No refresh token in this answer: the exchange succeeds over HTTP, yet the account refuses
    // it.
    answerToken(200, tokens("access-1", 3599));
    EXPECT_EQ(failureOf([&] { account->completeSignIn("c", "v", "r"); }),
              "invalid: Google did not grant offline access. Reconnect and approve Drive access.");
    EXPECT_EQ(account->credentials(), std::nullopt);

    std::stop_source stop;
    // The stop is requested while the server still holds back the answer, so the cancel falls in
    // the middle of the exchange. The answer itself is complete, which shows that even usable
    // tokens are not stored after a cancel.
    answerToken(200, tokens("access-1", 3599, "refresh"), [&] { stop.request_stop(); });
    EXPECT_EQ(failureOf([&] { account->completeSignIn("c", "v", "r", stop.get_token()); }), "cancelled");
    EXPECT_EQ(account->credentials(), std::nullopt);
}

TEST_F(GoogleDriveAccountTest, ATokenWithSixtySecondsLeftIsRenewedAndOneWithSixtyOneIsNot) {
    // The limit is sixty seconds. With 61 left the stored token is returned and nothing is sent;
    // one second later 60 are left and the same call refreshes.
    const std::string connection = connectWithLifeLeft(61);
    EXPECT_EQ(account->accessToken(connection, false), "access-0");
    EXPECT_EQ(tokenRequests().size(), 1u); // the sign-in's only

    clock->advance(1);
    answerToken(200, tokens("access-1", 3600));
    EXPECT_EQ(account->accessToken(connection, false), "access-1");
    EXPECT_EQ(tokenRequests().size(), 2u);
    // The answer had no refresh token, so the one from the sign-in has to survive the rewrite of
    // the credentials.
    EXPECT_EQ(stored().refreshToken, "refresh-0");
    EXPECT_DOUBLE_EQ(stored().expiresAt.secondsSince1970, clock->now().secondsSince1970 + 3600);
    EXPECT_EQ(stored().connectionID, connection);
}

TEST_F(GoogleDriveAccountTest, TheRefreshFormListsItsFieldsInOrderAndEscapesEveryReservedByte) {
    account->importClient(clientFile(clientID, "a b+c"));
    answerToken(200, tokens("access-0", 3600, "1/x y~z"));
    const std::string connection = account->completeSignIn("c", "v", "r");
    // True forces a refresh although the token has 3600 seconds left. No answer is queued, so the
    // fixture's default one is served; only the request matters here.
    account->accessToken(connection, true);
    ASSERT_EQ(tokenRequests().size(), 2u);
    // A space becomes %20 and not '+', a plus becomes %2B and a slash %2F, while '~' is unreserved
    // and stays as it is.
    EXPECT_EQ(tokenRequests().back().body, "client_id=1234-abc.apps.googleusercontent.com&client_secret=a%20b%2Bc&"
                                           "grant_type=refresh_token&refresh_token=1%2Fx%20y~z");

    // Without a secret there is no such field at all.
    account->importClient(clientFile(clientID, nullptr));
    // The connection made with the first client is still usable, and its refresh now goes out with
    // the client imported last.
    account->accessToken(connection, true);
    EXPECT_EQ(formOf(tokenRequests().back()).count("client_secret"), 0u);
    EXPECT_EQ(formOf(tokenRequests().back()).at("refresh_token"), "1/x y~z");
}

TEST_F(GoogleDriveAccountTest, ASecondClientReplacesTheFirstAndTheConnectionStays) {
    const std::string connection = connect();
    account->importClient(clientFile("99.apps.googleusercontent.com", nullptr));
    EXPECT_EQ(account->configuration().client_id, "99.apps.googleusercontent.com");
    // The first client had a secret. It must not linger beside the new ID, so an import replaces
    // the whole entry instead of merging into it.
    EXPECT_EQ(account->configuration().client_secret, std::nullopt);
    EXPECT_EQ(stored().connectionID, connection);
}

// Each answer of the token endpoint to a refresh: what the account then
// reports, and the refresh token it keeps.
TEST_F(GoogleDriveAccountTest, RefreshAnswersKeepOrReplaceTheRefreshTokenOrFail) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string outcome; // the token returned, or the failure
        std::string refreshToken;
    };
    // An answer that carries no usable token counts as a lost grant even with status 200, as do
    // 400 and 401. The 503 and 403 rows keep their own kinds, so that a passing outage does not
    // ask the user to sign in again. In every failing row the stored refresh token is untouched.
    const Case cases[] = {
        {"no refresh token", 200, tokens("access-1", 3600), "access-1", "refresh-0"},
        {"a new refresh token", 200, tokens("access-1", 3600, "refresh-1"), "access-1", "refresh-1"},
        {"no lifetime left", 200, tokens("access-1", 0), reconnectText, "refresh-0"},
        {"an empty access token", 200, tokens("", 3600), reconnectText, "refresh-0"},
        {"a revoked grant", 400, R"({"error":"invalid_grant"})", reconnectText, "refresh-0"},
        {"an unauthorised client", 401, "{}", reconnectText, "refresh-0"},
        {"unavailable", 503, "{}",
         "transient: Google Drive is temporarily unavailable (HTTP 503). Your local recording is unchanged.",
         "refresh-0"},
        {"forbidden", 403, "{}",
         "invalid: Google Drive rejected the request (HTTP 403). Check access in Settings, then retry.", "refresh-0"},
        {"no JSON", 200, "<html>", "decoding error", "refresh-0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts signed out and then makes a connection of its own, so a refresh token
        // replaced by one row cannot reach the next.
        keyring->remove(service, "google-account");
        const std::string connection = connect();
        answerToken(row.status, row.body);
        std::string outcome;
        // Forced, since connect() leaves a token with an hour to live. The queue holds one answer
        // only: were the 503 tried again, the default answer would turn that row into
        // "access-more".
        const std::string failure = failureOf([&] { outcome = account->accessToken(connection, true); });
        EXPECT_EQ(failure == "(nothing thrown)" ? outcome : failure, row.outcome);
        EXPECT_EQ(stored().refreshToken, row.refreshToken);
    }
}

TEST_F(GoogleDriveAccountTest, ADisconnectWhileARefreshRunsEndsInReconnectAndStaysDisconnected) {
    const std::string connection = connectWithLifeLeft(10);
    // The entry disappears after the refresh was sent and before its answer arrives. Writing the
    // new tokens without looking at the store again would bring the removed connection back.
    answerToken(200, tokens("access-1", 3600, "refresh-1"), [&] { store->remove("google-account"); });
    EXPECT_EQ(failureOf([&] { account->accessToken(connection, false); }), reconnectText);
    EXPECT_EQ(account->credentials(), std::nullopt);

    // Signed in again meanwhile: the old connection's refresh is dropped.
    const std::string first = connectWithLifeLeft(10);
    std::string second;
    // The outer answer has already left the queue when this hook runs, so the one queued inside
    // goes to the nested sign-in. That sign-in runs while the refresh is still waiting, so the
    // account must not hold a lock across its request that completeSignIn() needs too; both would
    // hang.
    answerToken(200, tokens("access-late", 3600), [&] {
        answerToken(200, tokens("access-new", 3600, "refresh-new"));
        second = account->completeSignIn("c", "v", "r");
    });
    EXPECT_EQ(failureOf([&] { account->accessToken(first, false); }), reconnectText);
    // The late token belongs to the first connection and must not overwrite the entry of the
    // second.
    EXPECT_EQ(stored().connectionID, second);
    EXPECT_EQ(stored().accessToken, "access-new");
}

TEST_F(GoogleDriveAccountTest, AuthorisedSendsRefreshOnceOn401AndReturnEveryOtherStatus) {
    HttpRequest request;
    request.url = *Url::parse("https://www.googleapis.com/drive/v3/files/x");
    // A stale header of the caller's own, which the account has to replace: the server sees
    // access-0 and then access-1, never this value.
    request.headers = {{"Authorization", "Bearer stale"}};

    const std::string connection = connect();
    answerDrive(401);
    answerDrive(200, R"({"id":"x"})");
    answerToken(200, tokens("access-1", 3600));
    const CloudHTTPResponse ok = account->send(request, connection);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"id":"x"})");
    ASSERT_EQ(driveRequests().size(), 2u);
    EXPECT_EQ(driveRequests()[0].header("Authorization"), "Bearer access-0");
    EXPECT_EQ(driveRequests()[1].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(tokenRequests().size(), 2u); // sign-in and one forced refresh

    // Two are needed: after a single 401 the repeated request would get the default 200 and
    // succeed. The refresh between them is answered by default, so it is the second 401 that ends
    // in reconnect.
    answerDrive(401);
    answerDrive(401);
    EXPECT_EQ(failureOf([&] { account->send(request, connection); }), reconnectText);

    answerDrive(403, R"({"error":"forbidden"})");
    // The same connection still works after that failure, so a second 401 does not discard the
    // stored credentials. A 403 is handed back for the caller to judge, without a refresh.
    EXPECT_EQ(account->send(request, connection).status, 403);

    // Another connection gets no token and sends nothing.
    const std::size_t sent = driveRequests().size();
    EXPECT_EQ(failureOf([&] { account->send(request, "00000000-0000-0000-0000-000000000000"); }), reconnectText);
    // The connection is checked before anything goes out, so a request meant for another account
    // never reaches Drive with this one's token.
    EXPECT_EQ(driveRequests().size(), sent);
}

TEST(GoogleDriveAccountStaticsTest, TheAuthorizationURLCarriesTheNineParametersAndTheS256Challenge) {
    // The verifier and challenge of RFC 7636's example.
    const Url url = GoogleDriveAccount::authorizationURL(clientID, "http://127.0.0.1:5555/oauth/callback", "st/ate",
                                                         "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "accounts.google.com");
    EXPECT_EQ(url.path(), "/o/oauth2/v2/auth");
    std::map<std::string, std::string> query;
    httplib::Params params;
    // Parsing decodes the values, and the map makes the comparison independent of the order of the
    // parameters.
    httplib::detail::parse_query_text(*url.query(), params);
    for (const auto& [key, value] : params) {
        query[key] = value;
    }
    const std::map<std::string, std::string> expected{
        {"access_type", "offline"},
        {"client_id", clientID},
        {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
        {"code_challenge_method", "S256"},
        {"prompt", "consent"},
        {"redirect_uri", "http://127.0.0.1:5555/oauth/callback"},
        {"response_type", "code"},
        {"scope", "https://www.googleapis.com/auth/drive.file"},
        {"state", "st/ate"},
    };
    EXPECT_EQ(query, expected);
    // Checked in the raw query because the decoded map would look the same if the slash had been
    // left unescaped.
    EXPECT_NE(url.query()->find("state=st%2Fate"), std::string::npos);
}

TEST(GoogleDriveAccountStaticsTest, RandomTokensAre43Base64UrlCharactersAndDiffer) {
    const std::string first = GoogleDriveAccount::randomToken();
    const std::string second = GoogleDriveAccount::randomToken();
    // 43 characters are what 32 bytes take in base64url without padding: 256 bits at 6 bits each,
    // rounded up. It is also the shortest length PKCE allows for a verifier.
    EXPECT_TRUE(std::regex_match(first, std::regex("[A-Za-z0-9_-]{43}"))) << first;
    EXPECT_NE(first, second);
}

// 499 and 500 lie on either side of the limit between rejected and transient; 429 is below it and
// yet transient, because a rate limit passes with time.
TEST(GoogleDriveAccountStaticsTest, StatusesMapToTransientOrRejected) {
    EXPECT_EQ(GoogleDriveAccount::uploadError(429).kind(), CloudUploadError::Kind::transient);
    EXPECT_EQ(GoogleDriveAccount::uploadError(500).kind(), CloudUploadError::Kind::transient);
    EXPECT_EQ(GoogleDriveAccount::uploadError(499).description(),
              "Google Drive rejected the request (HTTP 499). Check access in Settings, then retry.");
}

} // namespace
} // namespace mirvak
