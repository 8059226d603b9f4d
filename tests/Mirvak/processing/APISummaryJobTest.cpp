// Summary jobs for an AI provider run by the real processing worker
// against a scripted OpenAI-compatible server on 127.0.0.1.

#include "Mirvak/assistant/LLMSummaryAPI.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/Date.h"
#include "tests/Mirvak/processing/ProcessingFixture.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSummaryProvider.h"
#include "tests/support/FileContents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class APISummaryJobTest : public ProcessingFixture {
protected:
    // A finished meeting of flite speech, transcribed by the worker on the
    // device, and its summary job for `configuration` queued and claimed.
    ProcessingJob summaryJob(const LLMProviderConfiguration& configuration, std::int64_t attempts = 3) {
        const fs::path speech = folder.path() / "speech.wav";
        speakInto("Can we move the budget review to Friday? Maria will send the revised sales figures.", "slt",
                  speech);
        directory = meetingWith({speech});
        planOnDevice(directory);
        const Outcome transcribed = runWorker(claim(), onDevicePreferences());
        EXPECT_EQ(transcribed.status, 0) << transcribed.log;
        const auto revisions = TranscriptArtifacts::loadAll(directory);
        EXPECT_EQ(revisions.size(), 1u);
        SummaryPlanner::enqueue(revisions, directory, configuration.jobModel(),
                                LLMSummaryAPI::modelFingerprint(configuration), *catalog, attempts);
        return claim();
    }

    LLMProviderConfiguration local(const FakeServer& server) const {
        return LLMProviderConfiguration::make(LLMProvider::openAICompatible, "m", server.url("/v1"));
    }
    fs::path marker(const ProcessingJob& job) const { return directory / "processing/openai-attempts" / job.id; }
    ProcessingJob stored(const std::string& id) { return jobWithID(id); }
    // The next claim, as the queue makes it once a failed attempt's retry
    // delay has passed.
    ProcessingJob claimAfterRetryDelay() {
        return *catalog->claimJob(Date::now().secondsSince1970 + 31, 60);
    }

    fs::path directory;
};

TEST_F(APISummaryJobTest, TheWorkerPublishesTheProvidersSummary) {
    FakeServer server(summaryProvider());
    const ProcessingJob job = summaryJob(local(server));
    const Outcome outcome = runWorker(job, onDevicePreferences());

    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_EQ(server.requests().size(), 1u);
    const auto summaries = SummaryArtifacts::loadAll(directory);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].id, job.id);
    EXPECT_EQ(stored(job.id).state, ProcessingJobState::succeeded);
    EXPECT_EQ(readFile(marker(job)), *job.leaseToken);
    const nlohmann::json receipt = nlohmann::json::parse(readFile(
        directory / "processing/openai-usage" / (job.id + "-" + *job.leaseToken) / "map-0" / "usage.json"));
    EXPECT_EQ(receipt["usage"]["input_tokens"], 123);
    EXPECT_EQ(receipt["usage"]["output_tokens"], 45);
}

// A failed generation counts an attempt; the automatic rerun stops at the
// marker without asking the provider again; a manual retry (which removes
// the marker) asks again.
TEST_F(APISummaryJobTest, AttemptsRerunsAndManualRetry) {
    std::atomic<bool> broken = true;
    FakeServer server([&](const httplib::Request& request, httplib::Response& response) {
        response.set_content(chatCompletion(broken ? std::string(R"({"title": 1})") : summaryAnswerFor(request.body)),
                             "application/json");
    });
    const ProcessingJob job = summaryJob(local(server), 2);

    const Outcome failed = runWorker(job, onDevicePreferences());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(stored(job.id).lastError,
              "The local model server summary failed transcript evidence validation. Existing notes remain "
              "available; retry manually.");
    EXPECT_EQ(server.requests().size(), 1u);

    broken = false;
    const ProcessingJob rerun = claimAfterRetryDelay();
    ASSERT_EQ(rerun.id, job.id);
    EXPECT_EQ(runWorker(rerun, onDevicePreferences()).status, 1);
    EXPECT_EQ(stored(job.id).lastError,
              "This local model server summary was previously attempted. Retry manually in Processing settings to "
              "authorize another request.");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(stored(job.id).state, ProcessingJobState::failed);
    EXPECT_EQ(readFile(marker(job)), *job.leaseToken);

    // What the queue's manual retry does: the marker goes, the job is
    // queued again.
    fs::remove(marker(job));
    ASSERT_TRUE(catalog->retryJob(job.id, Date::now().secondsSince1970));
    const ProcessingJob retried = claim();
    EXPECT_EQ(runWorker(retried, onDevicePreferences()).status, 0);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(stored(job.id).state, ProcessingJobState::succeeded);
}

// "stop" while the provider is still answering: the request is abandoned
// (the server sees its client hang up) and the attempt fails as stopped.
TEST_F(APISummaryJobTest, StopDuringASlowAnswer) {
    Gate asked;
    Gate hungUp;
    FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        asked.open();
        response.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            // Leading white space of a reply that never completes, until a
            // write fails because the client is gone.
            for (;;) {
                if (!sink.write(" ", 1)) {
                    hungUp.open();
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    });
    const ProcessingJob job = summaryJob(local(server));
    const Outcome outcome = runWorker(job, onDevicePreferences(), [&](ProcessingRunner& runner) {
        ASSERT_TRUE(asked.wait());
        runner.send("stop");
    });
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(stored(job.id).lastError, "Processing stopped; work remains queued");
    EXPECT_TRUE(SummaryArtifacts::loadAll(directory).empty());
    // The server notices at its next write.
    EXPECT_TRUE(hungUp.wait());
}

// An OpenAI job whose key cannot be read (no Secret Service answers) fails
// with the keyring text before any client exists.
TEST_F(APISummaryJobTest, AnUnreadableKeyFailsTheJobBeforeAnyRequest) {
    FakeServer server(summaryProvider());
    const ProcessingJob job = summaryJob(LLMProviderConfiguration::openAIDefault());
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.path() / "no-bus").string());
    const Outcome outcome = runWorker(job, onDevicePreferences());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(stored(job.id).lastError.value_or(""),
                testing::AllOf(testing::StartsWith("Mirvak cannot read its OpenAI key from the keyring ("),
                               testing::EndsWith("). Save the key again in Settings → AI.")));
    EXPECT_FALSE(fs::exists(marker(job)));
}

} // namespace
} // namespace mirvak::test
