// The queue as it is used: several processes on one catalog file.
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

constexpr double T = 1'700'000'000;

const std::string kClient = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";

std::unique_ptr<ChildProcess> startClient(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = kClient;
    options.arguments = arguments;
    options.standardInput = ChildProcess::Stream::pipe;
    return std::make_unique<ChildProcess>(options);
}

std::string run(const std::vector<std::string>& arguments) {
    auto client = startClient(arguments);
    std::string line = client->readLine().value_or("");
    EXPECT_TRUE(client->wait().succeeded()) << line;
    return line;
}

using CatalogJobQueueProcesses = CatalogFixture;

// Sixteen processes, all with the catalog open and waiting, claim the one
// queued job at the same moment: exactly one of them gets a lease.
TEST_F(CatalogJobQueueProcesses, OneOfManyConcurrentClaimsWins) {
    std::string id = catalog->enqueue(request(), T, 3);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(startClient({"--wait", file.string(), "claim", std::to_string(T), "60"}));
    }
    for (auto& client : clients) {
        ASSERT_EQ(client->readLine(), "ready");
    }
    for (auto& client : clients) {
        client->writeToStandardInput("go\n");
    }
    std::vector<ProcessingJob> winners;
    for (auto& client : clients) {
        std::string line = client->readLine().value_or("");
        EXPECT_TRUE(client->wait().succeeded()) << line;
        if (line != "none") {
            winners.push_back(ProcessingJob::decodeRecord(line));
        }
    }
    ASSERT_EQ(winners.size(), 1u);
    ProcessingJob stored = storedJob(id);
    EXPECT_EQ(stored.leaseToken, winners[0].leaseToken);
    EXPECT_EQ(stored.attempts, 1);
    EXPECT_EQ(stored.state, ProcessingJobState::running);
}

// Sixteen processes open a catalog file that does not exist yet at the same
// moment, several times over: every opening waits for the others instead
// of failing with a busy database.
TEST_F(CatalogJobQueueProcesses, ManyProcessesCreateOneCatalogTogether) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::filesystem::path fresh = folder.path() / ("fresh-" + std::to_string(round)) / "catalog.sqlite";
        std::vector<std::unique_ptr<ChildProcess>> clients;
        for (int i = 0; i < 16; ++i) {
            clients.push_back(startClient({"--wait-to-open", fresh.string(), "open"}));
        }
        for (auto& client : clients) {
            ASSERT_EQ(client->readLine(), "ready");
        }
        for (auto& client : clients) {
            client->writeToStandardInput("go\n");
        }
        for (auto& client : clients) {
            std::string line = client->readLine().value_or("");
            EXPECT_TRUE(client->wait().succeeded()) << line;
            EXPECT_EQ(line, "opened");
        }
        Catalog opened(fresh);
        EXPECT_TRUE(opened.processingJobs().empty());
    }
}

// Ownership passes between processes only when the lease has run out by
// the callers' clocks; the old holder then loses every operation.
TEST_F(CatalogJobQueueProcesses, ExpiredLeaseIsTakenOverByAnotherProcess) {
    std::string id = catalog->enqueue(request(), T, 3);
    ProcessingJob first = ProcessingJob::decodeRecord(run({file.string(), "claim", std::to_string(T), "60"}));
    ASSERT_TRUE(first.leaseToken);
    EXPECT_EQ(run({file.string(), "renew", id, *first.leaseToken, std::to_string(T + 30), "60"}), "true");

    EXPECT_EQ(run({file.string(), "claim", std::to_string(T + 89), "60"}), "none");
    ProcessingJob second = ProcessingJob::decodeRecord(run({file.string(), "claim", std::to_string(T + 90), "60"}));
    EXPECT_EQ(second.id, id);
    EXPECT_NE(second.leaseToken, first.leaseToken);
    EXPECT_EQ(second.attempts, 2);
    EXPECT_EQ(second.lastError, "Previous worker lease expired; recovering interrupted work");

    EXPECT_EQ(run({file.string(), "renew", id, *first.leaseToken, std::to_string(T + 91), "60"}), "false");
    EXPECT_EQ(run({file.string(), "fail", id, *first.leaseToken, std::to_string(T + 91), "30", "late"}), "false");
    EXPECT_EQ(run({file.string(), "renew", id, *second.leaseToken, std::to_string(T + 91), "60"}), "true");
    EXPECT_EQ(storedJob(id).leaseUntil, T + 151);
}

} // namespace
} // namespace mirvak::test
