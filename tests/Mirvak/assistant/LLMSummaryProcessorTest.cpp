// The AI provider's summary processor in process, against a scripted
// OpenAI-compatible server on 127.0.0.1, with a real catalog and meeting
// folder.

#include "Mirvak/assistant/LLMSummaryProcessor.h"

#include "Mirvak/assistant/LLMSummaryAPI.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMClientFactory.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSummaryProvider.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Turns the outcome of a call into one string, so a table row can expect a failure text or "(no
// failure)" with the same comparison. Standard exceptions get the prefix "other: ", so an
// unexpected kind of failure cannot pass for an expected Error description. Anything thrown that
// is neither kind passes through to the test framework.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "(no failure)";
}

// One finished meeting with one transcript revision, its summary job
// queued for the fake server's configuration and claimed.
class LLMSummaryProcessorTest : public ::testing::Test {
protected:
    // The handler scripts the server's replies. The configuration takes its address from the
    // server's URL, which works only because server is declared before configuration.
    explicit LLMSummaryProcessorTest(test::FakeServer::Handler handler = test::summaryProvider())
        : server(std::move(handler)),
          configuration(LLMProviderConfiguration::make(LLMProvider::openAICompatible, "fake-model",
                                                       server.url("/v1"))) {}

    // `utterances` texts of about `bytes` bytes each.
    ProcessingJob queue(std::size_t utterances, std::size_t bytes = 120,
                        const std::function<void(Meeting&)>& change = {}) {
        Meeting meeting("Budget review", 100, {Source{"app", "Meeting audio", "application_audio"}});
        meeting.state = SessionState::finalized;
        // The change runs after the state is set and before the save, so a row can replace the
        // finalized state and have its version reach the disk.
        if (change) {
            change(meeting);
        }
        Archive::save(meeting, directory);
        std::vector<TranscriptUtterance> spoken;
        for (std::size_t index = 0; index < utterances; ++index) {
            std::string text = "Item " + std::to_string(index) + " of the budget review needs the revised figures.";
            // Pads in steps of 26 bytes until the size is reached, so a text may run slightly
            // over. With the default of 120, the 54-byte sentence for item 0 grows to 80, 106 and
            // then 132 bytes.
            while (text.size() < bytes) {
                text += " More detail follows here.";
            }
            // Ids and times follow the index: utterance 2 is "u2" with the times 2 and 2.5, so ids
            // are unique and times ascend.
            spoken.push_back(TranscriptUtterance{"u" + std::to_string(index), static_cast<double>(index),
                                                 static_cast<double>(index) + 0.5, text, std::nullopt,
                                                 std::nullopt});
        }
        TranscriptDocument revision("revision-1", meeting.id(), "app", "model", "en", spoken);
        TranscriptArtifacts::save(revision, directory);
        // Kept so that queueAgain can enqueue the same meeting and revision in a different
        // catalog.
        lastMeeting = meeting;
        lastRevision = revision;
        return queueAgain();
    }
    // The last meeting's job in the current catalog.
    ProcessingJob queueAgain() {
        // Both optionals are dereferenced unchecked, so queue must have run first. The current
        // catalog may be brand new, so the meeting is registered before its job is enqueued.
        catalog().ensureMeeting(*lastMeeting, directory);
        // The job carries the model and fingerprint of the fixture's own configuration. A
        // processor built from another configuration therefore disagrees with it, which the
        // admission test uses.
        SummaryPlanner::enqueue({*lastRevision}, directory, configuration.jobModel(),
                                LLMSummaryAPI::modelFingerprint(configuration), catalog(), 3);
        // Claiming gives the job the lease token that the marker and usage checks read. An empty
        // claim is thrown as an error here, so it is not dereferenced below.
        const auto claimed = catalog().claimJob(Date::now().secondsSince1970, 60);
        if (!claimed) {
            throw std::runtime_error("nothing to claim");
        }
        return *claimed;
    }
    std::optional<Meeting> lastMeeting;
    std::optional<TranscriptDocument> lastRevision;

    // Without an argument the writer is an empty function; a test passes its own to make writing
    // the attempt marker fail.
    LLMSummaryProcessor processor(LLMSummaryProcessor::MarkerWriter writer = {}) {
        return processorFor(configuration, std::move(writer));
    }
    LLMSummaryProcessor processorFor(const LLMProviderConfiguration& chosen,
                                     LLMSummaryProcessor::MarkerWriter writer = {}) {
        return LLMSummaryProcessor(LLMSummaryAPI(LLMClientFactory::make(chosen, std::nullopt,
                                                                        CurlLLMTransport::shared())),
                                   control, std::move(writer));
    }

    // Named by the job alone, so an attempt is still found when the job comes back under a new
    // lease. The usage folder below also carries the lease token, which keeps the receipts of
    // separate claims apart; it needs a job whose token is set.
    fs::path marker(const ProcessingJob& job) const { return directory / "processing/openai-attempts" / job.id; }
    fs::path usage(const ProcessingJob& job) const {
        return directory / "processing/openai-usage" / (job.id + "-" + *job.leaseToken);
    }
    ProcessingJobState stateOf(const ProcessingJob& job) {
        for (const ProcessingJob& stored : catalog().processingJobs()) {
            if (stored.id == job.id) {
                return stored.state;
            }
        }
        // A job the catalog does not list reads as failed, so a check for succeeded also fails
        // when the job is missing.
        return ProcessingJobState::failed;
    }

    // The order of these members matters: configuration needs server, while directory and
    // catalogFile need folder. Destruction runs in reverse, so the catalog goes before the folder
    // that holds its file.
    test::FakeServer server;
    LLMProviderConfiguration configuration;
    test::TemporaryFolder folder;
    fs::path directory = [this] {
        fs::create_directories(folder.path() / "meeting");
        return folder.path() / "meeting";
    }();
    std::unique_ptr<Catalog> catalogFile = std::make_unique<Catalog>(folder.path() / "catalog-0.sqlite");
    // Numbers the catalog files. The first is catalog-0, and the first call of fresh opens
    // catalog-1, so no row meets the jobs of an earlier one.
    int generation = 0;
    Catalog& catalog() { return *catalogFile; }

    // A new meeting folder and catalog, for the next row of a table.
    void fresh() {
        // The folder keeps its path and only loses its contents. The server is not reset, so its
        // recorded requests add up over the rows of a table.
        fs::remove_all(directory);
        fs::create_directories(directory);
        catalogFile = std::make_unique<Catalog>(folder.path() / ("catalog-" + std::to_string(++generation) + ".sqlite"));
    }
    std::shared_ptr<ProcessingControl> control = ProcessingControl::make();
};

TEST_F(LLMSummaryProcessorTest, OneSectionIsOneRequestAndIsPublished) {
    const ProcessingJob job = queue(3);
    processor().process(job, catalog());

    EXPECT_EQ(server.requests().size(), 1u);
    const auto summaries = SummaryArtifacts::loadAll(directory);
    ASSERT_EQ(summaries.size(), 1u);
    // The summary takes the job's id, which ties the saved file to the job when the same job is
    // run again.
    EXPECT_EQ(summaries[0].id, job.id);
    EXPECT_EQ(summaries[0].modelFingerprint, job.request.modelFingerprint);
    EXPECT_EQ(stateOf(job), ProcessingJobState::succeeded);
    // The marker stays after success and holds the lease token of the run that made the request.
    EXPECT_EQ(test::readFile(marker(job)), *job.leaseToken);

    // The receipt lies under the job and lease, in a folder for the request; map-0 belongs to the
    // first and here only section.
    const nlohmann::json receipt = nlohmann::json::parse(test::readFile(usage(job) / "map-0" / "usage.json"));
    EXPECT_EQ(receipt["provider"], "openAICompatible");
    EXPECT_EQ(receipt["status"], "completed");
    EXPECT_EQ(receipt["model"], "fake-model");
    EXPECT_EQ(receipt["responseID"], "chatcmpl-1");
    // The whole object is compared, so the empty output_tokens_details must be present and no
    // further key may appear.
    EXPECT_EQ(receipt["usage"],
              (nlohmann::json{{"input_tokens", 123}, {"output_tokens", 45}, {"output_tokens_details", nlohmann::json::object()}}));
}

// Refusals before any request: each row changes the job or the processor;
// the text is the user's, and no marker and no request are left.
TEST_F(LLMSummaryProcessorTest, AdmissionRefusalsMakeNoRequestAndNoMarker) {
    // An empty function leaves the meeting or job as it is, and an empty configuration selects the
    // fixture's own.
    struct Case {
        const char* name;
        std::function<void(Meeting&)> meeting;
        std::function<void(ProcessingJob&)> job;
        std::optional<LLMProviderConfiguration> processorConfiguration;
        std::string text;
    };
    // Same provider and same server address, so the model name is the one difference that can
    // cause the refusal.
    const LLMProviderConfiguration otherModel =
        LLMProviderConfiguration::make(LLMProvider::openAICompatible, "other-model", server.url("/v1"));
    const Case cases[] = {
        {"another model", {}, {}, otherModel, "Queued local model server summary configuration is outdated."},
        {"another fingerprint", {}, [](ProcessingJob& job) { job.request.modelFingerprint = std::string(64, 'a'); }, std::nullopt, "Queued local model server summary configuration is outdated."},
        {"no lease", {}, [](ProcessingJob& job) { job.leaseToken.reset(); }, std::nullopt, "Invalid summary lease"},
        {"still recording", [](Meeting& meeting) { meeting.state = SessionState::recording; }, {}, std::nullopt, "Summary waits for a finished meeting"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fresh();
        ProcessingJob job = queue(3, 120, row.meeting);
        // This alters only the claimed copy handed to the processor; the catalog still holds the
        // job as it was queued. The meeting change goes through queue instead, because it has to
        // be saved to disk.
        if (row.job) {
            row.job(job);
        }
        const auto run = [&] {
            if (row.processorConfiguration) {
                processorFor(*row.processorConfiguration).process(job, catalog());
            } else {
                processor().process(job, catalog());
            }
        };
        EXPECT_EQ(failureOf(run), row.text);
        EXPECT_FALSE(fs::exists(marker(job)));
        // The server is shared by all rows, so the total must still be empty after each one.
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(LLMSummaryProcessorTest, ASecondRunOfAnAttemptedJobMakesNoRequest) {
    const ProcessingJob job = queue(3);
    fs::create_directories(marker(job).parent_path());
    // The token differs from the lease just claimed, as a marker left by an earlier claim would.
    test::writeFile(marker(job), "earlier-token");

    EXPECT_EQ(failureOf([&] { processor().process(job, catalog()); }),
              "This local model server summary was previously attempted. Retry manually in Processing settings to "
              "authorize another request.");
    EXPECT_TRUE(server.requests().empty());
    // The refusal must leave the earlier marker untouched, and no usage folder may appear for a
    // request that was not made.
    EXPECT_EQ(test::readFile(marker(job)), "earlier-token");
    EXPECT_FALSE(fs::exists(usage(job)));
}

// A marker that cannot be written (a full disk) is the file system's
// error, not "previously attempted"; the half-made marker is removed, so a
// later run may still make its request.
TEST_F(LLMSummaryProcessorTest, AMarkerWriteFailureIsPassedOnAndLeavesNoMarker) {
    const ProcessingJob job = queue(3);
    // Writes three bytes before failing, so a partly filled marker really exists and its removal
    // is put to the test.
    auto diskFull = [](int descriptor, std::string_view bytes, const fs::path& file) {
        writeAllToDescriptor(descriptor, bytes.substr(0, 3), file.string(), "Write");
        throw PosixError(ENOSPC, file.string(), "Write the summary attempt marker");
    };
    const std::string failure = failureOf([&] { processor(diskFull).process(job, catalog()); });
    // The same error is built from the marker's path, which shows that the writer was given that
    // path and that its error arrives unchanged.
    EXPECT_EQ(failure, PosixError(ENOSPC, marker(job).string(), "Write the summary attempt marker").description());
    EXPECT_FALSE(fs::exists(marker(job)));
    EXPECT_TRUE(server.requests().empty());

    // The same job under the same lease now goes through. A leftover marker would have refused it
    // as previously attempted.
    processor().process(job, catalog());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LLMSummaryProcessorTest, ASavedSummaryOfTheJobIsPublishedWithoutARequest) {
    const ProcessingJob first = queue(3);
    processor().process(first, catalog());
    ASSERT_EQ(server.requests().size(), 1u);
    // The same job in a catalog that never saw it finish, as after a crash
    // between saving the summary and committing: the summary file stays,
    // the marker is gone.
    catalogFile = std::make_unique<Catalog>(folder.path() / "catalog-crashed.sqlite");
    fs::remove(marker(first));
    const ProcessingJob again = queueAgain();
    // The id must come out the same in an empty catalog; otherwise the saved summary would not
    // belong to this job and the rest of the test would prove nothing.
    ASSERT_EQ(again.id, first.id);

    processor().process(again, catalog());
    // Still the one request of the first run. Since nothing was sent this time, no new marker is
    // written either.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(fs::exists(marker(again)));
    EXPECT_EQ(stateOf(again), ProcessingJobState::succeeded);
    EXPECT_EQ(SummaryArtifacts::loadAll(directory).size(), 1u);
}

// Texts of 80000 bytes make the section count predictable: two come to about 160000 bytes, and a
// third would bring the section to about 240000, beyond its size. So 64 utterances give 32
// sections and 66 give 33.
TEST_F(LLMSummaryProcessorTest, SectionLimit) {
    // 32 sections of about 180000 bytes are accepted; 33 fail after the
    // marker and before any request.
    struct Case {
        std::size_t sections;
        std::string text;
    };
    const Case cases[] = {{32, "(no failure)"}, {33, "Meeting exceeds the local model server summary request limit."}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.sections);
        fresh();
        // Two utterances of 80000 bytes fill one section.
        const ProcessingJob job = queue(row.sections * 2, 80000);
        // The count carries over from the previous row, so only the difference belongs to this
        // one.
        const std::size_t before = server.requests().size();
        EXPECT_EQ(failureOf([&] { processor().process(job, catalog()); }), row.text);
        // The marker is there in both rows, so a meeting over the limit also uses up its attempt,
        // and a second run would be refused as previously attempted.
        EXPECT_TRUE(fs::exists(marker(job)));
        const std::size_t made = server.requests().size() - before;
        if (row.sections > 32) {
            EXPECT_EQ(made, 0u);
        } else {
            EXPECT_EQ(made, 33u); // the sections and one reduction
        }
    }
}

TEST_F(LLMSummaryProcessorTest, ALostLeaseIsNotPublished) {
    const ProcessingJob job = queue(3);
    // Another worker took the job over with a new lease.
    ProcessingJob stale = job;
    // A token is present, so the job passes the admission check that rejects a missing lease. The
    // mismatch with the catalog's lease shows only at publication.
    stale.leaseToken = "not-the-lease";
    EXPECT_EQ(failureOf([&] { processor().process(stale, catalog()); }), "Summary lease lost before publication");
    // No summary file may remain, because a later run would find and publish it.
    EXPECT_TRUE(SummaryArtifacts::loadAll(directory).empty());
}

// Lets each row choose the server's reply. The handler captures this and looks up answer on each
// request, so it can be passed to the base class before answer itself is constructed.
class UnusableAnswerTest : public LLMSummaryProcessorTest {
protected:
    UnusableAnswerTest()
        : LLMSummaryProcessorTest([this](const httplib::Request& request, httplib::Response& response) {
              // The status is a plain success, so each failure comes from the content of the reply
              // and not from HTTP.
              response.status = 200;
              response.set_content(answer(request.body), "application/json");
          }) {}
    // Must be set before the first request, since calling an empty std::function throws.
    std::function<std::string(const std::string&)> answer;
};

TEST_F(UnusableAnswerTest, ReceiptsAndTextsOfAnswersThatCannotBeUsed) {
    // the reply, the receipt's status, the failure
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> reply;
        std::string status;
        std::string text;
    };
    // The first two rows differ by finish reason: "length" gives incomplete and "content_filter"
    // gives refused. The third ends normally, so its receipt says completed although the content
    // then fails validation: the status describes the reply, not whether a summary could be made
    // from it.
    const Case cases[] = {
        {"cut off", [](const std::string&) { return test::chatCompletion("{", 10, 32000, "length"); }, "incomplete",
         "The local model server reached the summary token limit. No partial notes were published. Retry manually "
         "in Processing settings."},
        {"refused", [](const std::string&) { return test::chatCompletion("no", 10, 1, "content_filter"); }, "refused",
         "The local model server declined to summarize this transcript. Existing notes remain available."},
        {"not a summary", [](const std::string&) { return test::chatCompletion(R"({"title": 3})"); }, "completed",
         "The local model server summary failed transcript evidence validation. Existing notes remain available; "
         "retry manually."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fresh();
        answer = row.reply;
        const ProcessingJob job = queue(3);
        EXPECT_EQ(failureOf([&] { processor().process(job, catalog()); }), row.text);
        // The receipt is written even though the run fails, so the tokens spent on an unusable
        // answer stay on record.
        const nlohmann::json receipt = nlohmann::json::parse(test::readFile(usage(job) / "map-0" / "usage.json"));
        EXPECT_EQ(receipt["status"], row.status);
        // The marker also stays, which is why the texts send the user to a manual retry.
        EXPECT_TRUE(fs::exists(marker(job)));
    }
}

} // namespace
} // namespace mirvak
