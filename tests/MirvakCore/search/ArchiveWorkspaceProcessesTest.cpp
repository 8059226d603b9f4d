/*
 * Runs sixteen client processes against one workspace file at once, to check that concurrent
 * writers neither lose each other's edits nor overwrite a conflicting one. startWith seeds the
 * file and saves the resulting document, runTogether hands that document to each client as the one
 * it last saw, and the tests judge exit statuses, printed lines and the file left behind. As the
 * clients share one expected document, those that write after the first work from a stale one.
 */
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string client = std::string(MIRVAK_BINARY_DIR) + "/tests/workspace-client";
const std::string changedText = "Archive organization changed or was removed since it was loaded. Reload it before saving.";
constexpr int processCount = 16;

struct Finished {
    ExitStatus status;
    std::string output;
};

// Starts one client per change, waits until every one has read its inputs,
// then releases them all at once and collects what each printed.
std::vector<Finished> runTogether(const fs::path& root, const std::vector<nlohmann::json>& changes,
                                  const fs::path& expectedFile) {
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const nlohmann::json& change : changes) {
        ChildProcess::Options options;
        options.executable = client;
        options.arguments = {root.string(), json::compact(change), expectedFile.string()};
        // The pipe is the starting gate: a client is held for as long as its standard input stays
        // open.
        options.standardInput = ChildProcess::Stream::pipe;
        clients.push_back(std::make_unique<ChildProcess>(options));
    }
    // Waiting for all clients before releasing any is the barrier. With both steps in one loop,
    // the first client could finish before the last was ready, and nothing would overlap.
    for (auto& process : clients) {
        EXPECT_EQ(process->readLine(), "ready");
    }
    for (auto& process : clients) {
        process->closeStandardInput();
    }
    std::vector<Finished> finished;
    // Results follow the order of the changes, not of finishing. The line is read before the wait
    // because a child blocked on a full pipe would not exit.
    for (auto& process : clients) {
        Finished result;
        result.output = process->readLine().value_or("");
        result.status = process->wait();
        finished.push_back(std::move(result));
    }
    return finished;
}

class ArchiveWorkspaceProcessesTest : public ::testing::Test {
protected:
    // Comes first because root and expectedFile are initialised from it, in order of declaration.
    test::TemporaryFolder temporary;
    fs::path root = temporary.path() / "Library";
    fs::path expectedFile = temporary.path() / "expected.json";

    // Every client starts from the same document, which the others make
    // stale as soon as one of them has written.
    ArchiveWorkspace startWith(const ArchiveWorkspaceChange& change) {
        ArchiveWorkspaceRepository repository(root);
        const ArchiveWorkspace seen = repository.apply(change, std::nullopt).get();
        test::writeFile(expectedFile, json::compact(seen.toJSON()));
        return seen;
    }
};

TEST_F(ArchiveWorkspaceProcessesTest, EditsOfDifferentMeetingsFromManyProcessesAllLand) {
    startWith(ArchiveWorkspaceChange::favorite("seed", true));
    std::vector<nlohmann::json> changes;
    for (int i = 0; i < processCount; ++i) {
        const std::string id = "meeting-" + std::to_string(i);
        changes.push_back({{"tags", {{"meetingID", id}, {"tags", {"tag " + std::to_string(i)}}}}});
    }
    for (const Finished& finished : runTogether(root, changes, expectedFile)) {
        EXPECT_TRUE(finished.status.succeeded()) << finished.output;
    }
    const ArchiveWorkspace now = ArchiveWorkspaceRepository(root).load().get();
    // The seed and all sixteen tags must be there: two clients that read the same bytes and both
    // wrote would drop one edit.
    EXPECT_TRUE(now.metadata("seed").isFavorite);
    for (int i = 0; i < processCount; ++i) {
        EXPECT_EQ(now.metadata("meeting-" + std::to_string(i)).tags,
                  std::vector<std::string>{"tag " + std::to_string(i)})
            << i;
    }
}

TEST_F(ArchiveWorkspaceProcessesTest, ConflictingEditsOfOneMeetingLetExactlyOneThrough) {
    startWith(ArchiveWorkspaceChange::tags("shared", {"start"}));
    std::vector<nlohmann::json> changes;
    for (int i = 0; i < processCount; ++i) {
        // The lists differ, since a client asking for what is already stored would be accepted too
        // and the count would pass one.
        changes.push_back({{"tags", {{"meetingID", "shared"}, {"tags", {"list " + std::to_string(i)}}}}});
    }
    int succeeded = 0;
    std::vector<std::string> winners;
    for (const Finished& finished : runTogether(root, changes, expectedFile)) {
        if (finished.status.succeeded()) {
            ++succeeded;
            winners.push_back(finished.output);
        } else {
            EXPECT_EQ(finished.status.code, 1);
            EXPECT_EQ(finished.output, changedText);
        }
    }
    // Fatal, because front() below needs a winner.
    ASSERT_EQ(succeeded, 1);
    const fs::path file = ArchiveWorkspaceRepository::storageURL(root);
    // The winner prints the encoded document, so equal bytes show that no loser wrote after it.
    EXPECT_EQ(test::readFile(file), winners.front());
    const ArchiveWorkspace now = ArchiveWorkspaceRepository(root).load().get();
    EXPECT_EQ(now.metadata("shared").tags.size(), 1u);
}

} // namespace
} // namespace mirvak
