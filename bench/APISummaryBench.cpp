// The AI provider's summary processor on a long meeting against a loopback
// provider that answers at once: what the processor itself costs (evidence,
// bounded requests, receipts, reduction, validation, publication).
//
//   build/bench/APISummaryBench
//
// A meeting of 1 or 3 hours (one utterance every 4.3 s on each of two
// sources). Target: under 1 s per transcript hour, growing linearly.

#include "Mirvak/assistant/LLMSummaryAPI.h"
#include "Mirvak/assistant/LLMSummaryProcessor.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMClientFactory.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/Date.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSummaryProvider.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace mirvak;
namespace fs = std::filesystem;

namespace {

// Builds one transcript per source, with the two interleaved: mic starts at 0 s and app at 2 s,
// and each speaks for 4 s in every 8.6 s. One hour therefore gives 419 utterances per source, and
// three hours give 1,256.
std::vector<TranscriptDocument> transcripts(const std::string& meetingID, int hours) {
    std::vector<TranscriptDocument> documents;
    for (const char* source : {"mic", "app"}) {
        std::vector<TranscriptUtterance> utterances;
        for (double start = source[0] == 'a' ? 2.0 : 0.0; start < hours * 3600.0; start += 8.6) {
            // The running number makes each sentence differ within its source. Both sources count
            // from 0, so text and utterance ids repeat between them, and only the document tells
            // them apart.
            const std::string text = "Item " + std::to_string(utterances.size()) +
                                     " of the quarterly budget needs the revised sales figures by Friday.";
            utterances.push_back(TranscriptUtterance{"u" + std::to_string(utterances.size()), start, start + 4, text,
                                                     std::nullopt, std::nullopt});
        }
        documents.emplace_back(std::string("revision-") + source, meetingID, source, "model", "en",
                               std::move(utterances));
    }
    return documents;
}

void processOneMeeting(benchmark::State& state) {
    const int hours = static_cast<int>(state.range(0));
    // One server answers all iterations, so its list of requests keeps growing until the counter
    // is worked out after the loop.
    test::FakeServer provider(test::summaryProvider());
    const LLMProviderConfiguration configuration =
        LLMProviderConfiguration::make(LLMProvider::openAICompatible, "bench-model", provider.url("/v1"));
    for (auto _ : state) {
        // Each iteration gets its own folder, meeting and catalog, so that no job or saved result
        // of an earlier one can shorten the work. Making them, the transcripts and the job stays
        // off the clock.
        state.PauseTiming();
        test::TemporaryFolder folder;
        const fs::path directory = folder.path() / "meeting";
        fs::create_directories(directory);
        Meeting meeting("Budget review", 100,
                        {Source{"mic", "Microphone", "microphone"}, Source{"app", "Meeting audio", "application_audio"}});
        meeting.state = SessionState::finalized;
        Archive::save(meeting, directory);
        const auto revisions = transcripts(meeting.id(), hours);
        for (const auto& revision : revisions) {
            TranscriptArtifacts::save(revision, directory);
        }
        Catalog catalog(folder.path() / "catalog.sqlite");
        catalog.ensureMeeting(meeting, directory);
        // The fingerprint queued with the job and the client given to the processor below come
        // from the same configuration; change them together.
        SummaryPlanner::enqueue(revisions, directory, configuration.jobModel(),
                                LLMSummaryAPI::modelFingerprint(configuration), catalog);
        const ProcessingJob job = *catalog.claimJob(Date::now().secondsSince1970, 60);
        LLMSummaryProcessor processor(
            LLMSummaryAPI(LLMClientFactory::make(configuration, std::nullopt, CurlLLMTransport::shared())),
            ProcessingControl::make());
        state.ResumeTiming();

        processor.process(job, catalog);
    }
    // The mean over the iterations: 60 requests in 3 iterations are reported as 20.
    state.counters["requests/meeting"] =
        static_cast<double>(provider.requests().size()) / static_cast<double>(state.iterations());
}

} // namespace

// The argument is the meeting's length in hours, so linear growth shows as about three times the
// time at 3. Wall time is what counts, because waiting for the loopback server uses hardly any CPU
// time of this thread.
BENCHMARK(processOneMeeting)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
