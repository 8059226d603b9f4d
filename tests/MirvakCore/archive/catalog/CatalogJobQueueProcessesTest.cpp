// The queue as it is used: several processes on one catalog file.
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace mirvak::test {
namespace {

constexpr double T = 1'700'000'000;

const std::string kClient = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";

// One run of the helper program with pipes on its standard input and
// output.
class QueueClient {
public:
    explicit QueueClient(const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> argv = {kClient};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        int result = posix_spawn(&pid_, kClient.c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        output_ = fdopen(output[0], "r");
        if (result != 0) {
            throw std::runtime_error("could not start " + kClient);
        }
    }

    ~QueueClient() {
        if (input_ >= 0) {
            close(input_);
        }
        if (output_ != nullptr) {
            fclose(output_);
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    QueueClient(const QueueClient&) = delete;
    QueueClient& operator=(const QueueClient&) = delete;

    std::string readLine() {
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t length = getline(&line, &capacity, output_);
        std::string text = length > 0 ? std::string(line, static_cast<std::size_t>(length)) : std::string();
        free(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    void release() {
        ssize_t written = write(input_, "go\n", 3);
        EXPECT_EQ(written, 3);
    }

    int exitCode() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    FILE* output_ = nullptr;
};

std::string run(const std::vector<std::string>& arguments) {
    QueueClient client(arguments);
    std::string line = client.readLine();
    EXPECT_EQ(client.exitCode(), 0) << line;
    return line;
}

using CatalogJobQueueProcesses = CatalogFixture;

// Sixteen processes, all with the catalog open and waiting, claim the one
// queued job at the same moment: exactly one of them gets a lease.
TEST_F(CatalogJobQueueProcesses, OneOfManyConcurrentClaimsWins) {
    std::string id = catalog->enqueue(request(), T, 3);
    std::vector<std::unique_ptr<QueueClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<QueueClient>(
            std::vector<std::string>{"--wait", file.string(), "claim", std::to_string(T), "60"}));
    }
    for (auto& client : clients) {
        ASSERT_EQ(client->readLine(), "ready");
    }
    for (auto& client : clients) {
        client->release();
    }
    std::vector<ProcessingJob> winners;
    for (auto& client : clients) {
        std::string line = client->readLine();
        EXPECT_EQ(client->exitCode(), 0) << line;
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
