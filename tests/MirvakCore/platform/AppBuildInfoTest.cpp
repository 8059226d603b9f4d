// The build information beside the executables: each value read on its
// own, and a fallback for every value that is missing or malformed.
#include "MirvakCore/platform/AppBuildInfo.h"

#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvak {
namespace {

// A bad value costs that value alone: with "build":812 as a number the build reads "Unavailable",
// yet version "1.4.0" survives. Numbers are not turned into text. When the text is not a JSON
// object, all three values fall back, and decode still returns normally.
TEST(AppBuildInfoTest, EachValueFallsBackOnItsOwn) {
    // Columns: name, the file's text, version, build, build date (ISO text).
    struct Row {
        const char* name;
        const char* text;
        const char* version;
        const char* build;
        // Expected in UTC, whatever zone the file uses: 12:00 at +01:00 is 11:00Z. An empty
        // optional means that no date may be reported, as for a date whose zone is missing.
        std::optional<std::string> date;
    };
    const Row rows[] = {
        {"complete", R"({"shortVersion":"1.4.0","build":"812","buildDate":"2026-12-18T11:00:00Z"})", "1.4.0", "812",
         "2026-12-18T11:00:00Z"},
        {"an offset is a zone", R"({"shortVersion":"1.4.0","build":"812","buildDate":"2026-12-18T12:00:00+01:00"})",
         "1.4.0", "812", "2026-12-18T11:00:00Z"},
        {"no build date", R"({"shortVersion":"1.4.0","build":"812"})", "1.4.0", "812", std::nullopt},
        {"a date without a zone", R"({"shortVersion":"1.4.0","build":"812","buildDate":"2026-12-18T11:00:00"})",
         "1.4.0", "812", std::nullopt},
        {"a date in another form", R"({"shortVersion":"1.4.0","build":"812","buildDate":"18 Dec 2026"})", "1.4.0",
         "812", std::nullopt},
        {"a numeric build", R"({"shortVersion":"1.4.0","build":812})", "1.4.0", "Unavailable", std::nullopt},
        {"no version", R"({"build":"812"})", "Unavailable", "812", std::nullopt},
        {"not an object", R"(["1.4.0"])", "Unavailable", "Unavailable", std::nullopt},
        {"not JSON", "version = 1.4.0", "Unavailable", "Unavailable", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AppBuildInfo info = AppBuildInfo::decode(row.text);
        EXPECT_EQ(info.version, row.version);
        EXPECT_EQ(info.build, row.build);
        // A missing date is mapped to an empty optional, so one comparison covers both a wrong
        // date and a date that should not be there.
        EXPECT_EQ(info.date ? std::optional<std::string>(info.date->iso8601()) : std::nullopt, row.date);
    }
}

TEST(AppBuildInfoTest, ReadsTheFileBesideTheExecutables) {
    test::TemporaryFolder folder;
    // Nothing has been written yet, so this shows that a missing file gives the default value and
    // no exception.
    EXPECT_EQ(AppBuildInfo::read(AppBuildInfo::fileURL(folder.path())), AppBuildInfo());
    // This path has to agree with what fileURL builds from the same folder; otherwise the read
    // below would return the defaults.
    test::writeFile(folder.path() / "resources" / "version.json", R"({"shortVersion":"2.0","build":"7"})");
    const AppBuildInfo info = AppBuildInfo::read(AppBuildInfo::fileURL(folder.path()));
    EXPECT_EQ(info.version, "2.0");
    EXPECT_EQ(info.build, "7");
}

} // namespace
} // namespace mirvak
