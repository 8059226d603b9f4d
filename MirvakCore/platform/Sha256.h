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

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
    bool finished_ = false;
};

} // namespace mirvak
