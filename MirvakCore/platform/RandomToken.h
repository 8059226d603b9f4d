#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Unguessable texts for one-time protocol values (OAuth state, PKCE
// verifiers): 32 bytes from OpenSSL's cryptographically secure generator,
// written as unpadded base64url, so 43 characters of A–Z, a–z, 0–9, "-"
// and "_". Throws `std::runtime_error` when the generator cannot deliver,
// which on a working system does not happen; a predictable value is never
// returned in its place.
std::string randomToken();

// `bytes` in standard base64 (RFC 4648) with "+" written as "-", "/" as
// "_" and the "=" fill left out: the URL-safe form of RFC 4648 §5.
std::string base64URLUnpadded(std::string_view bytes);

} // namespace mirvak
