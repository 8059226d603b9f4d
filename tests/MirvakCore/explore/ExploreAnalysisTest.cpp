// The analysis of a fixed set of meeting folders, compared with the digest
// recorded beside the analysis version: the Explore cache keeps the
// analysis of every meeting across updates of the program for as long as
// the version stays the same, so a change of the result must raise it.
#include "MirvakCore/explore/ExploreAnalysis.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/ExploreCorpusCacheFile.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Seven finished meetings: English with a summary, marked moments, action
// items and attendees (a room and a bot among them); Portuguese with a
// summary; Italian; German; one of full-width letters, combining accents,
// typographic quotes, emoji, Russian, Chinese and a CR LF; one of two
// words; and one of questions and their answers.
fs::path fixtureLibrary() {
    return fs::path(MIRVAK_SOURCE_DIR) / "tests" / "MirvakCore" / "explore" / "fixtures" / "analysis-corpus";
}

std::vector<fs::path> fixtureFolders() {
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(fixtureLibrary())) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The bytes the cache file keeps of the fixture meetings read with and
// without language analysis: every field of every made meeting.
std::string analysisOfTheFixture() {
    const test::TemporaryFolder folder;
    std::string bytes;
    for (const bool analyzesLanguage : {true, false}) {
        ExploreCorpusLoader::Cache cache;
        for (const fs::path& meetingFolder : fixtureFolders()) {
            const Meeting meeting = Archive::read(meetingFolder);
            cache[meeting.id()] = {"", std::make_shared<const ExploreMeeting>(
                                           ExploreCorpusLoader::load(meeting, meetingFolder, analyzesLanguage))};
        }
        const fs::path file = folder.path() / (analyzesLanguage ? "with-language" : "without-language");
        ExploreCorpusCacheFile::write(file, {"fixture", "fixture", analyzesLanguage}, cache);
        bytes += test::readFile(file);
    }
    return bytes;
}

TEST(ExploreAnalysis, TheFixtureGivesTheResultRecordedWithTheVersion) {
    ASSERT_EQ(fixtureFolders().size(), 7u);
    const std::string digest = sha256Hex(analysisOfTheFixture());
    EXPECT_EQ(digest, ExploreAnalysis::fixtureDigest)
        << "The analysis of the fixture meetings changed while ExploreAnalysis::version stayed "
        << ExploreAnalysis::version
        << ". Caches made by the previous build would keep the old results: raise the version in "
           "MirvakCore/explore/ExploreAnalysis.h and record this digest beside it. (When only the cache file's "
           "layout changed, its formatVersion is raised instead and the digest recorded again.)";
}

// Another program, of another build, works out the same identity: the
// analysis is what the cache is kept under, not the program's build.
TEST(ExploreAnalysis, AnotherBuildOfTheSameAnalysisHasTheSameIdentity) {
    const std::string& identity = ExploreAnalysis::identity();
    EXPECT_TRUE(identity.starts_with(fmt::format("analysis {} icu ", ExploreAnalysis::version))) << identity;
    ChildProcess::Options options;
    options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "explore-analysis-identity";
    const ChildProcess::Output output = ChildProcess::run(options);
    ASSERT_TRUE(output.status.succeeded()) << output.standardError;
    EXPECT_EQ(output.standardOutput, identity);
}

} // namespace
} // namespace mirvak
