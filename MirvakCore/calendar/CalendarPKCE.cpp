/*
 * Builds the address that opens a browser sign-in and later takes the authorization code out of
 * the callback. Both steps need the same object: the callback must carry the state that was sent
 * out, and the token exchange needs the verifier whose hash went out as the challenge.
 * authorizationCode checks the address, the state, a reported error and the code in that order,
 * and reads the code only when the rest has passed.
 */
#include "MirvakCore/calendar/CalendarPKCE.h"

#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/QueryItem.h"
#include "MirvakCore/platform/RandomToken.h"
#include "MirvakCore/platform/Sha256.h"

#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mirvak {

namespace {

// Ports are compared as numbers, so "080" equals "80". No port gives nullopt, which differs from
// every number; text that is not wholly a number, such as "80a", or one too large for long gives
// -1.
std::optional<long> portNumber(const std::optional<std::string>& port) {
    if (!port) {
        return std::nullopt;
    }
    long number = -1;
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), number);
    if (error != std::errc() || end != port->data() + port->size()) {
        return -1;
    }
    return number;
}

// The callback came back to the address the sign-in was sent to: the same
// scheme, host, port and path, part by part.
bool sameEndpoint(const Url& callback, const Url& redirectURI) {
    return callback.scheme() == redirectURI.scheme() && callback.host() == redirectURI.host() &&
           portNumber(callback.port()) == portNumber(redirectURI.port()) && callback.path() == redirectURI.path();
}

// The values of every item named `name`, in order (an absent value too).
std::vector<std::optional<std::string>> valuesNamed(const std::vector<QueryItem>& items, std::string_view name) {
    std::vector<std::optional<std::string>> values;
    for (const QueryItem& item : items) {
        if (item.name == name) {
            values.push_back(item.value);
        }
    }
    return values;
}

// Being noreturn, it lets the code after a call rely on the refused condition, such as
// dereferencing the parsed items.
[[noreturn]] void refuse() {
    throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
}

// A predictable verifier or state is never used in place of a random one.
std::string secureToken() {
    std::optional<std::string> token = randomToken();
    if (!token) {
        throw std::runtime_error("The system's secure random source is unavailable.");
    }
    return std::move(*token);
}

} // namespace

CalendarPKCE::CalendarPKCE() {
    verifier_ = secureToken();
    state_ = secureToken();
}

CalendarPKCE::CalendarPKCE(std::string verifier, std::string state)
    : verifier_(std::move(verifier)), state_(std::move(state)) {}

std::string CalendarPKCE::challenge() const {
    // Computed from verifier_ on each call, so there is no stored challenge to keep in step with
    // it.
    return base64UrlWithoutPadding(sha256Digest(verifier_));
}

Url CalendarPKCE::authorizationURL(const CalendarOAuthConfiguration& configuration, const Url& redirectURI) const {
    // Without this test, apple would be sent to Microsoft's endpoint.
    if (!configuration.isConfigured()) {
        throw CalendarServiceError(CalendarServiceError::Kind::configuration);
    }
    std::map<std::string, std::string> parameters{
        {"client_id", configuration.clientID},
        {"redirect_uri", redirectURI.absoluteString()},
        {"response_type", "code"},
        {"scope", configuration.scopes()},
        {"state", state_},
        {"code_challenge", challenge()},
        {"code_challenge_method", "S256"},
    };
    if (configuration.provider == CalendarProvider::google) {
        // Offline access makes Google issue a refresh token, and the consent prompt makes it do so
        // again for an account that agreed before. Without one, accessToken can only ask to
        // reconnect once the access token runs out.
        parameters["access_type"] = "offline";
        parameters["prompt"] = "consent select_account";
    } else {
        parameters["prompt"] = "select_account";
    }
    // The "?" is added as it stands, so the endpoint must not carry a query of its own.
    auto url = Url::parse(configuration.authorizationEndpoint().absoluteString() + "?" +
                          QueryItem::encodedQuery(parameters));
    if (!url) {
        throw std::logic_error("an authorization address does not parse");
    }
    return *url;
}

std::string CalendarPKCE::authorizationCode(const Url& callback, const Url& redirectURI) const {
    if (!sameEndpoint(callback, redirectURI) || !callback.query()) {
        refuse();
    }
    const auto items = QueryItem::parse(*callback.query());
    if (!items) {
        refuse();
    }
    const auto states = valuesNamed(*items, "state");
    // A state without a value is an empty optional and so differs from state_. Two state items are
    // refused even when one of them matches.
    if (states.size() != 1 || states.front() != state_) {
        refuse();
    }
    // The mere presence of an error item decides, whatever its value and even when a code came
    // with it.
    if (!valuesNamed(*items, "error").empty()) {
        throw CalendarServiceError(CalendarServiceError::Kind::cancelled);
    }
    const auto codes = valuesNamed(*items, "code");
    // The order of the tests matters: the count guards front(), and the value test guards the
    // dereference.
    if (codes.size() != 1 || !codes.front() || codes.front()->empty()) {
        refuse();
    }
    return *codes.front();
}

} // namespace mirvak
