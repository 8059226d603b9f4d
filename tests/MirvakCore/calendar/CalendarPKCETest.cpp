// The client registration record, PKCE pairs, the authorization URL
// opened in the browser and the check of the redirect that comes back.
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/calendar/CalendarPKCE.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/QueryItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace mirvak {
namespace {

using Kind = CalendarServiceError::Kind;

// A text that does not parse fails the test but still yields a Url, so the caller can go on. The
// fallback is evaluated on each call, even when the text parsed.
Url url(const std::string& text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(*Url::parse("about:blank"));
}

// The kind of `CalendarServiceError` a call throws; absent when it throws
// nothing (or something else, which fails the test).
std::optional<Kind> errorOf(const std::function<void()>& call) {
    // Handlers are tried in order, so the specific one has to stand before the one for
    // std::exception. Something thrown that is neither passes through to GoogleTest.
    try {
        call();
    } catch (const CalendarServiceError& error) {
        return error.kind();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
    }
    return std::nullopt;
}

// 32 bytes are 256 bits; at 6 bits a character that makes 42 full characters and one partial one,
// so 43 without padding. The alphabet has - and _ in place of + and /.
bool isBase64URLToken(const std::string& text) {
    return text.size() == 43 && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                       "0123456789-_") == std::string::npos;
}

// The two-argument constructor takes the verifier and the state as given, which lets the derived
// challenge be compared with a known pair.
TEST(CalendarPKCE, ChallengeIsTheS256OfTheVerifier) {
    // RFC 7636, appendix B.
    const CalendarPKCE pair("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "state");
    EXPECT_EQ(pair.challenge(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// The default constructor makes its own verifier and state, so this test can check only their form
// and that they differ.
TEST(CalendarPKCE, FreshPairsAreUnpaddedBase64URLAndDiffer) {
    const CalendarPKCE first;
    const CalendarPKCE second;
    for (const std::string& value : {first.verifier(), first.state(), second.verifier(), second.state()}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(isBase64URLToken(value)) << "43 characters, no '=', '+' or '/'";
    }
    EXPECT_NE(first.verifier(), second.verifier());
    EXPECT_NE(first.state(), second.state());
    // The state travels in the authorization URL and the verifier does not. If they were equal,
    // the URL would give the verifier away and PKCE would protect nothing.
    EXPECT_NE(first.verifier(), first.state()) << "each from its own bytes";
    EXPECT_TRUE(isBase64URLToken(first.challenge()));
}

// Both views of a configuration must agree: whenever isConfigured() is false, authorizationURL()
// throws the configuration error, and otherwise it throws nothing.
TEST(CalendarOAuthConfiguration, IsConfiguredByAClientIDOfAProviderBesidesApple) {
    // Columns: provider, client ID, configured.
    struct Case {
        CalendarProvider provider;
        const char* clientID;
        bool configured;
    };
    // An ID made only of spaces, tabs and line breaks counts as empty, while one with text inside
    // its whitespace counts as present. Apple is refused even with a usable ID.
    const Case cases[] = {
        {CalendarProvider::google, "client", true},
        {CalendarProvider::outlook, "client", true},
        {CalendarProvider::apple, "client", false},
        {CalendarProvider::google, "", false},
        {CalendarProvider::outlook, " \n\t \r\n", false},
        {CalendarProvider::google, "  client \n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.provider)) + " '" + c.clientID + "'");
        // Every case has the same secret, so a secret alone does not make a configuration usable.
        const CalendarOAuthConfiguration configuration{c.provider, c.clientID, "secret"};
        EXPECT_EQ(configuration.isConfigured(), c.configured);
        const auto refusal = errorOf(
            [&] { CalendarPKCE("v", "s").authorizationURL(configuration, url("http://127.0.0.1:1/calendar-oauth")); });
        // Wrapping the kind in std::optional gives both branches a common type; std::nullopt and a
        // bare Kind have none.
        EXPECT_EQ(refusal, c.configured ? std::nullopt : std::optional(Kind::configuration));
    }
}

// The scopes are one text separated by spaces, as OAuth expects. Microsoft needs offline_access
// there to issue a refresh token, whereas Google is asked through access_type=offline in the
// authorization URL.
TEST(CalendarOAuthConfiguration, EndpointsAndScopesArePerProvider) {
    const CalendarOAuthConfiguration google{CalendarProvider::google, "id", std::nullopt};
    const CalendarOAuthConfiguration microsoft{CalendarProvider::outlook, "id", std::nullopt};
    EXPECT_EQ(google.authorizationEndpoint().absoluteString(), "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(google.tokenEndpoint().absoluteString(), "https://oauth2.googleapis.com/token");
    EXPECT_EQ(google.scopes(), "https://www.googleapis.com/auth/calendar.events.readonly "
                               "https://www.googleapis.com/auth/calendar.calendarlist.readonly");
    EXPECT_EQ(microsoft.authorizationEndpoint().absoluteString(),
              "https://login.microsoftonline.com/common/oauth2/v2.0/authorize");
    EXPECT_EQ(microsoft.tokenEndpoint().absoluteString(), "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    EXPECT_EQ(microsoft.scopes(), "Calendars.Read offline_access");
}

TEST(CalendarOAuthConfiguration, ReadsAndWritesTheSecretOnlyWhenPresent) {
    // The unknown key "other" is ignored, and a missing secret is read as absent and not as an
    // empty text.
    const auto withoutSecret = CalendarOAuthConfiguration::fromJSON(
        json::parse(R"({"provider": "google", "clientID": "id", "other": 1})"));
    EXPECT_EQ(withoutSecret, (CalendarOAuthConfiguration{CalendarProvider::google, "id", std::nullopt}));
    // An absent secret leaves its key out and does not write null. Keys come out in alphabetical
    // order because nlohmann::json keeps its objects sorted.
    EXPECT_EQ(json::compact(nlohmann::json(withoutSecret)), R"({"clientID":"id","provider":"google"})");

    const CalendarOAuthConfiguration withSecret{CalendarProvider::outlook, "id", "s3cret"};
    EXPECT_EQ(json::compact(nlohmann::json(withSecret)), R"({"clientID":"id","clientSecret":"s3cret","provider":"outlook"})");
    EXPECT_EQ(CalendarOAuthConfiguration::fromJSON(nlohmann::json(withSecret)), withSecret);

    // An unknown provider, a missing client ID and a client ID that is a number are each refused
    // while reading, with a DecodingError and not a CalendarServiceError.
    for (const char* text : {R"({"provider": "exchange", "clientID": "id"})", R"({"provider": "google"})",
                             R"({"provider": "google", "clientID": 7})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(CalendarOAuthConfiguration::fromJSON(json::parse(text)), json::DecodingError);
    }
}

// Comparing the whole address pins the order, the encoding and the absence of extra items in one
// step, so a new parameter has to be added here at its sorted place.
TEST(CalendarPKCE, AuthorizationURLCarriesTheSortedItemsOfItsProvider) {
    const CalendarPKCE pair("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "st-1");
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    {
        SCOPED_TRACE("Google, a client ID with surrounding spaces");
        // The spaces around the client ID are sent as they are, each as %20; trimming matters only
        // to the check for an empty ID. The secret "unsent" must not turn up in the address.
        const Url address = pair.authorizationURL({CalendarProvider::google, " my client ", "unsent"},
                                                  url("http://127.0.0.1:49152/calendar-oauth"));
        EXPECT_EQ(address.absoluteString(),
                  "https://accounts.google.com/o/oauth2/v2/auth?access_type=offline&client_id=%20my%20client%20"
                  "&code_challenge=" +
                      challenge +
                      "&code_challenge_method=S256&prompt=consent%20select_account"
                      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcalendar-oauth&response_type=code"
                      "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.events.readonly%20"
                      "https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.calendarlist.readonly&state=st-1");
        // Reading the query back shows that the encoding is reversible and that no value has
        // spilled into a further item.
        const auto items = QueryItem::parse(address.query().value_or(""));
        ASSERT_TRUE(items.has_value());
        std::vector<std::string> names;
        for (const QueryItem& item : *items) {
            names.push_back(item.name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"access_type", "client_id", "code_challenge",
                                                   "code_challenge_method", "prompt", "redirect_uri",
                                                   "response_type", "scope", "state"}));
        // Index 1 is client_id, as the list of names just checked shows. Its %20 sequences decode
        // to the original spaces.
        EXPECT_EQ(items->at(1).value, " my client ");
    }
    {
        SCOPED_TRACE("Microsoft");
        const Url address = pair.authorizationURL({CalendarProvider::outlook, "id", "unsent"},
                                                  url("http://localhost:49152/calendar-oauth"));
        EXPECT_EQ(address.absoluteString(),
                  "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=id&code_challenge=" +
                      challenge +
                      "&code_challenge_method=S256&prompt=select_account"
                      "&redirect_uri=http%3A%2F%2Flocalhost%3A49152%2Fcalendar-oauth&response_type=code"
                      "&scope=Calendars.Read%20offline_access&state=st-1");
        // One fewer than the nine items for Google, because access_type is not sent to Microsoft.
        EXPECT_EQ(QueryItem::parse(address.query().value_or(""))->size(), 8u);
    }
}

// A callback is accepted only if host, port and path equal those of the redirect and the state is
// present exactly once with the right value. Only then do its other items count.
TEST(CalendarPKCE, AuthorizationCodeComesOnlyFromTheRedirectWithThisState) {
    // Columns: case, callback after "http://", the code or the error.
    struct Case {
        const char* name;
        const char* callback;
        // Holds a text when a code is expected and a Kind when the call must throw, so a case
        // cannot ask for both.
        std::variant<std::string, Kind> outcome;
    };
    // An error item means cancelled only with the right state; with S2 or no state it is an
    // invalid response. It wins over a code and counts even when empty. Repeated states or codes
    // are refused although their values agree, and item names are case-sensitive. For decoding,
    // 4%2F0Ab%20c%2B gives 4/0Ab c+.
    const Case cases[] = {
        {"code and state", "127.0.0.1:49152/calendar-oauth?state=S1&code=abc", std::string("abc")},
        {"percent-encoded code", "127.0.0.1:49152/calendar-oauth?code=4%2F0Ab%20c%2B&state=S1",
         std::string("4/0Ab c+")},
        {"other items are ignored", "127.0.0.1:49152/calendar-oauth?scope=x&code=abc&state=S1",
         std::string("abc")},
        {"other port", "127.0.0.1:49153/calendar-oauth?code=abc&state=S1", Kind::invalidResponse},
        {"no port", "127.0.0.1/calendar-oauth?code=abc&state=S1", Kind::invalidResponse},
        {"other host", "localhost:49152/calendar-oauth?code=abc&state=S1", Kind::invalidResponse},
        {"other path", "127.0.0.1:49152/other?code=abc&state=S1", Kind::invalidResponse},
        {"trailing slash", "127.0.0.1:49152/calendar-oauth/?code=abc&state=S1", Kind::invalidResponse},
        {"error with the state", "127.0.0.1:49152/calendar-oauth?error=access_denied&state=S1", Kind::cancelled},
        {"error and code with the state", "127.0.0.1:49152/calendar-oauth?code=abc&error=&state=S1",
         Kind::cancelled},
        {"error with another state", "127.0.0.1:49152/calendar-oauth?error=access_denied&state=S2",
         Kind::invalidResponse},
        {"error without state", "127.0.0.1:49152/calendar-oauth?error=access_denied", Kind::invalidResponse},
        {"two states", "127.0.0.1:49152/calendar-oauth?code=abc&state=S1&state=S1", Kind::invalidResponse},
        {"state without value", "127.0.0.1:49152/calendar-oauth?code=abc&state", Kind::invalidResponse},
        {"state in other case", "127.0.0.1:49152/calendar-oauth?code=abc&State=S1", Kind::invalidResponse},
        {"two codes", "127.0.0.1:49152/calendar-oauth?code=abc&code=abc&state=S1", Kind::invalidResponse},
        {"empty code", "127.0.0.1:49152/calendar-oauth?code=&state=S1", Kind::invalidResponse},
        {"code without value", "127.0.0.1:49152/calendar-oauth?code&state=S1", Kind::invalidResponse},
        {"no code", "127.0.0.1:49152/calendar-oauth?state=S1", Kind::invalidResponse},
        {"no query", "127.0.0.1:49152/calendar-oauth", Kind::invalidResponse},
        {"broken escape", "127.0.0.1:49152/calendar-oauth?code=ab%2&state=S1", Kind::invalidResponse},
    };
    const CalendarPKCE pair("verifier", "S1");
    const Url redirect = url("http://127.0.0.1:49152/calendar-oauth");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each callback has to parse as a Url, including the one with the broken escape %2, so
        // that its refusal comes from authorizationCode() and not from the parser.
        const Url callback = url(std::string("http://") + c.callback);
        std::optional<std::string> code;
        // The lambda assigns through a reference, so the code stays empty when the call throws and
        // the error alone tells the outcome.
        const auto error = errorOf([&] { code = pair.authorizationCode(callback, redirect); });
        // std::get_if gives a null pointer when the case holds a Kind, which selects the branch
        // that expects an error.
        if (const auto* expected = std::get_if<std::string>(&c.outcome)) {
            EXPECT_EQ(code, *expected);
            EXPECT_EQ(error, std::nullopt);
        } else {
            EXPECT_EQ(error, std::get<Kind>(c.outcome));
        }
    }
}

} // namespace
} // namespace mirvak
