/*
 * Computes SHA-256 through OpenSSL's EVP interface, either piece by piece with one Sha256 object
 * or in one call with the free functions, which each build an object, feed it and finish it. Data
 * goes in through update; finalBytes closes the digest and sets finished_, and finalHex goes
 * through finalBytes, so either one ends the object. OpenSSL failures surface as Error, failed
 * reads as PosixError.
 */
#include "MirvakCore/platform/Sha256.h"

#include "MirvakCore/platform/Error.h"

#include <cerrno>
#include <vector>

#include <openssl/evp.h>
#include <unistd.h>

namespace mirvak {

namespace {

constexpr std::size_t chunkSize = 1048576;

[[noreturn]] void throwCryptoFailure() {
    throw Error("The SHA-256 digest could not be computed.");
}

} // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const noexcept {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    // Fetched once for the process: the implicit fetch of the named
    // algorithm on every digest cost half of hashing a short text.
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // A failed fetch leaves null in the static, so later constructions in the process throw too.
    if (!context_ || !algorithm || EVP_DigestInit_ex(context_.get(), algorithm, nullptr) != 1) {
        throwCryptoFailure();
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (finished_) {
        throw Error("The SHA-256 digest was already finished.");
    }
    // An empty view may carry a null pointer, so it never reaches OpenSSL; the finished check
    // above still applies to it.
    if (!bytes.empty() && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
        throwCryptoFailure();
    }
}

std::string Sha256::finalBytes() {
    if (finished_) {
        throw Error("The SHA-256 digest was already finished.");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) {
        throwCryptoFailure();
    }
    finished_ = true;
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Sha256::finalHex() {
    const std::string digest = finalBytes();
    static constexpr char lowerHexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const char byte : digest) {
        // Where char is signed, a byte of 0x80 or more would be negative and index outside the
        // table. Byte 0xE3 gives 14 and 3, hence "e3".
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(lowerHexDigits[value >> 4]);
        text.push_back(lowerHexDigits[value & 0x0F]);
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finalHex();
}

std::string sha256Digest(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finalBytes();
}

std::string sha256HexOfDescriptor(int descriptor, const std::string& shownPath) {
    Sha256 digest;
    std::vector<char> buffer(chunkSize);
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0) {
            // A signal interrupted the read before any byte arrived, so repeating it loses
            // nothing.
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shownPath, "Read the file for its digest");
        }
        if (count == 0) {
            break;
        }
        // A read may fill only part of the buffer; the rest holds stale bytes and must stay out of
        // the digest.
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
    return digest.finalHex();
}

} // namespace mirvak
