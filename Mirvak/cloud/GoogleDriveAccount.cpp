/*
 * Keeps one Google sign-in usable: it trades an authorization code for tokens, stores them,
 * refreshes them when they run low and attaches them to outgoing requests. A client has to be
 * imported before a sign-in, because the code exchange and the refresh both read it back from the
 * secret store. Both then go through `requestToken`, while `send` gets its tokens from
 * `accessToken`. The mutex covers access to the store only, so a refresh that waited on the
 * network reads the stored connection again before it saves.
 */
#include "Mirvak/cloud/GoogleDriveAccount.h"

#include "Mirvak/cloud/CloudHTTPTransport.h"
#include "Mirvak/cloud/CloudSecretStoring.h"
#include "Mirvak/cloud/CloudUploadClock.h"
#include "MirvakCore/platform/GoogleEndpoints.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/QueryItem.h"
#include "MirvakCore/platform/RandomToken.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// HTTP header names ignore case, so `AUTHORIZATION` matches too. The cast matters because
// `std::tolower` is undefined for negative values other than EOF.
bool isAuthorization(std::string_view name) {
    constexpr std::string_view wanted = "authorization";
    return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Replaces any Authorization header the request holds.
void setBearer(HttpRequest& request, const std::string& token) {
    // Erasing first keeps the header single when `send` sets a second token on the same request
    // after a 401.
    std::erase_if(request.headers, [](const auto& header) { return isAuthorization(header.first); });
    request.headers.emplace_back("Authorization", "Bearer " + token);
}

// The S256 code challenge of RFC 7636: the verifier's SHA-256, base64url.
std::string challengeOf(const std::string& verifier) {
    // The hash arrives as hex text, but the challenge encodes the raw bytes, so each pair of
    // digits becomes one byte first: "ff" turns into the byte 255, and 64 digits into 32 bytes.
    const std::string hex = sha256Hex(verifier);
    std::string digest;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        digest += static_cast<char>(std::stoi(hex.substr(index, 2), nullptr, 16));
    }
    return base64UrlWithoutPadding(digest);
}

} // namespace

GoogleDriveAccount::GoogleDriveAccount(std::shared_ptr<CloudSecretStoring> secrets,
                                       std::shared_ptr<CloudHTTPTransport> transport,
                                       std::shared_ptr<CloudUploadClock> clock)
    : secrets_(std::move(secrets)), transport_(std::move(transport)), clock_(std::move(clock)) {}

void GoogleDriveAccount::importClient(std::string_view clientFile) {
    // Parsing and checking come before the save, so a refused file leaves the stored client as it
    // was.
    const GoogleDesktopConfiguration configuration = GoogleDesktopConfiguration::fromClientFile(clientFile);
    const std::string stored = configuration.toJSON().dump();
    std::lock_guard lock(keyring_);
    secrets_->save(stored, clientAccount);
}

GoogleDesktopConfiguration GoogleDriveAccount::configuration() {
    std::optional<std::string> stored;
    {
        std::lock_guard lock(keyring_);
        stored = secrets_->read(clientAccount);
    }
    if (!stored) {
        throw CloudUploadError::invalid("Import a Google Desktop OAuth client in Settings before connecting.");
    }
    return GoogleDesktopConfiguration::fromJSON(json::parse(*stored));
}

std::optional<GoogleDriveCredentials> GoogleDriveAccount::credentials() {
    std::lock_guard lock(keyring_);
    return readCredentialsLocked();
}

// The caller holds `keyring_`. A `std::mutex` cannot be locked twice by one thread, so
// `accessToken` uses this for its second read instead of `credentials()`.
std::optional<GoogleDriveCredentials> GoogleDriveAccount::readCredentialsLocked() {
    const std::optional<std::string> stored = secrets_->read(credentialsAccount);
    if (!stored) {
        return std::nullopt;
    }
    return GoogleDriveCredentials::fromJSON(json::parse(*stored));
}

void GoogleDriveAccount::saveCredentialsLocked(const GoogleDriveCredentials& credentials) {
    secrets_->save(credentials.toJSON().dump(), credentialsAccount);
}

std::string GoogleDriveAccount::completeSignIn(const std::string& code, const std::string& verifier,
                                               const std::string& redirectURI, std::stop_token stop) {
    const GoogleDesktopConfiguration client = configuration();
    const TokenResponse answer = requestToken({{"code", code},
                                               {"code_verifier", verifier},
                                               {"grant_type", "authorization_code"},
                                               {"redirect_uri", redirectURI}},
                                              client, stop);
    // An empty token counts as missing, since a later refresh would have nothing to present.
    if (!answer.refresh_token || answer.refresh_token->empty()) {
        throw CloudUploadError::invalid("Google did not grant offline access. Reconnect and approve Drive access.");
    }
    GoogleDriveCredentials credentials;
    // A new ID per sign-in makes jobs that name the earlier connection fail with `reconnect`, even
    // when the same Google account signs in again.
    credentials.connectionID = Uuid::random().text();
    credentials.accessToken = answer.access_token;
    credentials.refreshToken = *answer.refresh_token;
    // The lifetime counts from the moment the answer is in: at clock time 1000, an `expires_in` of
    // 3600 gives an expiry of 4600.
    credentials.expiresAt = Date{clock_->now().secondsSince1970 + answer.expires_in};
    // The stop may have come while the answer was being handled; this is the last point at which
    // nothing has been stored.
    throwIfStopped(stop);
    std::lock_guard lock(keyring_);
    saveCredentialsLocked(credentials);
    return credentials.connectionID;
}

std::string GoogleDriveAccount::accessToken(const std::string& connectionID, bool forceRefresh,
                                            std::stop_token stop) {
    // A copy: `credentials()` releases the lock on return, so another thread may replace the
    // stored item while the refresh below runs.
    std::optional<GoogleDriveCredentials> stored = credentials();
    if (!stored || stored->connectionID != connectionID) {
        throw CloudUploadError::reconnect();
    }
    // With the margin of 60, a token with 61 seconds left is returned and one with exactly 60 is
    // refreshed. An expired token gives a negative difference and is refreshed as well.
    if (!forceRefresh && stored->expiresAt.secondsSince1970 - clock_->now().secondsSince1970 > refreshMargin) {
        return stored->accessToken;
    }
    const GoogleDesktopConfiguration client = configuration();
    const TokenResponse answer =
        requestToken({{"grant_type", "refresh_token"}, {"refresh_token", stored->refreshToken}}, client, stop);

    // The check and the save under one hold of the lock: a sign-in or a
    // refresh of this process cannot slip in between.
    std::lock_guard lock(keyring_);
    const std::optional<GoogleDriveCredentials> current = readCredentialsLocked();
    if (!current || current->connectionID != connectionID) {
        // Disconnected or signed in again while the request ran: the new
        // tokens belong to nobody any more.
        throw CloudUploadError::reconnect();
    }
    // Starting from the earlier copy keeps its refresh token when the answer brings none, which
    // OAuth allows for a refresh.
    GoogleDriveCredentials updated = *stored;
    updated.accessToken = answer.access_token;
    if (answer.refresh_token) {
        updated.refreshToken = *answer.refresh_token;
    }
    updated.expiresAt = Date{clock_->now().secondsSince1970 + answer.expires_in};
    throwIfStopped(stop);
    saveCredentialsLocked(updated);
    return updated.accessToken;
}

CloudHTTPResponse GoogleDriveAccount::send(const HttpRequest& request, const std::string& connectionID,
                                           std::stop_token stop) {
    HttpRequest authorised = request;
    setBearer(authorised, accessToken(connectionID, false, stop));
    CloudHTTPResponse response = transport_->send(authorised, stop);
    if (response.status != 401) {
        return response;
    }
    // The clock cannot show that a token was revoked early, so a 401 forces a refresh even when
    // the stored expiry lies far ahead. The whole request then goes out again, body included.
    setBearer(authorised, accessToken(connectionID, true, stop));
    response = transport_->send(authorised, stop);
    if (response.status == 401) {
        throw CloudUploadError::reconnect();
    }
    return response;
}

GoogleDriveAccount::TokenResponse GoogleDriveAccount::requestToken(std::map<std::string, std::string> form,
                                                                   const GoogleDesktopConfiguration& configuration,
                                                                   const std::stop_token& stop) {
    // Added here so that the code exchange and the refresh both identify the client. The secret
    // goes in only when the client has one.
    form["client_id"] = configuration.client_id;
    if (configuration.client_secret) {
        form["client_secret"] = *configuration.client_secret;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = *Url::parse(google::tokenEndpoint);
    request.timeout = std::chrono::seconds(60);
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = formBody(form);
    const CloudHTTPResponse response = transport_->send(request, stop);
    // These statuses answer a code, refresh token or client that Google does not accept. Sending
    // the same form again would not help, so the user is asked to reconnect.
    if (response.status == 400 || response.status == 401) {
        throw CloudUploadError::reconnect();
    }
    if (response.status != 200) {
        throw uploadError(response.status);
    }
    const nlohmann::json body = json::parse(response.body);
    json::expectObject(body);
    TokenResponse answer;
    answer.access_token = json::required<std::string>(body, "access_token");
    answer.expires_in = json::required<double>(body, "expires_in");
    answer.refresh_token = json::optional<std::string>(body, "refresh_token");
    // Also refuses a lifetime that is not a number at all (NaN).
    if (answer.access_token.empty() || !(answer.expires_in > 0)) {
        throw CloudUploadError::reconnect();
    }
    return answer;
}

Url GoogleDriveAccount::authorizationURL(const std::string& clientID, const std::string& redirectURI,
                                         const std::string& state, const std::string& verifier) {
    // Only the hash passes through the browser. The verifier itself follows in `completeSignIn`,
    // which lets Google tie the code to this sign-in.
    const std::string challenge = challengeOf(verifier);
    // Offline access together with the consent prompt gets Google to issue a refresh token,
    // without which `completeSignIn` refuses the answer.
    const std::map<std::string, std::string> query{
        {"client_id", clientID},
        {"redirect_uri", redirectURI},
        {"response_type", "code"},
        {"scope", std::string(google::driveFileScope)},
        {"state", state},
        {"code_challenge", challenge},
        {"code_challenge_method", "S256"},
        {"access_type", "offline"},
        {"prompt", "consent"},
    };
    return *Url::parse(std::string(google::authorizationEndpoint) + "?" + QueryItem::encodedQuery(query));
}

std::string GoogleDriveAccount::randomToken() {
    std::optional<std::string> token = mirvak::randomToken();
    if (!token) {
        throw CloudUploadError::invalid("Secure sign-in could not start.");
    }
    return std::move(*token);
}

std::string GoogleDriveAccount::formBody(const std::map<std::string, std::string>& form) {
    return QueryItem::encodedQuery(form);
}

CloudUploadError GoogleDriveAccount::uploadError(std::int64_t status) {
    // A 503 may pass by itself and becomes `transient`, while a 403 becomes `invalid`. So does a
    // 200, which callers hand in when the status was fine but the answer was unusable.
    if (status == 429 || status >= 500) {
        return CloudUploadError::transient(status);
    }
    return CloudUploadError::invalid("Google Drive rejected the request (HTTP " + std::to_string(status) +
                                     "). Check access in Settings, then retry.");
}

} // namespace mirvak
