/*
 * Checks SHA-256 digests by three routes: bytes in memory, an open file descriptor, and piecewise
 * updates. Fixed digests anchor the in-memory route; files of chosen sizes are then compared with
 * the digest from a test helper, and the other routes must agree. Failures are covered too:
 * updating a finished digest throws, and a failed read reports its error code and the file's path.
 */
#include "MirvakCore/platform/Sha256.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>

namespace mirvak {
namespace {

using test::sha256sum;
using test::writeFile;

TEST(Sha256, KnownDigestsOfBytes) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The explicit length keeps the NUL byte; built from the pointer alone, the view would be
    // empty and give the first digest above.
    EXPECT_EQ(sha256Hex(std::string_view("\0", 1)),
              "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

// Sizes around the 1 MiB chunk boundary catch a lost or repeated chunk.
TEST(Sha256, FileDigestMatchesSha256sum) {
    test::TemporaryFolder folder;
    // The last size is three full chunks and a short fourth of 17 bytes.
    const std::vector<std::size_t> sizes = {0, 1, 1048575, 1048576, 1048577, 3 * 1048576 + 17};
    for (std::size_t size : sizes) {
        std::string bytes(size, '\0');
        for (std::size_t index = 0; index < size; ++index) {
            // The product alone repeats after 256 bytes, which would make every 1 MiB chunk
            // identical and hide a swapped one. Adding index / 1000 shifts the pattern: one chunk
            // further on, it has grown by 1048 or 1049, which changes the low byte by 24 or 25.
            bytes[index] = static_cast<char>((index * 7919 + index / 1000) & 0xFF);
        }
        const auto file = folder.path() / ("data-" + std::to_string(size) + ".bin");
        writeFile(file, bytes);
        const std::string expected = sha256sum(file);
        ASSERT_EQ(expected.size(), 64u);
        const FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(opened);
        EXPECT_EQ(sha256HexOfDescriptor(opened.get(), file.string()), expected) << size;
        EXPECT_EQ(sha256Hex(bytes), expected) << size;
    }
}

TEST(Sha256, IncrementalEqualsWhole) {
    Sha256 digest;
    digest.update("hello ");
    // An empty piece must leave the digest as it was.
    digest.update("");
    digest.update("world");
    EXPECT_EQ(digest.finalHex(), sha256Hex("hello world"));
    // Taking the result closes the digest for further input.
    EXPECT_THROW(digest.update("more"), Error);
}

TEST(Sha256, ReadErrorNamesTheFile) {
    test::TemporaryFolder folder;
    const auto file = folder.path() / "write-only.bin";
    // A descriptor opened for writing only makes read fail with EBADF, whatever the file's
    // permissions are.
    const FileDescriptor writeOnly(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(writeOnly);
    // Caught by hand, since the test looks at the error's code and path and not just its type.
    try {
        (void)sha256HexOfDescriptor(writeOnly.get(), file.string());
        FAIL() << "a descriptor that cannot be read was digested";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), EBADF);
        EXPECT_EQ(error.path(), file.string());
    }
}

} // namespace
} // namespace mirvak
