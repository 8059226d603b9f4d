#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/SemanticIndexStore.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

const std::string console = std::string(MIRVAK_BINARY_DIR) + "/tests/semantic-console";

ChildProcess::Output run(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = console;
    options.arguments = std::move(arguments);
    return ChildProcess::run(options);
}

std::set<std::string> meetingsIn(const std::string& resultsLine) {
    std::set<std::string> meetings;
    for (const auto& result : nlohmann::json::parse(resultsLine)) {
        meetings.insert(result.at("meetingID").get<std::string>());
    }
    return meetings;
}

class SemanticSearchProcessesTest : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    fs::path library = temporary.path() / "Library";

    nlohmann::json addTranscript(const std::string& text) {
        const auto output = run({"add-transcript", library.string(), text});
        EXPECT_TRUE(output.status.succeeded()) << output.standardError;
        return nlohmann::json::parse(output.standardOutput);
    }
};

// The MCP server keeps one read-only engine for its whole life; meetings the
// application indexes afterwards must show up in its next search.
TEST_F(SemanticSearchProcessesTest, ReaderStartedFirstFindsMeetingsIndexedLater) {
    const auto first = addTranscript("We reviewed the marketing budget for the launch.");
    ASSERT_TRUE(run({"update", library.string()}).status.succeeded());

    ChildProcess::Options options;
    options.executable = console;
    options.arguments = {"serve", library.string(), "--read-only"};
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess reader(options);
    ASSERT_EQ(reader.readLine(), "ready");
    reader.writeToStandardInput("budget\n");
    EXPECT_EQ(meetingsIn(reader.readLine().value_or("[]")), std::set<std::string>{first.at("meetingID")});

    const auto second = addTranscript("The budget for hiring was approved by finance.");
    const auto update = run({"update", library.string()});
    ASSERT_TRUE(update.status.succeeded()) << update.standardError;

    reader.writeToStandardInput("budget\n");
    EXPECT_EQ(meetingsIn(reader.readLine().value_or("[]")),
              (std::set<std::string>{first.at("meetingID"), second.at("meetingID")}));
    reader.closeStandardInput();
    EXPECT_TRUE(reader.wait().succeeded());

    // A one-off search in a process of its own reads the same folder.
    const auto search = run({"search", library.string(), "budgets", "--meeting", second.at("meetingID")});
    ASSERT_TRUE(search.status.succeeded()) << search.standardError;
    EXPECT_EQ(meetingsIn(search.standardOutput), std::set<std::string>{second.at("meetingID")});
}

// A writer killed at any moment leaves only complete index files: each is
// replaced by a rename, never written in place.
TEST_F(SemanticSearchProcessesTest, WriterKilledMidUpdateLeavesOnlyUsableFiles) {
    const Archive archive(library);
    for (int m = 0; m < 60; ++m) {
        const Meeting meeting("Meeting", 0, {});
        const fs::path folder = archive.create(meeting);
        std::vector<TranscriptUtterance> utterances;
        for (int u = 0; u < 12; ++u) {
            TranscriptUtterance utterance;
            utterance.id = "u" + std::to_string(u);
            utterance.start = u * 30.0;
            utterance.end = utterance.start + 10;
            utterance.text = "Item " + std::to_string(u) + " of meeting " + std::to_string(m) +
                             ": the budget, the hiring plan and the launch date were discussed at length again.";
            utterances.push_back(std::move(utterance));
        }
        TranscriptArtifacts::save(
            TranscriptDocument(Uuid::random().text(), meeting.id(), "microphone", "test", "en", std::move(utterances)),
            folder);
    }

    ChildProcess::Options options;
    options.executable = console;
    options.arguments = {"update", library.string()};
    ChildProcess writer(options);
    for (;;) {
        const auto line = writer.readLine();
        ASSERT_TRUE(line) << "the update ended before the kill";
        if (line->starts_with("progress 20 ")) {
            break;
        }
    }
    writer.kill();
    EXPECT_EQ(writer.wait().signal, SIGKILL) << "killed while indexing";

    const SemanticIndexStore store(SemanticIndexStore::defaultDirectory(library));
    const auto loaded = store.loadAll(false);
    EXPECT_EQ(loaded.discarded, 0);
    EXPECT_GE(loaded.meetings.size(), 20u);
    std::size_t indexFiles = 0;
    for (const auto& entry : fs::directory_iterator(store.directory())) {
        indexFiles += SemanticIndexStore::isIndexFileName(entry.path().filename().string()) ? 1 : 0;
    }
    EXPECT_EQ(indexFiles, loaded.meetings.size());
}

} // namespace
} // namespace mirvak
