#pragma once

#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/platform/Url.h"

#include <string>

namespace mirvak {

// The secrets of one browser sign-in attempt (OAuth 2.0 authorization code
// with PKCE, RFC 7636): the code verifier, whose S256 challenge goes into
// the authorization URL, and the state the browser must bring back. A pair
// serves one attempt; a new attempt makes a new pair.
//
// One attempt: check `isConfigured`; make a pair; the loopback receiver
// picks the redirect URI; open `authorizationURL` in the browser; hand the
// callback to `authorizationCode` of the same pair with the same redirect
// URI; give the code, that redirect URI and `verifier()` to the token
// client's exchange. Nothing here stores or changes anything.
class CalendarPKCE {
public:
    // A fresh pair: the verifier, then the state, each from 32 bytes of
    // the secure random source as 43 characters of unpadded base64url.
    CalendarPKCE();
    CalendarPKCE(std::string verifier, std::string state);

    const std::string& verifier() const noexcept { return verifier_; }
    const std::string& state() const noexcept { return state_; }
    // base64url (unpadded) of the SHA-256 of the verifier's bytes.
    std::string challenge() const;

    // The provider's authorization endpoint with the query items client_id
    // (as stored, not trimmed), redirect_uri, response_type "code", scope,
    // state, code_challenge, code_challenge_method "S256", and for Google
    // access_type "offline" and prompt "consent select_account", for
    // Microsoft prompt "select_account"; sorted by name, values
    // percent-encoded over RFC 3986's unreserved set. Throws
    // `CalendarServiceError::configuration` for `apple` or a blank client
    // ID.
    Url authorizationURL(const CalendarOAuthConfiguration& configuration, const Url& redirectURI) const;

    // The authorization code the browser brought back, percent-decoded.
    // Throws `CalendarServiceError`:
    // - `invalidResponse` when scheme, host, port or path differ from the
    //   redirect URI's (a part present on one side only differs too);
    //   when there is no query; when "state" is missing, repeated, without
    //   value or not this pair's; when "code" is missing, repeated, without
    //   value or empty;
    // - `cancelled` when an "error" item came with the right state (the
    //   user refused, or the provider failed). The state is tested first,
    //   so an error with a wrong state is `invalidResponse`.
    // Names are compared exactly.
    std::string authorizationCode(const Url& callback, const Url& redirectURI) const;

    bool operator==(const CalendarPKCE&) const = default;

private:
    std::string verifier_;
    std::string state_;
};

} // namespace mirvak
