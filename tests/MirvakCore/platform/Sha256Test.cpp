#include "MirvakCore/platform/Sha256.h"

#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::sha256sum;
using test::writeFile;

TEST(Sha256, KnownDigestsOfBytes) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(std::string_view("\0", 1)),
              "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

// Sizes around the 1 MiB chunk boundary catch a lost or repeated chunk.
TEST(Sha256, FileDigestMatchesSha256sum) {
    test::TemporaryFolder folder;
    const std::vector<std::size_t> sizes = {0, 1, 1048575, 1048576, 1048577, 3 * 1048576 + 17};
    for (std::size_t size : sizes) {
        std::string bytes(size, '\0');
        for (std::size_t index = 0; index < size; ++index) {
            bytes[index] = static_cast<char>((index * 7919 + index / 1000) & 0xFF);
        }
        const auto file = folder.path() / ("data-" + std::to_string(size) + ".bin");
        writeFile(file, bytes);
        const std::string expected = sha256sum(file);
        ASSERT_EQ(expected.size(), 64u);
        EXPECT_EQ(sha256HexOfFile(file), expected) << size;
        EXPECT_EQ(sha256Hex(bytes), expected) << size;
    }
}

TEST(Sha256, IncrementalEqualsWhole) {
    Sha256 digest;
    digest.update("hello ");
    digest.update("");
    digest.update("world");
    EXPECT_EQ(digest.finalHex(), sha256Hex("hello world"));
    EXPECT_THROW(digest.update("more"), Error);
}

TEST(Sha256, FileErrors) {
    test::TemporaryFolder folder;
    const auto missing = folder.path() / "missing.bin";
    try {
        (void)sha256HexOfFile(missing);
        FAIL() << "a missing file was digested";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.path(), missing.string());
    }

    const auto real = folder.path() / "real.bin";
    writeFile(real, "content");
    const auto link = folder.path() / "link.bin";
    std::filesystem::create_symlink(real, link);
    try {
        (void)sha256HexOfFile(link);
        FAIL() << "a symbolic link was followed";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ELOOP);
    }

    try {
        (void)sha256HexOfFile(folder.path());
        FAIL() << "a folder was digested";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), EISDIR);
    }
}

} // namespace
} // namespace mirvak
