/*
 * Checks which jobs a ProcessingRepository plans, hands out, retries and refuses, without starting
 * a worker. Each test writes meeting manifests into a temporary library, gives the repository that
 * library's root, and reads the outcome back through the fixture's own Catalog. A scan decides
 * which kinds may be claimed and supplies the settings a retry is judged by, so most tests scan
 * first. Where a finished job is needed, the test publishes a transcript itself, in the worker's
 * place.
 */
#include "Mirvak/processing/ProcessingRepository.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/processing/SpeakerReview.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <stop_token>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Starts each test with an empty library and with whisper preferences that a scan accepts. Tests
// then change single settings, so a refusal can be traced to the setting that was changed.
class ProcessingRepositoryTest : public testing::Test {
public: // the rows of the tables build their fixtures through it
    ProcessingRepositoryTest() {
        root = folder.path() / "Library";
        fs::create_directories(root);
        model = folder.path() / "ggml-base.bin";
        // Any content will do, since no worker loads the model here. The file has to exist and be
        // readable, and its hash identifies the model in the jobs.
        std::ofstream(model) << "model weights";
        preferences.transcriptionEngine = TranscriptionEngine::whisper;
        preferences.whisperPath = (fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-whisper-cli").string();
        preferences.ffmpegPath = "/usr/bin/ffmpeg";
        preferences.modelPath = model.string();
        preferences.language = "en";
        preferences.enabled = true;
        // The repository is given only the root, yet works on the same jobs as this catalog, so
        // tests can prepare jobs and inspect results behind its back.
        catalog = std::make_unique<Catalog>(Archive::supportRoot(root) / "catalog.sqlite");
    }

    // A finished meeting of one audio source with one committed segment.
    fs::path meeting(const std::string& title, std::optional<PostRecordingProcessingRequest> request = std::nullopt) {
        Meeting meeting(title, 0, {Source{"application_audio", "Meeting audio", "audio"}});
        meeting.state = SessionState::finalized;
        // Left empty, the meeting counts as one nobody asked to process, which matters as soon as
        // automatic processing is off.
        meeting.postRecordingProcessing = request;
        Segment segment;
        segment.id = "segment-" + title;
        segment.sourceID = "application_audio";
        // Only the manifest names this file; no media is written. The size and hash are made-up
        // values as well, so these meetings suit planning but not a real worker run.
        segment.file = "A.mov";
        segment.duration = 30;
        segment.bytes = 100;
        segment.sha256 = std::string(64, 'a');
        meeting.segments = {segment};
        const fs::path directory = Archive(root).create(meeting);
        Archive::save(meeting, directory);
        return directory;
    }

    // A request made at a fixed time. The fingerprint stands for the summary settings it was made
    // under; without a value the request names no settings.
    static PostRecordingProcessingRequest requestUnder(std::optional<std::string> fingerprint) {
        return PostRecordingProcessingRequest{Date{1.7e9}, std::move(fingerprint)};
    }

    // Worked out from the preferences at the moment of the call, so a test has to set
    // preferences.summary before it builds a request with this, or the request counts as made
    // under other settings.
    std::string currentSummaryFingerprint() const { return preferences.summarySettings().settingsFingerprint(); }

    // Gives one title per job, not per meeting: a meeting with two jobs appears twice. The titles
    // come from the manifests on disk, in the order the catalog lists the jobs.
    std::vector<std::string> titlesOfJobs() {
        std::vector<std::string> titles;
        for (const ProcessingJob& job : catalog->processingJobs()) {
            titles.push_back(Archive::read(job.request.directory).title());
        }
        return titles;
    }

    // A job of `kind` for the meeting, enqueued directly, leased and failed
    // for good.
    ProcessingJob failedJob(const fs::path& directory, ProcessingKind kind, const std::string& jobModel,
                            const std::string& modelFingerprint, const std::string& language = "en") {
        const Meeting read = Archive::read(directory);
        // Built by hand and not by the planner, so a test can have a job whose kind, model or
        // language the current preferences would not produce.
        ProcessingRequest request(kind, read.id(), directory.string(), "application_audio",
                                  ProcessingPlanner::fingerprint(read.segments), jobModel, modelFingerprint,
                                  language);
        const double now = Date::now().secondsSince1970;
        // Enqueued with 1 as the last argument, the job is failed after a single failJob, as the
        // check below confirms. A job planned by a scan goes back to queued after its first
        // failure, as the last test of this file shows.
        const std::string id = catalog->enqueue(request, now, 1);
        // Limited to this id, so that other queued jobs in the catalog are not leased by accident.
        auto leased = catalog->claimJob(now, 60, std::set<std::string>{id});
        EXPECT_TRUE(leased);
        EXPECT_TRUE(catalog->failJob(id, *leased->leaseToken, "broke", now, 30));
        // Read again from the catalog, because the leased copy still describes the job before its
        // failure.
        for (const ProcessingJob& job : catalog->processingJobs()) {
            if (job.id == id) {
                EXPECT_EQ(job.state, ProcessingJobState::failed);
                return job;
            }
        }
        throw std::runtime_error("job missing");
    }

    TemporaryFolder folder;
    fs::path root;
    fs::path model;
    ProcessingPreferences preferences;
    std::unique_ptr<Catalog> catalog;
};

// Before a scan the repository knows no settings, so it offers transcriptions of whatever model; a
// scan that does not plan takes even those away.
TEST_F(ProcessingRepositoryTest, WithoutAPlanningScanOnlyTranscriptionsCanRunAndAfterOneNothing) {
    const fs::path directory = meeting("Standup");
    // Neither this model nor this language matches the fixture's preferences, so the claim below
    // shows that no such filter applies yet.
    ProcessingPlanner::enqueue(Archive::read(directory), directory, "/other/model", std::string(64, 'b'), "de",
                               *catalog);
    {
        ProcessingRepository repository(root);
        EXPECT_EQ(repository.allowedKinds(), std::set{ProcessingKind::transcription});
        EXPECT_TRUE(repository.claim()); // no model filter yet
    }
    ProcessingRepository repository(root);
    // With false the scan plans nothing: the one job it lists is the one enqueued above.
    const auto result = repository.scan(preferences, false);
    EXPECT_EQ(result.jobs.size(), 1u);
    EXPECT_THAT(repository.allowedKinds(), IsEmpty());
    EXPECT_FALSE(repository.claim());
}

// A planning scan asked to stop, as when the repository goes away, ends
// with CancellationError before it plans a meeting; the next scan plans
// them all.
TEST_F(ProcessingRepositoryTest, AStoppedScanPlansNothingAndTheNextOnePlansEverything) {
    // With automatic processing off, a meeting is planned only on request, so both meetings carry
    // one.
    preferences.enabled = false;
    meeting("First", requestUnder(currentSummaryFingerprint()));
    meeting("Second", requestUnder(currentSummaryFingerprint()));

    ProcessingRepository repository(root);
    std::stop_source stopped;
    // Requested before the scan starts, so the result does not depend on timing.
    stopped.request_stop();
    EXPECT_THROW(repository.scan(preferences, true, stopped.get_token()), CancellationError);
    EXPECT_THAT(titlesOfJobs(), IsEmpty());

    // The same repository is used again: a cancelled scan must not leave it unable to plan.
    repository.scan(preferences, true);
    EXPECT_THAT(titlesOfJobs(), UnorderedElementsAre("First", "Second"));
}

// A request holds for the transcription whatever summary settings it was made under. Of the four
// meetings here, just the one without a request gets no job.
TEST_F(ProcessingRepositoryTest, AStaleSummaryFingerprintHoldsBackOnlyTheSummary) {
    preferences.enabled = false;
    meeting("Unrequested");
    meeting("Requested now", requestUnder(currentSummaryFingerprint()));
    const fs::path stale = meeting("Requested under other settings", requestUnder(std::string(64, '9')));
    meeting("Requested without settings", requestUnder(std::nullopt));

    ProcessingRepository repository(root);
    const auto result = repository.scan(preferences, true);
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_THAT(titlesOfJobs(), UnorderedElementsAre("Requested now", "Requested under other settings",
                                                     "Requested without settings"));
    // Four meetings less the unrequested one; the stale request still counts as a request.
    EXPECT_EQ(result.requestedMeetingIDs.size(), 3u);

    // Its transcription is claimed like any other.
    std::set<std::string> claimed;
    // Each claim leases its job, so the next call moves on to another and the loop ends after the
    // third, although no job is finished.
    while (auto job = repository.claim()) {
        claimed.insert(Archive::read(job->request.directory).title());
    }
    EXPECT_TRUE(claimed.contains("Requested under other settings"));
    EXPECT_EQ(claimed.size(), 3u);

    // A failed transcription of it may be retried; its summary may not.
    const ProcessingJob summary =
        failedJob(stale, ProcessingKind::summary, "openai:gpt-5.6-luna", std::string(64, 'e'));
    // The refusal comes from the request's fingerprint of nines, which differs from the current
    // one. The matching transcription case is meeting B in the table of retries further down.
    try {
        repository.retry(summary.id);
        FAIL() << "retried";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "Processing settings changed. Run the action again, or request processing "
                                   "from this meeting's review before retrying.");
    }
}

// Summaries need a transcript, so this takes two scans: the first plans the transcriptions, the
// test publishes them, and the second plans the summary.
TEST_F(ProcessingRepositoryTest, SummariesArePlannedOnlyForRequestsUnderTheCurrentSettings) {
    const fs::path summaryModel = folder.path() / "summary.gguf";
    std::ofstream(summaryModel) << "summary weights";
    preferences.enabled = false;
    SummaryPreferences summary;
    summary.provider = SummaryProvider::local;
    summary.enabled = true;
    summary.executablePath = (fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-llama-cli").string();
    summary.modelPath = summaryModel.string();
    // Has to come before the requests below, whose current fingerprint is computed from these
    // settings.
    preferences.summary = summary;
    meeting("Current", requestUnder(currentSummaryFingerprint()));
    meeting("Stale", requestUnder(std::string(64, '9')));

    // Both transcriptions run and are published.
    ProcessingRepository repository(root);
    repository.scan(preferences, true);
    // The kind is allowed as soon as the scan accepts the settings, before any summary job exists.
    EXPECT_TRUE(repository.allowedKinds().contains(ProcessingKind::summary));
    while (auto job = repository.claim()) {
        const Meeting read = Archive::read(job->request.directory);
        // Stands in for a worker's result. The revision takes the job's id, and the line after it
        // records which job it came from.
        TranscriptDocument revision(job->id, read.id(), "application_audio", "ggml-base.bin", "en",
                                    {TranscriptUtterance{"u1", 0, 1, "The budget is ready.", std::nullopt,
                                                         std::nullopt}});
        revision.processingJobID = job->id;
        // The transcript is saved inside the callback, so saving it is part of publishing under
        // the lease token and not a separate step.
        ASSERT_TRUE(catalog->publishJob(job->id, *job->leaseToken, Date::now().secondsSince1970,
                                        [&] { TranscriptArtifacts::save(revision, job->request.directory); }));
    }
    const auto result = repository.scan(preferences, true);
    EXPECT_THAT(result.issues, IsEmpty());
    std::vector<std::string> summarised;
    for (const ProcessingJob& job : result.jobs) {
        if (job.request.kind == ProcessingKind::summary) {
            summarised.push_back(Archive::read(job.request.directory).title());
            // The model is identified by the hash of its file, not by the settings fingerprint
            // that the request carries.
            EXPECT_EQ(job.request.modelFingerprint, Archive::hash(summaryModel));
            EXPECT_EQ(job.maxAttempts, 3);
        }
    }
    // Both meetings now have a transcript, so the fingerprint of the request is the only thing
    // that keeps "Stale" out.
    EXPECT_THAT(summarised, ElementsAre("Current"));

}

// Each refused request differs from the accepted one at the end in one respect, so its message can
// be traced to that. The refusals come first, to show that none of them leaves a job behind.
TEST_F(ProcessingRepositoryTest, SpeakerSummariesOfAnAttributedSpeakerOnRequest) {
    const fs::path summaryModel = folder.path() / "summary.gguf";
    std::ofstream(summaryModel) << "summary weights";
    SummaryPreferences local;
    local.provider = SummaryProvider::local;
    local.enabled = true;
    local.executablePath = (fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-llama-cli").string();
    local.modelPath = summaryModel.string();
    // A finished meeting whose transcript names Ana.
    auto attributed = [&](const std::string& title) {
        const fs::path directory = meeting(title);
        const Meeting read = Archive::read(directory);
        TranscriptDocument revision("rev-" + title, read.id(), "application_audio", "model", "en",
                                    {TranscriptUtterance{"u1", 0, 1, "The budget is ready.", "Ana", "participant-1"},
                                     TranscriptUtterance{"u2", 2, 3, "Thank you.", "Bo", "participant-2"}});
        TranscriptArtifacts::save(revision, directory);
        return directory;
    };
    const fs::path directory = attributed("Review");
    std::string ana;
    // The id a request needs is that of the profile derived from the transcripts, so it is looked
    // up by name and not assumed to be "participant-1".
    for (const auto& profile : SpeakerReview::profiles(TranscriptArtifacts::loadAll(directory))) {
        if (profile.name == "Ana") {
            ana = profile.id;
        }
    }
    ASSERT_FALSE(ana.empty());
    const ArchiveEntry entry(directory, Archive::read(directory));

    // Columns: the case, the request's settings, meeting and speaker, and
    // the refusal.
    SummaryPreferences off = local;
    off.enabled = false;
    SummaryPreferences cloud = local;
    // The requests below pass false as their last argument. With this provider that leads to the
    // refusal asking for confirmation, while a local summary is queued all the same.
    cloud.provider = SummaryProvider::aiProvider;
    SummaryPreferences noTool = local;
    noTool.executablePath = "/missing/llama-cli";
    const fs::path recording = meeting("Still recording");
    {
        Meeting live = Archive::read(recording);
        // The fixture's meetings are finalized, so the state is turned back and saved before the
        // entry is read.
        live.state = SessionState::recording;
        Archive::save(live, recording);
    }
    // The folder is never created. The entry made from it reuses the valid meeting, so its path
    // alone makes it a trashed one.
    const fs::path trashed = root / ".trash" / "meeting";
    const struct {
        const char* name;
        SummaryPreferences summary;
        ArchiveEntry entry;
        std::string speaker;
        std::string refusal;
    } rows[] = {
        {"summaries off", off, entry, ana, "Enable summaries in Processing settings first."},
        {"in the trash", local, ArchiveEntry(trashed, entry.meeting), ana, "Choose a meeting in the live archive."},
        {"not confirmed", cloud, entry, ana, "Confirm sending this speaker's attributed transcript to OpenAI first."},
        {"no local tool", noTool, entry, ana, "Choose a local summary executable and model."},
        {"still recording", local, ArchiveEntry(recording, Archive::read(recording)), ana,
         "Speaker summaries require a finished meeting with transcription enabled."},
        {"speaker gone", local, entry, std::string(64, 'f'),
         "This speaker is no longer attributed in the latest transcript."},
    };
    ProcessingRepository repository(root);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            repository.requestSpeakerSummary(row.entry, row.speaker, row.summary, false);
            // Ends the whole test, not just this row, because FAIL returns from the function.
            FAIL() << "queued";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), row.refusal);
        }
    }
    EXPECT_TRUE(catalog->processingJobs().empty());

    // Queued, and runnable although automatic processing is off.
    const std::string id = repository.requestSpeakerSummary(entry, ana, local, false);
    preferences.enabled = false;
    // The scan gets the same summary settings as the request, so that the queued job still matches
    // them.
    preferences.summary = local;
    const auto result = repository.scan(preferences, true);
    // The meeting was created without a request, so its id can be in this set only because asking
    // for the speaker summary recorded one.
    EXPECT_TRUE(result.requestedMeetingIDs.contains(entry.id()));
    const auto claimed = repository.claim();
    ASSERT_TRUE(claimed);
    // The claim returns the requested summary itself, not a transcription of the same meeting.
    EXPECT_EQ(claimed->id, id);
    EXPECT_EQ(claimed->request.kind, ProcessingKind::summary);
}

// Each row makes a failed job, scans, and retries it. An accepted retry has to queue the job
// again, and a refused one has to leave its record exactly as it was.
TEST_F(ProcessingRepositoryTest, RetryRefusalsNameTheSettingToChange) {
    // Columns: the case, how the meeting and job are made, and the refusal
    // (empty: the job is queued again).
    struct Row {
        const char* name;
        // Called inside the loop, where the row's repository exists; the table itself is built
        // before that.
        std::function<ProcessingJob(ProcessingRepositoryTest&, ProcessingRepository&)> make;
        std::string refusal;
    };
    // Uses the model file and hash of the current preferences, so that only the language or the
    // meeting can differ from them.
    auto transcription = [](ProcessingRepositoryTest& test, const fs::path& directory, const std::string& language) {
        return test.failedJob(directory, ProcessingKind::transcription, test.model.string(),
                              Archive::hash(test.model), language);
    };
    const std::vector<Row> rows = {
        {"transcription under the current settings",
         [&](auto& test, auto&) { return transcription(test, test.meeting("A"), "en"); }, ""},
        {"transcription of a request under other summary settings",
         [&](auto& test, auto&) {
             // The nines hold back a summary of this meeting but not its transcription, hence the
             // empty refusal.
             return transcription(test, test.meeting("B", requestUnder(std::string(64, '9'))), "en");
         },
         ""},
        {"meeting replaced",
         [&](auto& test, auto&) {
             const fs::path directory = test.meeting("C");
             ProcessingJob job = transcription(test, directory, "en");
             nlohmann::json manifest = Archive::decodeJson(directory / "manifest.json");
             // The job keeps the old meeting id while the manifest in the same folder now has
             // another, as if a different meeting had taken its place.
             manifest["id"] = "ANOTHER";
             Archive::encodeJson(manifest, directory / "manifest.json");
             return job;
         },
         "Transcription is disabled for this meeting."},
        {"other language",
         [&](auto& test, auto&) { return transcription(test, test.meeting("D"), "de"); },
         "This transcription uses a different model or language. Select its original model and language in "
         "Processing settings before retrying; work for the current settings is queued separately."},
        {"sentiment off",
         [&](auto& test, auto&) {
             // The preferences were never changed to turn sentiment on, so the kind of job is
             // enough for the refusal.
             return test.failedJob(test.meeting("E"), ProcessingKind::sentiment, "mirvak-local-sentiment", "x");
         },
         "Turn on sentiment signals in Processing settings before retrying this analysis."},
        {"diarization off",
         [&](auto& test, auto&) {
             return test.failedJob(test.meeting("F"), ProcessingKind::diarization, "nemotron", "x");
         },
         "Enable Nemotron and verify its runtime before retrying diarization."},
        {"summaries off",
         [&](auto& test, auto&) {
             return test.failedJob(test.meeting("G"), ProcessingKind::summary, "openai:gpt-5.6-luna", "x");
         },
         "Enable the original summary provider and verify its configuration before retrying."},
    };
    // The library and catalog are kept from row to row, so each row has a meeting title of its own
    // and finds its job by id among those of earlier rows.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProcessingRepository repository(root);
        const ProcessingJob job = row.make(*this, repository);
        // Comes after the job has failed and before the retry, because the retry is judged by the
        // settings of the last scan.
        repository.scan(preferences, true);
        // Taken after the scan, so that the comparison below covers the retry alone.
        const std::string before = [&] {
            for (const auto& stored : catalog->processingJobs()) {
                if (stored.id == job.id) {
                    return stored.recordJSON();
                }
            }
            return std::string();
        }();
        try {
            repository.retry(job.id);
            // Reached only when the retry did not throw. The opposite mistake is caught below: an
            // unexpected refusal is compared with the empty text and fails.
            EXPECT_EQ(row.refusal, "") << "retried";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), row.refusal);
        }
        for (const auto& stored : catalog->processingJobs()) {
            if (stored.id == job.id) {
                if (row.refusal.empty()) {
                    EXPECT_EQ(stored.state, ProcessingJobState::queued);
                } else {
                    // Comparing the whole record also catches a changed attempt count, time or
                    // error text, not just a changed state.
                    EXPECT_EQ(stored.recordJSON(), before);
                }
            }
        }
    }

    // With automatic processing off, a meeting nobody asked for.
    preferences.enabled = false;
    ProcessingRepository repository(root);
    // Matches the current model and language like meeting A, whose retry succeeds while processing
    // is on. Here the missing request is what stands in the way.
    const ProcessingJob job = transcription(*this, meeting("H"), "en");
    repository.scan(preferences, true);
    try {
        repository.retry(job.id);
        FAIL() << "retried";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "Automatic processing is off. Turn it on in Processing settings, or open this "
                                   "meeting and choose Transcribe to process only this meeting.");
    }
}

// Hashing a large model on each scan would be slow, so the repository keeps the hash; modelHashes
// counts how often it was really computed.
TEST_F(ProcessingRepositoryTest, AModelFileIsHashedAgainOnlyWhenItChanges) {
    meeting("Standup");
    ProcessingRepository repository(root);
    repository.scan(preferences, true);
    repository.scan(preferences, true);
    EXPECT_EQ(repository.modelHashes(), 1);
    // Only the modification time moves, the content stays. That is enough to cause a second hash.
    fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(5));
    repository.scan(preferences, true);
    EXPECT_EQ(repository.modelHashes(), 2);
    // The second hash equals the first, so the planner sees the same model and adds no second job
    // for the meeting.
    EXPECT_EQ(catalog->processingJobs().size(), 1u);
}

TEST_F(ProcessingRepositoryTest, ScanRefusalsAndTheIssueCap) {
    // Twenty-five unreadable meeting folders: the first twenty issues.
    for (int index = 0; index < 25; ++index) {
        // The numbers run from 100 to 124, all of three digits, so sorting by name and by number
        // gives the same order.
        const fs::path broken = root / "2026" / "01" / "01" / ("broken-" + std::to_string(100 + index));
        fs::create_directories(broken);
        // A lone opening brace is incomplete JSON, so reading the manifest fails.
        std::ofstream(broken / "manifest.json") << "{";
    }
    meeting("Readable");
    ProcessingRepository repository(root);
    auto result = repository.scan(preferences, true);
    // Twenty-five folders fail, but the list of issues stops at twenty.
    EXPECT_EQ(result.issues.size(), 20u);
    EXPECT_THAT(result.issues[0], testing::StartsWith("broken-1"));
    // Broken folders must not stop the scan: the readable meeting is still planned, also when the
    // issue list is full.
    EXPECT_EQ(result.jobs.size(), 1u);

    // Columns: the case, the broken setting, the refusal of the scan.
    const struct {
        const char* name;
        std::function<void(ProcessingPreferences&)> change;
        std::string refusal;
    } rows[] = {
        {"no ffmpeg", [](auto& p) { p.ffmpegPath = "/missing/ffmpeg"; },
         "Choose an installed FFmpeg executable and verify the selected transcription runtime in Processing "
         "settings"},
        {"no whisper", [](auto& p) { p.whisperPath = "/missing/whisper-cli"; },
         "Choose an installed FFmpeg executable and verify the selected transcription runtime in Processing "
         "settings"},
        {"no model", [](auto& p) { p.modelPath = "/missing/model.bin"; },
         "Choose a readable transcription model in Processing settings"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so that exactly one setting is broken at a time.
        ProcessingPreferences broken = preferences;
        row.change(broken);
        try {
            // This repository has already completed a scan with good settings, so an earlier
            // success does not excuse the settings passed now.
            repository.scan(broken, true);
            FAIL() << "scanned";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), row.refusal);
        }
    }
}

TEST_F(ProcessingRepositoryTest, TheCoordinatorsQueueAnswersWithValuesAndErrors) {
    meeting("Standup");
    ProcessingRepository repository(root);
    // Runs one operation and waits for its answer.
    auto ask = [](auto operation) {
        using Outcome = typename decltype(operation)::Outcome;
        // The reply fills the promise and get() waits for it, which turns an operation with a
        // callback into a plain call. The type of the answer comes from the operation's own
        // Outcome alias.
        std::promise<Outcome> answered;
        operation.run([&](Outcome outcome) { answered.set_value(std::move(outcome)); });
        return answered.get_future().get();
    };
    // These small structs give the three operations one shape, a run that takes a reply, so that
    // ask can serve them all.
    struct Refreshing {
        using Outcome = ProcessingOutcome<ProcessingScheduling::Refresh>;
        ProcessingRepository& repository;
        const ProcessingPreferences& preferences;
        void run(ProcessingScheduling::Reply<ProcessingScheduling::Refresh> reply) {
            repository.refresh(preferences, true, std::move(reply));
        }
    };
    struct Claiming {
        using Outcome = ProcessingOutcome<std::optional<ProcessingJob>>;
        ProcessingRepository& repository;
        void run(ProcessingScheduling::Reply<std::optional<ProcessingJob>> reply) {
            repository.claim(std::move(reply));
        }
    };
    struct Exiting {
        using Outcome = ProcessingOutcome<ProcessingDone>;
        ProcessingRepository& repository;
        ProcessingJob job;
        int status;
        void run(ProcessingScheduling::Reply<ProcessingDone> reply) {
            repository.workerExited(job, status, std::move(reply));
        }
    };
    const auto refreshed = ask(Refreshing{repository, preferences});
    // The answer is a variant of the value and an exception pointer, so the alternative is checked
    // before std::get, which would throw on the wrong one.
    ASSERT_TRUE(std::holds_alternative<ProcessingScheduling::Refresh>(refreshed));
    EXPECT_EQ(std::get<ProcessingScheduling::Refresh>(refreshed).jobs.size(), 1u);
    const auto claimed = ask(Claiming{repository});
    ASSERT_TRUE(std::holds_alternative<std::optional<ProcessingJob>>(claimed));
    const auto job = std::get<std::optional<ProcessingJob>>(claimed);
    ASSERT_TRUE(job);
    // No worker ran. The status 7 is made up, and turns up again in the stored error text.
    EXPECT_TRUE(std::holds_alternative<ProcessingDone>(ask(Exiting{repository, *job, 7})));
    EXPECT_EQ(catalog->processingJobs()[0].lastError, "Processing worker exited with status 7; inspect its log");

    // A refusal arrives as the error, with the sentence the user sees.
    ProcessingPreferences broken = preferences;
    broken.ffmpegPath = "/missing/ffmpeg";
    const auto refused = ask(Refreshing{repository, broken});
    // The error travels inside the answer and is not thrown at the caller, so it has to be
    // rethrown here to read its message.
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(refused));
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(refused));
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "Choose an installed FFmpeg executable and verify the selected transcription "
                                   "runtime in Processing settings");
    }
}

TEST_F(ProcessingRepositoryTest, AWorkersExitStatusIsRecordedOnlyWhenItFailed) {
    meeting("Standup");
    ProcessingRepository repository(root);
    repository.scan(preferences, true);
    const auto job = repository.claim();
    ASSERT_TRUE(job);
    // Status 0 records no failure, so the job stays running under its lease.
    repository.fail(*job, 0);
    EXPECT_EQ(catalog->processingJobs()[0].state, ProcessingJobState::running);
    // Taken before the failure is reported, so that the lower limit below holds however long the
    // call takes.
    const double before = Date::now().secondsSince1970;
    repository.fail(*job, 9);
    const ProcessingJob failed = catalog->processingJobs()[0];
    EXPECT_EQ(failed.state, ProcessingJobState::queued);
    EXPECT_EQ(failed.lastError, "Processing worker exited with status 9; inspect its log");
    // The retry is put off by at least 30 seconds: a failure reported at second 1000 makes the job
    // available from 1030 at the earliest.
    EXPECT_GE(failed.availableAt, before + 30);
    // A job without a lease, or reported twice, changes nothing more.
    repository.fail(*job, 9);
    // The job passed in is still the copy from the claim, with its old lease token. The whole
    // record is compared, so a second report may not even push the waiting time further back.
    EXPECT_EQ(catalog->processingJobs()[0].recordJSON(), failed.recordJSON());
}

} // namespace
} // namespace mirvak::test
