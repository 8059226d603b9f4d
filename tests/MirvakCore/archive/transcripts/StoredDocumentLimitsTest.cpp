#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A file of `bytes` bytes beginning with `start`, the rest a hole: a
// gigabyte-sized fixture that takes no disk space.
void sparseFile(const fs::path& file, const std::string& start, std::uintmax_t bytes) {
    test::writeFile(file, start);
    fs::resize_file(file, bytes);
}

// The errno of the PosixError reading throws; 0 for success, -1 for any
// other failure.
int readFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const PosixError& error) {
        return error.code();
    } catch (...) {
        return -1;
    }
    return 0;
}

// A stored document beyond its kind's limit is refused on its size alone,
// as a mirvak::Error, before it is read (a 4 GiB file would otherwise end
// in std::bad_alloc); one at the limit is read; and a valid document
// followed by NUL bytes is no valid document.
TEST(StoredDocumentLimitsTest, OversizedAndPaddedDocumentsAreRefused) {
    test::TemporaryFolder folder;
    const fs::path meeting = folder.path() / "meeting";
    const std::string valid = "{\"a\": 1}";
    // name, where the kind's document lies, how it is read, its limit
    const struct {
        const char* name;
        fs::path file;
        std::function<void()> read;
        std::int64_t limit;
    } cases[] = {
        {"a stored document", meeting / "action-items.json",
         [&] { Archive::decodeJson(meeting / "action-items.json"); }, documentLimits::document},
        {"a transcript revision", meeting / "transcripts" / "rev-1" / "transcript.json",
         [&] { TranscriptArtifacts::loadRevision("rev-1", meeting); }, documentLimits::transcript},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fs::create_directories(row.file.parent_path());
        sparseFile(row.file, valid, std::uintmax_t{4} << 30);
        EXPECT_EQ(readFailure(row.read), EFBIG);
        sparseFile(row.file, valid, static_cast<std::uintmax_t>(row.limit) + 1);
        EXPECT_EQ(readFailure(row.read), EFBIG);
        // At the limit the file is read (and then fails as the JSON it is).
        sparseFile(row.file, valid + std::string(8, ' '), static_cast<std::uintmax_t>(row.limit));
        EXPECT_EQ(readFailure(row.read), -1);
        fs::remove(row.file);
    }
    test::writeFile(meeting / "padded.json", valid + std::string(4096, '\0'));
    EXPECT_THROW(Archive::decodeJson(meeting / "padded.json"), json::DecodingError);
    test::writeFile(meeting / "padded.json", valid + "\n");
    EXPECT_EQ(Archive::decodeJson(meeting / "padded.json")["a"], 1);
}

} // namespace
} // namespace mirvak
