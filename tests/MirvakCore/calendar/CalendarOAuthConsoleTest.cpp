// A sign-in, a refresh and a disconnect as separate console processes
// against the scripted provider stand-in, over HTTPS on 127.0.0.1.
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// MIRVAK_BINARY_DIR is a macro set by the build. The two helper programs started below must
// already be built in its tests folder.
const fs::path helpers = fs::path(MIRVAK_BINARY_DIR) / "tests";

// Returns the output whatever the exit status, so a test that expects a refusal calls this
// directly, while run() reports a failing exit as a test failure.
ChildProcess::Output console(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = helpers / "calendar-console";
    options.arguments = std::move(arguments);
    return ChildProcess::run(options);
}

// The console's answer; fails the test on another exit.
nlohmann::json run(std::vector<std::string> arguments) {
    const auto result = console(std::move(arguments));
    // Only a non-fatal check works here, since a fatal one needs a function that returns void.
    // After a failing exit the caller gets a null value and the child's standard error is in the
    // message.
    EXPECT_TRUE(result.status.succeeded()) << result.standardError;
    return result.status.succeeded() ? json::parse(result.standardOutput) : nlohmann::json();
}

// Reads the provider's log afresh on each call, one JSON document per line in the order of the
// requests. Two calls can therefore be compared to see whether a step sent anything.
std::vector<nlohmann::json> logLines(const fs::path& log) {
    std::vector<nlohmann::json> lines;
    std::istringstream text(test::readFile(log));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

// GoogleTest builds a new fixture for each test, so the token file, the cache, the log and the
// provider process of one test cannot reach the next.
class CalendarOAuthConsoleTest : public testing::Test {
protected:
    // The host appears twice: in the certificate made for the provider and in the connect-to
    // mapping. Both must name the host that the console asks for, or the request misses the
    // provider or its certificate does not match.
    void startProvider(const nlohmann::json& script, const std::string& host = "oauth2.googleapis.com") {
        // The provider gets the script as a path, so the file has to be written before the process
        // starts.
        test::writeFile(folder.path() / "script.json", script.dump());
        const auto identity = test::TestAuthority::shared().serverIdentity({host});
        ChildProcess::Options options;
        options.executable = helpers / "fake-calendar-provider";
        options.arguments = {"--script", (folder.path() / "script.json").string(), "--certificate",
                             identity.certificate.string(), "--key", identity.key.string(), "--log", log.string()};
        provider = std::make_unique<ChildProcess>(options);
        // The first line the provider prints is its port, which the mapping below needs. The fatal
        // check that follows leaves this function only, with connectTo still empty.
        const auto port = provider->readLine();
        ASSERT_TRUE(port.has_value());
        connectTo = host + ":443:127.0.0.1:" + *port;
    }
    // The flags of the token client's verbs.
    std::vector<std::string> oauth(std::vector<std::string> arguments) const {
        // The arguments are taken by value, so the flags are added after the verb and its own
        // options without changing the caller's list.
        for (const std::string& flag :
             {std::string("--tokens"), tokens.string(), std::string("--account"), std::string("acct"),
              std::string("--ca"), test::TestAuthority::shared().certificate().string(), std::string("--connect-to"),
              connectTo}) {
            arguments.push_back(flag);
        }
        return arguments;
    }

    // Must stay the first member, because the initialisers of the paths below call folder.path().
    // Members are destroyed in reverse order, so the provider is also let go before its folder.
    test::TemporaryFolder folder;
    const fs::path config = folder.path() / "config.json";
    const fs::path tokens = folder.path() / "tokens.json";
    const fs::path log = folder.path() / "requests.jsonl";
    // Empty until startProvider() runs, then keeps the provider process for the rest of the test.
    std::unique_ptr<ChildProcess> provider;
    std::string connectTo;
};

// Each step is its own process, so the token file is all that links exchange, token and
// disconnect. The state and the verifier are passed on by the test itself.
TEST_F(CalendarOAuthConsoleTest, SignsInRefreshesAndDisconnectsAGoogleAccount) {
    test::writeFile(config, R"({"provider": "google", "clientID": "desktop-client"})");
    // The same text goes to the url, code and exchange verbs. The test writes the callback address
    // itself, so no browser takes part.
    const std::string redirect = "http://127.0.0.1:49152/calendar-oauth";
    // The two answers to /token are used in turn, first for the exchange and then for the refresh.
    // The second has no refresh token, so r-1 has to survive it, and the token type differs in
    // case, so both spellings must be accepted.
    startProvider({
        {"POST /token",
         {{{"body", {{"access_token", "a-1"}, {"refresh_token", "r-1"}, {"expires_in", 3600}, {"token_type", "Bearer"}}}},
          {{"body", {{"access_token", "a-2"}, {"expires_in", 3600}, {"token_type", "bearer"}}}}}},
        {"POST /revoke", {{{"status", 200}}}},
    });

    const nlohmann::json attempt = run({"oauth", "url", config.string(), "--redirect", redirect});
    const std::string state = attempt["state"];
    EXPECT_TRUE(attempt["url"].get<std::string>().starts_with("https://accounts.google.com/o/oauth2/v2/auth?"));
    EXPECT_NE(attempt["url"].get<std::string>().find("&state=" + state), std::string::npos);
    // The code arrives percent-encoded: 4%2Fcode is read as 4/code, and the exchange encodes it
    // again in its request body.
    const nlohmann::json code = run({"oauth", "code", redirect + "?state=" + state + "&code=4%2Fcode",
                                     "--redirect", redirect, "--state", state});
    EXPECT_EQ(code["code"], "4/code");
    // A callback with another state is refused before any code is printed. The call goes through
    // console() because run() would count exit code 1 as a failure.
    const auto refused = console({"oauth", "code", redirect + "?state=other&code=x", "--redirect", redirect,
                                  "--state", state});
    EXPECT_EQ(refused.status.code, 1);
    EXPECT_EQ(refused.standardError, "The calendar provider returned an invalid response.\n");

    run(oauth({"oauth", "exchange", config.string(), "--code", "4/code", "--redirect", redirect, "--verifier",
               attempt["verifier"]}));
    struct stat info {};
    ASSERT_EQ(::stat(tokens.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
    // owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the token file is readable by its owner only";
    // The token from the exchange has 3600 seconds left, so it is served from the file. The count
    // of three requests further down confirms that only the forced call refreshed.
    EXPECT_EQ(run(oauth({"oauth", "token", config.string()}))["accessToken"], "a-1");
    EXPECT_EQ(run(oauth({"oauth", "token", config.string(), "--force"}))["accessToken"], "a-2");
    EXPECT_EQ(json::parse(test::readFile(tokens))["acct"]["refreshToken"], "r-1");
    run(oauth({"oauth", "disconnect", config.string()}));
    // Disconnecting removes the account's entry, while the file itself stays and is still valid
    // JSON.
    EXPECT_FALSE(json::parse(test::readFile(tokens)).contains("acct"));

    const auto requests = logLines(log);
    // Exchange, refresh and revoke. The check is fatal because the lines below index into the
    // list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["path"], "/token");
    // The form fields stand in order of name with their values percent-encoded. There is no client
    // secret, as the configuration written above has none.
    EXPECT_EQ(requests[0]["body"], "client_id=desktop-client&code=4%2Fcode&code_verifier=" +
                                       attempt["verifier"].get<std::string>() +
                                       "&grant_type=authorization_code"
                                       "&redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcalendar-oauth");
    EXPECT_EQ(requests[1]["body"], "client_id=desktop-client&grant_type=refresh_token&refresh_token=r-1");
    EXPECT_EQ(requests[2]["path"], "/revoke");
    // The refresh token is what gets revoked, not the current access token a-2.
    EXPECT_EQ(requests[2]["body"], "token=r-1");
    EXPECT_EQ(requests[2]["headers"]["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(CalendarOAuthConsoleTest, ListsSynchronisesReadsAndRemovesARemoteCache) {
    // Tokens valid until 2032, so that no token request is needed.
    test::writeFile(tokens, R"({"acct": {"accessToken": "a-1", "refreshToken": "r-1", "expiresAt": 1000000000}})");
    const nlohmann::json item = {{"id", "e1"},
                                 {"summary", "Planning"},
                                 {"start", {{"dateTime", "2025-03-04T09:00:00Z"}}},
                                 {"end", {{"dateTime", "2025-03-04T10:00:00Z"}}}};
    startProvider(
        {
            {"GET /calendar/v3/users/me/calendarList",
             {{{"body", {{"items", {{{"id", "team@example.org"}, {"summary", "Team"}}}}}}}}},
            {"GET /calendar/v3/calendars/team@example.org/events",
             {{{"body", {{"items", {item}}, {"nextSyncToken", "s1"}}}}, {{"status", 500}}}},
        },
        "www.googleapis.com");
    // The test does not create the calendar-cache folder, so storing the first events has to.
    const fs::path cache = folder.path() / "calendar-cache" / "acct.json";
    // Adds the provider and cache flags, then lets oauth() add the token flags, so each verb below
    // lists only what is its own.
    const auto source = [&](std::vector<std::string> arguments) {
        for (const std::string& flag : {std::string("--provider"), std::string("google"), std::string("--cache"),
                                        cache.string()}) {
            arguments.push_back(flag);
        }
        return oauth(std::move(arguments));
    };
    const std::vector<std::string> march{"--from", "2025-03-01T00:00:00Z", "--to", "2025-04-01T00:00:00Z",
                                         "--calendar", "team@example.org"};
    const auto with = [](std::vector<std::string> first, const std::vector<std::string>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };

    const nlohmann::json listed = run(source({"calendars"}));
    EXPECT_EQ(listed["calendars"], nlohmann::json::parse(R"([{"id": "team@example.org", "title": "Team"}])"));
    EXPECT_EQ(listed["state"], "authorized");

    const nlohmann::json synced = run(source(with({"events"}, march)));
    ASSERT_EQ(synced["events"].size(), 1u);
    EXPECT_EQ(synced["events"][0]["title"], "Planning");
    EXPECT_EQ(synced["problem"], nullptr);
    struct stat info {};
    ASSERT_EQ(::stat(cache.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A failing provider: the stored events still serve, with the problem.
    const nlohmann::json failed = run(source(with({"events"}, march)));
    // run() also expects exit code 0, so a provider failure is reported inside the answer and not
    // by the exit status.
    EXPECT_EQ(failed["events"], synced["events"]);
    EXPECT_EQ(failed["problem"], "Calendar request failed (HTTP 500). Cached events remain available.");
    // Counted before the cached read and compared after it, so one extra request would show.
    const std::size_t asked = logLines(log).size();
    EXPECT_EQ(run(source(with({"cached"}, march)))["events"], synced["events"]);
    EXPECT_EQ(logLines(log).size(), asked) << "cached reads ask nothing";

    const auto requests = logLines(log);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer a-1");
    // The second events request carries s1 from the first answer and no time range. The pairs are
    // compared in order, so their sorting by name is checked too.
    EXPECT_EQ(requests[2]["query"], nlohmann::json::parse(R"([["maxResults", "2500"], ["showDeleted", "true"],
        ["singleEvents", "true"], ["syncToken", "s1"]])"));

    EXPECT_EQ(run(source({"remove-cache"}))["removed"], true);
    EXPECT_FALSE(fs::exists(cache));
}

} // namespace
} // namespace mirvak
