#pragma once

#include "MirvakCore/calendar/CalendarHTTPClient.h"
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/calendar/CalendarOAuthTokens.h"
#include "MirvakCore/calendar/CalendarTokenStore.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Url.h"

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

// The OAuth client of one connected Google or Microsoft account: turns the
// code of a browser sign-in into tokens, hands out a valid access token
// (refreshing it when it has 60 seconds or less left, at most one refresh
// in flight), and disconnects the account. Tokens live in the store under
// `accountID`; the client keeps nothing else but the refresh in flight.
//
// Token requests are form POSTs to the configuration's token endpoint
// (60 s time-out, `Content-Type` "application/x-www-form-urlencoded", no
// other header) carrying `client_id` as stored, for Google `client_secret`
// when one is configured, and for Microsoft `scope` but never a secret.
// Answers map to `CalendarServiceError`:
// - 400 or 401 whose JSON body names the error "invalid_client" or
//   "unauthorized_client" → `configuration` (the registered client is
//   wrong; reconnecting would fail the same way);
// - any other 400 or 401 → `reconnect`;
// - 429 → `rateLimited`; any other status outside 200…299, redirects
//   included → `http` with the status;
// - a 2xx body that is not a reply (not JSON; "access_token", "expires_in"
//   or "token_type" missing or of a wrong type) → its `json::DecodingError`;
// - an empty access token, "expires_in" of 0 or less, or a token type that
//   is not "bearer" in some letter case → `invalidResponse`.
// Transport failures pass unchanged. No token, code, verifier, secret or
// body is logged or put into an error text.
//
// Threads: every call blocks and may come from any thread. The client's
// state sits behind a mutex; network and store calls run outside it. The
// refresh in flight is one shared result made by the caller that found it
// needed; every later caller, `forceRefresh` ones included, waits for that
// result (its tokens or its failure) instead of sending another request;
// so does a call that read the store while the refresh ran, even when it
// ended meanwhile. Only `disconnect` cancels it. A call that read the
// store before a disconnect began starts no refresh: it fails with
// `reconnect`. The clock is injected.
class CalendarOAuthClient {
public:
    using Clock = std::function<Date()>;
    using Form = std::map<std::string, std::string>;

    // A token with this much time left, or less, is refreshed before use.
    static constexpr double refreshMargin = 60;

    // Stores the values; performs no input or output.
    CalendarOAuthClient(CalendarOAuthConfiguration configuration, std::string accountID,
                        std::shared_ptr<CalendarHTTPClient> http, std::shared_ptr<CalendarTokenStore> store,
                        Clock clock = &Date::now);
    // The client must outlive its calls.
    virtual ~CalendarOAuthClient();
    CalendarOAuthClient(const CalendarOAuthClient&) = delete;
    CalendarOAuthClient& operator=(const CalendarOAuthClient&) = delete;

    // Exchanges an authorization code (grant "authorization_code" with
    // `code`, `code_verifier` and `redirect_uri`) and saves the tokens. A
    // failed request saves nothing; a failed save discards the tokens and
    // throws the store's failure.
    virtual void exchange(const std::string& code, const Url& redirectURI, const std::string& verifier,
                          std::stop_token stop = {});

    // The stored access token while it has more than `refreshMargin`
    // seconds left and `forceRefresh` is false; otherwise the token of a
    // refresh (grant "refresh_token"), joined when one is in flight. A reply
    // without a refresh token keeps the stored one. Throws the store's
    // failure, `reconnect` when nothing is stored or a refresh is needed
    // without a refresh token, or the refresh's failure; a failed refresh
    // leaves the stored tokens as they were, and the next call tries again.
    virtual std::string accessToken(bool forceRefresh = false);

    // Cancels a refresh in flight and waits for it to end (so it cannot
    // save afterwards; its waiting callers receive its failure), reads the
    // stored tokens (a failed read counts as none), deletes them (a failure
    // is thrown and nothing is revoked), then for Google with tokens read
    // posts the refresh token, else the access token, as `token` to the
    // revoke endpoint: its transport failure, or `http` for a status
    // outside 200…299, is thrown after the local tokens are gone. Sends
    // nothing for Microsoft or when nothing was stored.
    virtual void disconnect(std::stop_token stop = {});

    // An application/x-www-form-urlencoded body: pairs sorted by name,
    // "name=value" with both percent-encoded over RFC 3986's unreserved
    // set (a space is %20, "/" is %2F), joined by "&". Empty for no pairs.
    static std::string form(const Form& pairs);

    // Google's revoke endpoint, on the host of its token endpoint.
    static Url googleRevokeEndpoint();

    const CalendarOAuthConfiguration& configuration() const noexcept { return configuration_; }
    const std::string& accountID() const noexcept { return accountID_; }

private:
    // The refresh in flight: its result, the stop source that `disconnect`
    // fires, and a number telling it apart from a later one.
    struct Refresh {
        std::shared_future<CalendarOAuthTokens> result;
        std::shared_ptr<std::stop_source> stop;
        std::uint64_t serial = 0;
    };

    // Completes the form with the client's credentials, posts it and
    // returns the validated tokens.
    virtual CalendarOAuthTokens requestTokens(Form form, std::stop_token stop);

    CalendarOAuthTokens refresh(const CalendarOAuthTokens& stored, std::stop_token stop);
    // Clears the refresh in flight when it is `refresh`, and keeps it as
    // the latest ended one.
    void ended(const Refresh& refresh);
    // Waits for the refresh and gives its access token (or throws its
    // failure).
    static std::string joined(const std::shared_future<CalendarOAuthTokens>& result);

    const CalendarOAuthConfiguration configuration_;
    const std::string accountID_;
    const std::shared_ptr<CalendarHTTPClient> http_;
    const std::shared_ptr<CalendarTokenStore> store_;
    const Clock clock_;

    std::mutex mutex_;
    std::optional<Refresh> refresh_;
    // The latest refresh that has ended, for a call that read the store
    // before that refresh saved and looked for it only after it ended.
    std::optional<Refresh> lastRefresh_;
    // Counts the refreshes started.
    std::uint64_t refreshSerial_ = 0;
    // Counts the disconnects begun: a call that read the store before one
    // began starts no refresh afterwards, so no refresh saves tokens after
    // a disconnect deleted them.
    std::uint64_t disconnects_ = 0;
};

} // namespace mirvak
