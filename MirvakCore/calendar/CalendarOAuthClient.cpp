/*
 * Trades sign-in codes and refresh tokens for access tokens over HTTP, saves them in the token
 * store and revokes them on disconnect. Both grants go through requestTokens, which adds the
 * client credentials, maps failing statuses to errors and validates the reply before anything is
 * saved. accessToken and disconnect coordinate through refresh_, lastRefresh_ and two counters
 * under mutex_, which is released before any store call, network call or wait. disconnect lets a
 * running refresh end before it reads and deletes the tokens, so its steps must keep their order.
 */
#include "MirvakCore/calendar/CalendarOAuthClient.h"

#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/GoogleEndpoints.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/QueryItem.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

constexpr std::string_view formContentType = "application/x-www-form-urlencoded";

bool isSuccess(std::int64_t status) {
    return status >= 200 && status <= 299;
}

std::string lowercasedASCII(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, and a plain char above 127 can be negative.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

// A token endpoint answers 400 or 401 both for a grant that is no longer
// valid and for a client it does not know (RFC 6749 §5.2); only the first
// is cured by signing in again.
bool namesAWrongClient(const std::string& body) {
    try {
        const nlohmann::json reply = json::parse(body);
        if (!reply.is_object()) {
            return false;
        }
        const auto error = json::optional<std::string>(reply, "error");
        // An absent error is an empty optional, which equals neither name, so such a reply leads
        // to reconnect.
        return error == "invalid_client" || error == "unauthorized_client";
    } catch (const json::DecodingError&) {
        return false;
    }
}

// Token requests and the revocation share this builder, so both get the same time-out and content
// type.
HttpRequest formPost(const Url& url, const CalendarOAuthClient::Form& pairs) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = std::chrono::seconds(60);
    request.headers.emplace_back("Content-Type", formContentType);
    request.body = CalendarOAuthClient::form(pairs);
    return request;
}

} // namespace

CalendarOAuthClient::CalendarOAuthClient(CalendarOAuthConfiguration configuration, std::string accountID,
                                         std::shared_ptr<CalendarHTTPClient> http,
                                         std::shared_ptr<CalendarTokenStore> store, Clock clock)
    : configuration_(std::move(configuration)), accountID_(std::move(accountID)), http_(std::move(http)),
      store_(std::move(store)), clock_(std::move(clock)) {}

CalendarOAuthClient::~CalendarOAuthClient() = default;

std::string CalendarOAuthClient::form(const Form& pairs) { return QueryItem::encodedQuery(pairs); }

Url CalendarOAuthClient::googleRevokeEndpoint() {
    auto url = Url::parse(google::revokeEndpoint);
    if (!url) {
        throw std::logic_error("the revoke address does not parse");
    }
    return *url;
}

void CalendarOAuthClient::exchange(const std::string& code, const Url& redirectURI, const std::string& verifier,
                                   std::stop_token stop) {
    const CalendarOAuthTokens tokens = requestTokens(
        {
            {"grant_type", "authorization_code"},
            {"code", code},
            {"code_verifier", verifier},
            {"redirect_uri", redirectURI.absoluteString()},
        },
        std::move(stop));
    store_->saveTokens(tokens, accountID_);
}

// get rethrows the refresh's stored exception to every waiter. Callers release mutex_ first:
// waiting while holding it would block disconnect, which needs the mutex to find and cancel the
// refresh.
std::string CalendarOAuthClient::joined(const std::shared_future<CalendarOAuthTokens>& result) {
    return result.get().accessToken;
}

std::string CalendarOAuthClient::accessToken(bool forceRefresh) {
    std::uint64_t disconnectsSeen = 0;
    std::uint64_t refreshesSeen = 0;
    {
        std::unique_lock lock(mutex_);
        if (refresh_) {
            // The shared future is copied under the lock, because ended may reset refresh_ as soon
            // as the lock is released.
            const auto result = refresh_->result;
            lock.unlock();
            return joined(result);
        }
        // Both counters are noted before the store is read, so the second locked block can tell
        // what happened in between. If 4 is noted here and another call then runs refresh 5 to its
        // end, 5 differs from 4 and that refresh's result is used.
        disconnectsSeen = disconnects_;
        refreshesSeen = refreshSerial_;
    }
    const std::optional<CalendarOAuthTokens> stored = store_->readTokens(accountID_);
    if (!stored) {
        throw CalendarServiceError(CalendarServiceError::Kind::reconnect);
    }

    std::promise<CalendarOAuthTokens> promise;
    Refresh started;
    {
        std::unique_lock lock(mutex_);
        // Another call may have started a refresh while this one read the
        // store; and one that has ended since may have replaced what was
        // read. Either way that refresh answers this call too, rather than
        // a second token request with what may be a spent refresh token.
        if (refresh_) {
            const auto result = refresh_->result;
            lock.unlock();
            return joined(result);
        }
        if (refreshSerial_ != refreshesSeen && lastRefresh_) {
            const auto result = lastRefresh_->result;
            lock.unlock();
            return joined(result);
        }
        // The comparison is strict: with the clock at 1000, a token expiring at 1061 is returned
        // as it is, while one expiring at 1060 is refreshed.
        if (!forceRefresh && stored->expiresAt.secondsSince1970 > clock_().secondsSince1970 + refreshMargin) {
            return stored->accessToken;
        }
        if (!stored->refreshToken || disconnects_ != disconnectsSeen) {
            // Without a refresh token, or with tokens a disconnect is
            // deleting, only signing in again helps.
            throw CalendarServiceError(CalendarServiceError::Kind::reconnect);
        }
        // The new refresh is published under the same lock that found none running, so two callers
        // cannot both start one. Serials begin at 1.
        started.result = promise.get_future().share();
        started.stop = std::make_shared<std::stop_source>();
        started.serial = ++refreshSerial_;
        refresh_ = started;
    }

    std::exception_ptr failure;
    // Whatever refresh throws goes into the promise, so joined callers and a waiting disconnect
    // wake up with that failure. It is rethrown only after ended has cleared refresh_; otherwise
    // later calls would keep joining this finished attempt.
    try {
        promise.set_value(refresh(*stored, started.stop->get_token()));
    } catch (...) {
        failure = std::current_exception();
        promise.set_exception(failure);
    }
    ended(started);
    if (failure) {
        std::rethrow_exception(failure);
    }
    return started.result.get().accessToken;
}

void CalendarOAuthClient::ended(const Refresh& refresh) {
    std::lock_guard lock(mutex_);
    // The caller that started the refresh ends it, unless a disconnect
    // has already.
    if (refresh_ && refresh_->serial == refresh.serial) {
        refresh_.reset();
    }
    // The owner and disconnect may both call this for one refresh, in either order. The second
    // call changes nothing, and an older refresh cannot replace a newer one: serial 5 arriving
    // after 6 is ignored.
    if (!lastRefresh_ || lastRefresh_->serial < refresh.serial) {
        lastRefresh_ = refresh;
    }
}

// Needs a stored refresh token, which accessToken checks before it starts a refresh. The tokens
// are saved before the promise is fulfilled, so a caller that joined gets a token that is already
// in the store.
CalendarOAuthTokens CalendarOAuthClient::refresh(const CalendarOAuthTokens& stored, std::stop_token stop) {
    CalendarOAuthTokens tokens = requestTokens(
        {
            {"grant_type", "refresh_token"},
            {"refresh_token", *stored.refreshToken},
        },
        stop);
    if (!tokens.refreshToken) {
        tokens.refreshToken = stored.refreshToken;
    }
    // The stop may come when the reply has already arrived, so it is tested again here. If it
    // comes just after this test, the save still goes ahead, but disconnect waits for the result
    // before deleting, so the deletion comes last.
    if (stop.stop_requested()) {
        // The account is being disconnected: its tokens must not come back.
        throw CancellationError();
    }
    store_->saveTokens(tokens, accountID_);
    return tokens;
}

void CalendarOAuthClient::disconnect(std::stop_token stop) {
    std::optional<Refresh> running;
    {
        std::lock_guard lock(mutex_);
        // Counting and copying refresh_ under one lock leaves no gap: a refresh already published
        // is cancelled below, and a call that noted the old count finds it changed and starts
        // none.
        ++disconnects_;
        running = refresh_;
    }
    if (running) {
        running->stop->request_stop();
        // wait, unlike get, does not rethrow, so a failed or cancelled refresh does not stop the
        // disconnect.
        running->result.wait();
        // The result is ready before its owner reaches ended, so the finished refresh is cleared
        // here as well.
        ended(*running);
    }

    std::optional<CalendarOAuthTokens> stored;
    try {
        stored = store_->readTokens(accountID_);
    } catch (...) {
        // Unreadable tokens cannot be revoked, but they are still deleted.
        stored.reset();
    }
    // The tokens are deleted before the network call, so a failed revocation cannot leave them in
    // the store. The copy read above is what gets revoked.
    store_->deleteTokens(accountID_);

    if (configuration_.provider != CalendarProvider::google || !stored) {
        return;
    }
    const std::string token = stored->refreshToken.value_or(stored->accessToken);
    const CalendarHTTPResponse response =
        http_->send(formPost(googleRevokeEndpoint(), {{"token", token}}), std::move(stop));
    if (!isSuccess(response.status)) {
        throw CalendarServiceError::http(response.status);
    }
}

CalendarOAuthTokens CalendarOAuthClient::requestTokens(Form form, std::stop_token stop) {
    // isConfigured is false for apple, which lets the code below treat a provider other than
    // Google as Microsoft.
    if (!configuration_.isConfigured()) {
        throw CalendarServiceError(CalendarServiceError::Kind::configuration);
    }
    form["client_id"] = configuration_.clientID;
    if (configuration_.provider == CalendarProvider::google) {
        if (configuration_.clientSecret) {
            form["client_secret"] = *configuration_.clientSecret;
        }
    } else {
        // Microsoft's desktop clients are public: a secret is never sent.
        form["scope"] = std::string(CalendarOAuthConfiguration::microsoftScopes);
    }

    const CalendarHTTPResponse response = http_->send(formPost(configuration_.tokenEndpoint(), form), std::move(stop));
    // 400, 401 and 429 are tested before the general status check, which would otherwise turn them
    // into a plain http error.
    if (response.status == 400 || response.status == 401) {
        throw CalendarServiceError(namesAWrongClient(response.data) ? CalendarServiceError::Kind::configuration
                                                                    : CalendarServiceError::Kind::reconnect);
    }
    if (response.status == 429) {
        throw CalendarServiceError(CalendarServiceError::Kind::rateLimited);
    }
    if (!isSuccess(response.status)) {
        throw CalendarServiceError::http(response.status);
    }

    const nlohmann::json reply = json::parse(response.data);
    json::expectObject(reply);
    const auto accessToken = json::required<std::string>(reply, "access_token");
    const auto refreshToken = json::optional<std::string>(reply, "refresh_token");
    const auto expiresIn = json::required<double>(reply, "expires_in");
    const auto tokenType = json::required<std::string>(reply, "token_type");
    if (accessToken.empty() || !(expiresIn > 0) || lowercasedASCII(tokenType) != "bearer") {
        throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
    }
    // The lifetime becomes an absolute time counted from the reply: with the clock at 1000 and an
    // expires_in of 3600, expiresAt is 4600 and accessToken refreshes from 4540 on.
    return {accessToken, refreshToken, Date{clock_().secondsSince1970 + expiresIn}};
}

} // namespace mirvak
