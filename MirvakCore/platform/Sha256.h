#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace mirvak {

// SHA-256 digests rendered the way every stored digest is: 64 lower-case
// hexadecimal digits, two per byte in digest order.
std::string sha256Hex(std::string_view bytes);
// The 32 bytes of the digest themselves, for protocols that encode them
// their own way (a PKCE challenge is their base64url form).
std::string sha256Digest(std::string_view bytes);

// Digest of everything left in an open descriptor, read in 1 MiB chunks
// so that media files of any size take constant memory. Read failures
// throw `mirvak::PosixError` naming `shownPath`. The caller opens the file
// (for files in a library: `openRegularFile`) and closes it.
std::string sha256HexOfDescriptor(int descriptor, const std::string& shownPath);

// An incremental digest, for data that arrives in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // Ends the digest; the object accepts no further data afterwards.
    std::string finalHex();
    // Ends the digest like `finalHex`, giving the raw bytes.
    std::string finalBytes();

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
    bool finished_ = false;
};

} // namespace mirvak
