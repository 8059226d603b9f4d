#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class Catalog;
class ProcessingControl;
struct ProcessingJob;
struct SummaryDocument;
struct SummaryEvidence;

// Runs one summary job with a local language model inside the processing
// worker: loads the job's frozen input, cuts its evidence into prompts of
// at most 5000 bytes, summarises each with the local engine, reduces the
// section summaries round by round until one document remains, validates
// it against the transcripts and publishes it as the job's summary revision
// inside the catalog's publication of the job. A job whose revision was
// published before succeeds again without inference.
//
// The engine is the configured llama.cpp tool, started once per prompt
// (`llama-cli` and anything not named exactly "llama-server"):
//   -m <model> -f <prompt.txt> -jf <schema.json> --single-turn
//   --no-display-prompt --log-disable --no-perf --reasoning off
//   --skip-chat-parsing --no-context-shift --temp 0 --seed 1 -c 8192
//   -n 2048 -t 4
// A tool named exactly "llama-server" is started once per job instead, as a
// child of the helper supervisor, listening on a Unix socket of a private
// temporary folder (/tmp/mv-summary-<UUID>, mode 0700, with the run's key
// and its header line), and asked through the local summary server client;
// its output goes to `server.log` of the work folder. The server is
// stopped, and the temporary folder removed, however the run ends.
// Each inference works in `map-<i>/` or `reduce-<r>-<j>/` of the attempt's
// work folder `processing/work/<job id>-<lease token>/` (prompt.txt,
// schema.json, response.log); the folder stays after a failure for
// inspection and is removed after a successful publication.
//
// Refusals are `CatalogError` (invalid) with fixed texts; a stop of the
// worker arrives as `ProcessingInterrupted`. Runs on the worker's job
// thread.
class SummaryProcessor {
public:
    static constexpr std::int64_t promptByteBudget = 5000;
    static constexpr double serverReadinessSeconds = 180;
    static constexpr double serverRequestSeconds = 300;

    SummaryProcessor(std::filesystem::path executable, std::shared_ptr<ProcessingControl> control,
                     std::optional<std::filesystem::path> supervisor = std::nullopt);

    void run(const ProcessingJob& job, Catalog& catalog);

private:
    struct Context;

    SummaryDocument inference(const Context& context, const std::string& id,
                              const std::vector<SummaryEvidence>& evidence, const std::filesystem::path& folder);
    SummaryDocument mapReduce(const Context& context);
    // The map-reduce with a model server that lives as long as it does.
    SummaryDocument serverRun(Context& context);

    std::filesystem::path executable_;
    std::shared_ptr<ProcessingControl> control_;
    std::optional<std::filesystem::path> supervisor_;
};

} // namespace mirvak
