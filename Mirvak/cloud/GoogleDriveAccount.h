#pragma once

#include "Mirvak/cloud/CloudHTTPResponse.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/GoogleDesktopConfiguration.h"
#include "Mirvak/cloud/GoogleDriveCredentials.h"
#include "MirvakCore/llm/HttpRequest.h"
#include "MirvakCore/platform/Url.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace mirvak {

class CloudHTTPTransport;
class CloudSecretStoring;
class CloudUploadClock;

// Everything the system knows of the user's Google Drive connection: the
// imported desktop client ("google-client"), the tokens of the current
// sign-in ("google-account"), both kept in the secret store as compact JSON
// and read afresh by every operation, and the access token each Drive
// request carries. Disconnecting is the coordinator's deletion of
// "google-account" from the same store; nothing is revoked at Google.
//
// A job or consent names the connection it was made under
// (`connectionID`); a token is only ever handed out for the connection
// stored now, anything else is `reconnect`.
//
// Failures are `CloudUploadError` unless noted; JSON decoding errors of a
// client file or of stored items, the store's and the transport's errors
// and `CancellationError` pass through.
//
// Threads: every operation may be called from any thread (the upload
// drain, a coordinator job). Keyring reads and writes are serialised
// behind one mutex, never held across a network request; two refreshes
// may race, and the later save wins once it has checked that the same
// connection is still stored.
class GoogleDriveAccount {
public:
    static constexpr const char* clientAccount = "google-client";
    static constexpr const char* credentialsAccount = "google-account";
    // A stored access token with this much life left, or less, is renewed
    // before use.
    static constexpr double refreshMargin = 60;

    GoogleDriveAccount(std::shared_ptr<CloudSecretStoring> secrets, std::shared_ptr<CloudHTTPTransport> transport,
                       std::shared_ptr<CloudUploadClock> clock);

    const std::shared_ptr<CloudSecretStoring>& secrets() const noexcept { return secrets_; }

    // Validates a client file (`GoogleDesktopConfiguration::fromClientFile`)
    // and stores the client, replacing any earlier one; the credentials
    // stay. The caller has limited the file's size.
    void importClient(std::string_view clientFile);
    // The stored client; `invalid("Import a Google Desktop OAuth client in
    // Settings before connecting.")` when there is none.
    GoogleDesktopConfiguration configuration();
    // The stored credentials, or nothing.
    std::optional<GoogleDriveCredentials> credentials();

    // Exchanges an authorization code for tokens (`redirectURI` exactly as
    // in the authorization URL), stores them under a new connection and
    // returns its identifier. An answer without a refresh token is
    // `invalid("Google did not grant offline access. Reconnect and approve
    // Drive access.")`; nothing is stored then, nor once `stop` fired.
    std::string completeSignIn(const std::string& code, const std::string& verifier, const std::string& redirectURI,
                               std::stop_token stop = {});

    // A valid access token for `connectionID`: the stored one while it has
    // more than `refreshMargin` seconds left and `forceRefresh` is false,
    // else a refreshed one (a refresh token in the answer replaces the
    // stored one). No credentials, another connection before or after the
    // refresh, a refused or unusable token answer: `reconnect` (new tokens
    // for a connection gone meanwhile are dropped).
    std::string accessToken(const std::string& connectionID, bool forceRefresh, std::stop_token stop = {});

    // Sends `request` with "Authorization: Bearer <token>" and returns the
    // answer, whatever its status, except 401: then once more with a
    // forced refresh, and a second 401 is `reconnect`.
    CloudHTTPResponse send(const HttpRequest& request, const std::string& connectionID, std::stop_token stop = {});

    // The browser address of a sign-in: Google's authorization endpoint
    // with the client, the loopback redirect, "code" as response type, the
    // drive.file scope, the state, the S256 challenge of `verifier`,
    // offline access and the consent prompt.
    static Url authorizationURL(const std::string& clientID, const std::string& redirectURI, const std::string& state,
                                const std::string& verifier);
    // A fresh state or PKCE verifier (43 base64url characters);
    // `invalid("Secure sign-in could not start.")` when the secure
    // generator fails.
    static std::string randomToken();
    // An application/x-www-form-urlencoded body: keys in ascending order,
    // keys and values percent-encoded over the RFC 3986 unreserved set
    // (a space is "%20", never "+").
    static std::string formBody(const std::map<std::string, std::string>& form);
    // The error for an unexpected status of a Google request: `transient`
    // for 429 and 500 and above, otherwise `invalid("Google Drive rejected
    // the request (HTTP <status>). Check access in Settings, then
    // retry.")`.
    static CloudUploadError uploadError(std::int64_t status);

private:
    struct TokenResponse {
        std::string access_token;
        double expires_in = 0;
        std::optional<std::string> refresh_token;
    };

    TokenResponse requestToken(std::map<std::string, std::string> form, const GoogleDesktopConfiguration& configuration,
                               const std::stop_token& stop);
    std::optional<GoogleDriveCredentials> readCredentialsLocked();
    void saveCredentialsLocked(const GoogleDriveCredentials& credentials);

    std::shared_ptr<CloudSecretStoring> secrets_;
    std::shared_ptr<CloudHTTPTransport> transport_;
    std::shared_ptr<CloudUploadClock> clock_;
    std::mutex keyring_;
};

} // namespace mirvak
