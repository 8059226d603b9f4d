#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Base64 with the URL-safe alphabet ("-" for "+", "_" for "/") and no "="
// padding, as OAuth's PKCE verifiers and challenges are written.
std::string base64UrlWithoutPadding(std::string_view bytes);

// 32 bytes of the cryptographically secure generator (OpenSSL's
// RAND_bytes), written as 43 characters of `base64UrlWithoutPadding`: an
// OAuth state or a PKCE code verifier. Nothing when the generator reports
// a failure; callers refuse to go on in their own words.
std::optional<std::string> randomToken();

} // namespace mirvak
