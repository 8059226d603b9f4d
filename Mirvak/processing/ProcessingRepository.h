#pragma once

#include "Mirvak/processing/ProcessingScheduling.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/catalog/ProcessingKind.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"
#include "MirvakCore/llm/LLMProvider.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

class Catalog;
class SerialExecutor;
class Meeting;
struct LLMProviderConfiguration;
struct ProcessingPreferences;

// The application's queue of post-recording work over the catalog's job
// table of one library. A scan refreshes a snapshot of what may run under
// the current processing settings (the job kinds allowed, the transcription
// model with its fingerprint, the diarization runtime, the summary model)
// and, when asked, plans jobs for every meeting that needs them; claims,
// returns, failures and retries then act on single jobs under that
// snapshot. The job table is shared with the processing workers (other
// processes): leases and immediate transactions of the catalog keep each
// job with exactly one holder.
//
// Fingerprints tie work to its settings. A meeting's processing request
// remembers the summary settings it was confirmed under; when they no
// longer match the current ones, only its summary waits (for a new
// confirmation): transcription, diarization and sentiment do not depend on
// summary settings and run as for any other requested meeting.
//
// One operation runs at a time: the synchronous operations take a lock
// (callers block), and the coordinator's asynchronous ones run on the
// repository's own serial executor and answer there. The catalog is opened
// by the first operation that needs it and kept. Refusals are
// `CatalogError` (invalid) with the sentence the user sees.
class ProcessingRepository : public ProcessingScheduling {
public:
    // Reads a provider's API key; absent when none is saved.
    using APIKeyReader = std::function<std::optional<std::string>(LLMProvider)>;

    struct ScanResult {
        std::vector<ProcessingJob> jobs;
        std::vector<std::string> issues; // at most the first 20
        std::set<std::string> requestedMeetingIDs;
    };

    static constexpr double leaseSeconds = 60;
    static constexpr double retryDelay = 30;
    static constexpr std::size_t issueLimit = 20;

    // `apiKey` absent: no key can be read (every AI provider that needs
    // one is reported as lacking it).
    explicit ProcessingRepository(std::filesystem::path archiveRoot, APIKeyReader apiKey = {});
    ~ProcessingRepository() override;

    // --- The coordinator's queue: each runs the synchronous operation of
    // the same meaning on the executor and answers with its outcome.
    void refresh(const ProcessingPreferences& preferences, bool planning, Reply<Refresh> reply) override;
    void requestSpeakerSummary(const ArchiveEntry& entry, const std::string& speakerID,
                               const SummaryPreferences& summary, bool confirmed, Reply<std::string> reply) override;
    void claim(Reply<std::optional<ProcessingJob>> reply) override;
    void returnJob(const ProcessingJob& job, Reply<ProcessingDone> reply) override;
    void retry(const std::string& jobID, Reply<ProcessingDone> reply) override;
    void workerExited(const ProcessingJob& job, int status, Reply<ProcessingDone> reply) override;

    // The library's catalog.sqlite.
    const std::filesystem::path& catalogURL() const { return catalogURL_; }

    // Refreshes the snapshot and, with `planning`, plans jobs. Ends with an
    // error for an unusable catalog, library, transcription runtime or
    // model; problems of single meetings and optional kinds become issue
    // lines.
    // Ends with `CancellationError` once a stop is requested on `stop` (the
    // repository is going away), between two meetings.
    ScanResult scan(const ProcessingPreferences& preferences, bool planning, const std::stop_token& stop = {});
    // Meetings with requested work among the jobs' meetings.
    std::set<std::string> requestedMeetingIDs(const std::vector<ProcessingJob>& jobs);

    // Leases the next job that may run under the snapshot for 60 seconds.
    std::optional<ProcessingJob> claim();
    // Gives a leased job back without counting the attempt.
    void returnJob(const ProcessingJob& job);
    // Records a worker's exit with a non-zero status as a failed attempt
    // (retried after 30 seconds while attempts remain).
    void fail(const ProcessingJob& job, std::int32_t exitStatus);
    // Puts a failed job back into the queue, or refuses when it could not
    // run under the current settings.
    void retry(const std::string& jobID);

    // Queues a summary of one attributed speaker's passages of a finished
    // meeting, on the user's request (and, for a cloud provider, their
    // confirmation); returns the job id.
    std::string requestSpeakerSummary(const ArchiveEntry& entry, const std::string& speakerProfileID,
                                      const SummaryPreferences& summary, bool confirmed);

    // The model and fingerprint a summary job of this provider is planned
    // with. Throws the configuration's `LLMError`s, and
    // `LLMError::missingAPIKey` when the provider needs a key and none is
    // saved.
    std::pair<std::string, std::string> resolveSummaryProvider(const LLMProviderConfiguration& configuration);

    // "<path>:<modification time>:<size>": a model file is hashed again
    // only when this changes.
    static std::string fileSignature(const std::filesystem::path& file);

    // The snapshot, for the views and tests.
    std::set<ProcessingKind> allowedKinds() const;
    std::optional<std::string> selectedSummaryFingerprint() const;
    // How many model files the repository has hashed so far.
    std::int64_t modelHashes() const;

private:
    struct SelectedTranscription {
        std::string model;
        std::optional<std::string> fingerprint;
        std::string language;
    };

    Catalog& openCatalog();
    bool requestIsCurrent(const Meeting& meeting) const;
    bool isSpeakerSummary(const ProcessingJob& job) const;
    std::set<std::string> requestedMeetingIDsLocked(const std::vector<ProcessingJob>& jobs);
    void planMeeting(const std::filesystem::path& directory, const Meeting& meeting,
                     const ProcessingPreferences& preferences, std::vector<std::string>& issues);
    void summaryCheck(const ProcessingJob& job) const;

    std::filesystem::path catalogURL_;
    Archive archive_;
    std::unique_ptr<Catalog> catalog_;
    APIKeyReader apiKey_;

    std::optional<std::string> modelSignature_;
    std::optional<std::string> modelHash_;
    DiarizationRuntime selectedDiarization_;
    std::optional<SelectedTranscription> selectedTranscription_;
    std::optional<std::string> summarySignature_;
    std::optional<std::string> summaryHash_;
    std::optional<std::string> selectedSummaryFingerprint_;
    std::optional<std::string> summaryModel_;
    std::set<ProcessingKind> allowedKinds_{ProcessingKind::transcription};
    bool automaticProcessing_ = true;
    std::set<std::string> requestedMeetingIDs_;
    std::optional<std::string> summarySettingsFingerprint_;
    std::int64_t modelHashes_ = 0;

    mutable std::recursive_mutex mutex_;
    // Last member: destroyed first, so no queued operation outlives the
    // state it works on.
    std::unique_ptr<SerialExecutor> executor_;
};

} // namespace mirvak
