// Local summary jobs run by the real processing worker with a scripted
// command-line engine that answers from the evidence of each prompt.

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "tests/Mirvak/processing/ProcessingFixture.h"
#include "tests/support/FileContents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class LocalSummaryJobTest : public ProcessingFixture {
protected:
    // A finished meeting with one saved revision of `count` utterances.
    ProcessingJob summaryJob(std::size_t count) {
        // The spoken clip is made once per fixture and then reused, so a test that calls this
        // several times, as the failing-server rows do, pays for the speech only on the first
        // call.
        const fs::path silence = folder.path() / "silence.wav";
        if (!fs::exists(silence)) {
            speakInto("Hello.", "slt", silence);
        }
        const fs::path directory = meetingWith({silence});
        const Meeting meeting = Archive::read(directory);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t index = 0; index < count; ++index) {
            // Index 2 gives u2, running from 2.0 to 2.5 seconds. The sentence is long so that the
            // count decides how many prompts are needed: the tests expect 3 utterances to fit one
            // inference and 120 to take more than two.
            utterances.push_back(TranscriptUtterance{
                "u" + std::to_string(index), static_cast<double>(index), static_cast<double>(index) + 0.5,
                "Item " + std::to_string(index) + " of the budget review needs the revised sales figures from the "
                                                  "regional teams before the quarterly planning meeting.",
                std::nullopt, std::nullopt});
        }
        TranscriptDocument revision("revision-" + meeting.id(), meeting.id(), "application_audio", "model", "en",
                                    utterances);
        // Saving the revision and entering the meeting in the catalog come before enqueueing. The
        // model hash is taken here too, so whatever a test does to the model file afterwards
        // counts as a change.
        TranscriptArtifacts::save(revision, directory);
        catalog->ensureMeeting(meeting, directory);
        SummaryPlanner::enqueue({revision}, directory, model.string(), Archive::hash(model), *catalog, 3);
        // Claiming gives the job its lease token, which workFolder dereferences without a check.
        return claim();
    }

    ProcessingPreferences preferences(const std::string& engine = "fake-llama-cli") const {
        ProcessingPreferences preferences = onDevicePreferences();
        SummaryPreferences summary;
        summary.provider = SummaryProvider::local;
        summary.enabled = true;
        summary.executablePath = (fs::path(MIRVAK_BINARY_DIR) / "tests" / engine).string();
        summary.modelPath = model.string();
        preferences.summary = summary;
        return preferences;
    }

    // The scripted engine leaves a .calls file beside the model, and each line in it stands for
    // one inference. The count covers the whole fixture, not a single run.
    std::size_t inferences() const {
        std::istringstream lines(readFile(model.string() + ".calls"));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            ++count;
        }
        return count;
    }

    // The scripted server under the one name that makes the job start a
    // server: "llama-server", told what to do by <model>.server.
    ProcessingPreferences serverPreferences(const std::string& mode = {}) {
        const fs::path tools = folder.path() / "tools";
        fs::create_directories(tools);
        // symlink_status looks at the link itself, while exists on the plain path would follow it.
        // A second call therefore finds the link even if its target were absent, and does not try
        // to create it again, which would throw.
        if (!fs::exists(fs::symlink_status(tools / "llama-server"))) {
            fs::create_symlink(fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-llama-server", tools / "llama-server");
        }
        // An empty mode writes no file. Opening the stream truncates, so a later row of a table
        // replaces the mode of the row before it.
        if (!mode.empty()) {
            std::ofstream(model.string() + ".server") << mode;
        }
        ProcessingPreferences result = preferences();
        result.summary->executablePath = (tools / "llama-server").string();
        return result;
    }

    // The private folder of the last server run (its socket's folder).
    fs::path serverFolder() const {
        // Meaningful only after a run, because the server's socket path is read from a file that
        // lies beside the model. That file outlives the folder it names, which lets tests check
        // that the folder is gone.
        return fs::path(readFile(model.string() + ".socket")).parent_path();
    }

    // Needs a claimed job: the folder name joins the job id and its lease token, so another claim
    // of the same job would get another folder.
    fs::path workFolder(const ProcessingJob& job) const {
        return fs::path(job.request.directory) / "processing" / "work" / (job.id + "-" + *job.leaseToken);
    }

    // This initializer runs after the base fixture is built, so the temporary folder already
    // exists. The text written is what the hash in the job covers.
    fs::path model = [this] {
        const fs::path file = folder.path() / "models" / "summary.gguf";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "weights";
        return file;
    }();
};

TEST_F(LocalSummaryJobTest, ShortInputIsOneInference) {
    const ProcessingJob job = summaryJob(3);
    const Outcome outcome = runWorker(job, preferences());
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_EQ(inferences(), 1u);
    EXPECT_EQ(jobWithID(job.id).state, ProcessingJobState::succeeded);
    const auto summaries = SummaryArtifacts::loadAll(job.request.directory);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].id, job.id);
    EXPECT_EQ(summaries[0].model, "summary.gguf");
    // Three utterances are expected to come back as three topics, which shows that the answer was
    // built from the whole prompt.
    EXPECT_EQ(summaries[0].topics.size(), 3u);
    // A successful run removes its work folder; the failing-server test below expects the folder
    // to stay.
    EXPECT_FALSE(fs::exists(fs::path(job.request.directory) / "processing" / "work" /
                            (job.id + "-" + *job.leaseToken)));
}

TEST_F(LocalSummaryJobTest, LongInputIsReducedRoundByRound) {
    const ProcessingJob job = summaryJob(120);
    const Outcome outcome = runWorker(job, preferences());
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    // The bound is loose because the number of parts depends on how the input is split. Two or
    // fewer calls would leave no room for several parts and a merge.
    EXPECT_GT(inferences(), 2u);
    EXPECT_EQ(jobWithID(job.id).state, ProcessingJobState::succeeded);
    const auto summaries = SummaryArtifacts::loadAll(job.request.directory);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].id, job.id);
}

TEST_F(LocalSummaryJobTest, AReplacedModelFailsTheJob) {
    const ProcessingJob job = summaryJob(3);
    // Appending turns the content into "weights retrained", which no longer matches the hash
    // stored by summaryJob. Done before the enqueueing, it would change nothing.
    std::ofstream(model, std::ios::app) << " retrained";
    const Outcome outcome = runWorker(job, preferences());
    EXPECT_EQ(outcome.status, 1) << outcome.log;
    ASSERT_FALSE(outcome.messages.empty());
    EXPECT_EQ(outcome.messages.back().detail, "Summary model hash changed");
    // The hash is checked before the engine is asked anything, so no call is recorded.
    EXPECT_EQ(inferences(), 0u);
    EXPECT_TRUE(SummaryArtifacts::loadAll(job.request.directory).empty());
}

TEST_F(LocalSummaryJobTest, AModelServerAnswersEveryInferenceOfTheJob) {
    const ProcessingJob job = summaryJob(120);
    const Outcome outcome = runWorker(job, serverPreferences());
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_GT(inferences(), 2u) << "every inference, map and reduce, through the one server";
    EXPECT_EQ(jobWithID(job.id).state, ProcessingJobState::succeeded);
    const auto summaries = SummaryArtifacts::loadAll(job.request.directory);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].id, job.id);
    EXPECT_TRUE(serverFolder().string().starts_with("/tmp/mv-summary-")) << serverFolder();
    EXPECT_FALSE(fs::exists(serverFolder())) << "the private folder goes with the run";
}

// Columns: how the server behaves; the job's failure detail.
TEST_F(LocalSummaryJobTest, AServerThatFailsFailsTheJobAndKeepsItsLog) {
    const struct {
        const char* name;
        const char* mode;
        const char* detail;
    } rows[] = {
        {"exits while starting", "fail-start", "Local summary server exited before becoming ready; inspect server.log"},
        {"answers with an error", "http-error",
         "curl exited 22: curl: (22) The requested URL returned error: 500"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
            // Each row gets a meeting of its own, so the check for missing summaries cannot see
            // another row's files.
            const ProcessingJob job = summaryJob(3);
        const Outcome outcome = runWorker(job, serverPreferences(row.mode));
        EXPECT_EQ(outcome.status, 1) << outcome.log;
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_EQ(outcome.messages.back().detail, row.detail);
        EXPECT_TRUE(SummaryArtifacts::loadAll(job.request.directory).empty());
        // The log stays in the job's work folder, while the socket's private folder goes even on
        // failure.
        EXPECT_TRUE(fs::exists(workFolder(job) / "server.log"));
        EXPECT_FALSE(fs::exists(serverFolder()));
    }
}

TEST_F(LocalSummaryJobTest, AStopWhileTheServerThinksEndsItAndKeepsTheJobQueued) {
    const ProcessingJob job = summaryJob(3);
    const Outcome outcome = runWorker(job, serverPreferences("hang"), [&](ProcessingRunner& runner) {
        // The .calls file shows that a request has reached the server. Stopping earlier would test
        // an interrupted start instead of an interrupted answer.
        ASSERT_TRUE(waitForFile(model.string() + ".calls"));
        runner.stop();
    });
    // Status 2 marks a stop, apart from 0 for success and 1 for failure; the job goes back to
    // queued instead of failing.
    EXPECT_EQ(outcome.status, 2) << outcome.log;
    EXPECT_EQ(outcome.messages.back().detail, "Processing stopped; work remains queued");
    EXPECT_EQ(jobWithID(job.id).state, ProcessingJobState::queued);
    EXPECT_TRUE(SummaryArtifacts::loadAll(job.request.directory).empty());
    EXPECT_FALSE(fs::exists(serverFolder()));
}

TEST_F(LocalSummaryJobTest, ASlowlyStartingServerIsWaitedFor) {
    const ProcessingJob job = summaryJob(3);
    const Outcome outcome = runWorker(job, serverPreferences("slow"));
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    // Waiting for the server to become ready must not itself count as an inference.
    EXPECT_EQ(inferences(), 1u);
    EXPECT_EQ(jobWithID(job.id).state, ProcessingJobState::succeeded);
}

} // namespace
} // namespace mirvak::test
