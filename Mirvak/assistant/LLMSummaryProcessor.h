#pragma once

#include "Mirvak/assistant/LLMSummaryAPI.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Catalog;
class ProcessingControl;
struct ProcessingJob;
struct ProcessingRequest;
struct SummaryDocument;
struct SummaryEvidence;

// Runs one summary job against an AI provider inside the processing worker
// (one processor per job; its configuration is the API client's).
//
// `process`, in order: admission (summary kind with a lease; the job's
// model text and fingerprint still those of this configuration; the
// meeting readable, permitting transcription, the request's own and
// finished); the job's input snapshot and the meeting's saved summaries;
// recovery of a summary an unfinished run of this job already saved
// (published again without any request); the prompt version; the attempt
// marker; the sections (at most 32, 180000 bytes each), one request each,
// reduced level by level (at most 64 requests in all); identity,
// validation and publication with the job's success in one catalog
// transaction while the lease holds.
//
// Files in the meeting folder:
//   processing/openai-attempts/<job id>       the attempt marker: the
//     lease token of the first run that got past admission. Created
//     exclusively (no link followed) and flushed with its folder before the
//     first request; it is never removed here, so a later run of the job
//     (the worker's automatic retry, a takeover after a crash) stops with
//     "This <P> summary was previously attempted. …" without contacting the
//     provider. A manual retry deletes it.
//   processing/openai-usage/<job id>-<token>/map-<i>/usage.json and
//     …/reduce-<level>-<batch>/usage.json: one receipt per request that got
//     an answer, usable or not.
//
// Every refusal is `CatalogError::invalid` with the user's text; a stop is
// `ProcessingInterrupted`; everything else passes unchanged. Runs on the
// worker's job thread; pause and stop are honoured at checkpoints between
// steps, and a stop also aborts a request in flight.
class LLMSummaryProcessor {
public:
    static constexpr std::int64_t sectionByteBudget = 180000;
    static constexpr std::int64_t sectionLimit = 32;
    static constexpr std::int64_t requestLimit = LLMSummaryAPI::requestLimit;

    // Writes the marker's bytes to its freshly created file. The real one
    // writes them all and flushes the file; tests put a failing one in.
    using MarkerWriter = std::function<void(int descriptor, std::string_view bytes, const std::filesystem::path&)>;

    LLMSummaryProcessor(LLMSummaryAPI api, std::shared_ptr<ProcessingControl> control,
                        MarkerWriter writeMarker = {});

    // Whether a queued job is an API summary job: a summary whose model
    // text is an AI provider's job model.
    static bool handles(const ProcessingRequest& request);

    // Returns once the summary is published and the job marked succeeded.
    void process(const ProcessingJob& job, Catalog& catalog);

    // "OpenAI", "Anthropic" or "The local model server" at the start of a
    // sentence; mid-sentence the local server reads "local model server".
    std::string providerName() const;

private:
    struct Run;

    std::string providerNameInSentence() const;
    void createMarker(const std::filesystem::path& meeting, const ProcessingJob& job) const;
    SummaryDocument buildSummary(const Run& run);
    SummaryDocument requestPart(const Run& run, const std::string& id, const std::vector<SummaryEvidence>& evidence);

    LLMSummaryAPI api_;
    std::shared_ptr<ProcessingControl> control_;
    MarkerWriter writeMarker_;
};

} // namespace mirvak
