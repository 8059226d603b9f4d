#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/processing/WhisperOutput.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::writeFile;

// A JSON value of `depth` nested arrays around a number.
std::string nestedArrays(std::size_t depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// Every reader of JSON text refuses a document nested deeper than the
// limit as a decoding error. Such a document used to crash the process the
// moment the value was copied or written, and a stored one kept crashing it
// on every later attempt. Columns: the reader, and an action that plants a
// document of the given depth where the reader looks and then reads it
// (returning nothing; a refusal is thrown).
struct Reader {
    const char* name;
    std::function<void(const fs::path& folder, std::size_t depth)> read;
};

const Reader readers[] = {
    {"json::parse", [](const fs::path&, std::size_t depth) { (void)json::parse(nestedArrays(depth)); }},
    {"Archive::decodeJson",
     [](const fs::path& folder, std::size_t depth) {
         writeFile(folder / "document.json", nestedArrays(depth));
         (void)Archive::decodeJson(folder / "document.json");
     }},
    {"UserDefaults::setData",
     [](const fs::path& folder, std::size_t depth) {
         UserDefaults(folder / "defaults.json").setData("deep", nestedArrays(depth));
     }},
    {"WhisperOutput::parse",
     [](const fs::path&, std::size_t depth) {
         const std::string output = R"({"result":{"language":"en"},"transcription":[{"offsets":{"from":0,"to":500},)"
                                    R"("text":"hello","tokens":)" +
                                    nestedArrays(depth) + "}]}";
         (void)WhisperOutput::parse(output, "segment", 0, 30);
     }},
};

class NestingLimit : public testing::TestWithParam<Reader> {
protected:
    test::TemporaryFolder folder;
};

TEST_P(NestingLimit, ReadsDocumentsUpToTheLimitAndRefusesDeeperOnes) {
    // The document's own wrapping adds levels for some readers, so the
    // accepted case stays well inside the limit.
    EXPECT_NO_THROW(GetParam().read(folder.path(), json::maximumNestingDepth - 8));
    for (std::size_t depth : {json::maximumNestingDepth + 1, std::size_t{200'000}}) {
        SCOPED_TRACE(depth);
        EXPECT_THROW(GetParam().read(folder.path(), depth), json::DecodingError);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, NestingLimit, testing::ValuesIn(readers), [](const auto& info) {
    std::string name = info.param.name;
    std::erase(name, ':');
    return name;
});

TEST(NestingLimitBoundary, ExactlyTheLimitIsAcceptedAndOneMoreIsNot) {
    EXPECT_NO_THROW((void)json::parse(nestedArrays(json::maximumNestingDepth)));
    EXPECT_THROW((void)json::parse(nestedArrays(json::maximumNestingDepth + 1)), json::DecodingError);
    // Brackets inside strings are text, not nesting.
    const std::string inString = "[\"" + std::string(100'000, '[') + "\\\"{\"]";
    EXPECT_EQ(json::parse(inString)[0].get<std::string>().size(), 100'002u);
    // The writer holds the same limit for values built in memory.
    nlohmann::json deep = 1;
    for (std::size_t level = 0; level < json::maximumNestingDepth; ++level) {
        deep = nlohmann::json::array({std::move(deep)});
    }
    EXPECT_EQ(json::compact(deep), nestedArrays(json::maximumNestingDepth));
    deep = nlohmann::json::array({std::move(deep)});
    EXPECT_THROW((void)json::compact(deep), json::EncodingError);
    EXPECT_THROW((void)json::pretty(deep), json::EncodingError);
}

// A stored settings file nested too deeply is unreadable: it reads as
// empty, and the next write keeps it aside untouched instead of crashing.
TEST(NestingLimitStored, DeepSettingsFileIsUnreadableAndKeptAside) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    const std::string stored = "{\"deep\" : " + nestedArrays(60'000) + "}";
    writeFile(file, stored);
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.data("deep"), std::nullopt);
    defaults.setBoolean("fresh", true);
    EXPECT_EQ(UserDefaults(file).boolean("fresh"), true);
    EXPECT_EQ(readFile(folder.path() / "defaults.json.unreadable"), stored);
}

// A manifest with a deeply nested key this version does not know is refused
// by a rename as a decoding error, and left as it was.
TEST(NestingLimitStored, RenameRefusesADeepManifestAndLeavesItAlone) {
    test::TemporaryFolder folder;
    Archive archive(folder.path() / "Library");
    Meeting meeting("Weekly sync", 0, {});
    meeting.state = SessionState::finalized;
    const fs::path meetingFolder = archive.create(meeting);
    nlohmann::json manifest = json::parse(readFile(meetingFolder / "manifest.json"));
    std::string text = json::compact(manifest);
    text.insert(1, "\"futureKey\":" + nestedArrays(100'000) + ",");
    writeFile(meetingFolder / "manifest.json", text);

    EXPECT_THROW(archive.renameMeeting(meetingFolder, meeting.id(), "Weekly sync", "Renamed"), json::DecodingError);
    EXPECT_EQ(readFile(meetingFolder / "manifest.json"), text);
}

} // namespace
} // namespace mirvak
