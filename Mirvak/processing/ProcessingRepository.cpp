/*
 * Plans post-recording jobs and hands them out: a scan turns the settings and the archive's
 * meetings into catalog jobs, a claim picks one for a worker, and returns, exits and retries
 * change its state afterwards. The calls that take a reply run on one serial executor and deliver
 * either a value or the thrown error. A scan leaves behind the selected models, fingerprints,
 * allowed kinds and the automatic switch; claims and retries read these, so they follow the
 * settings of the last scan. One mutex guards that state, because the getters can be called from
 * outside the executor.
 */
#include "Mirvak/processing/ProcessingRepository.h"

#include "MirvakCore/processing/ProcessingFolders.h"
#include "Mirvak/assistant/LLMSummaryAPI.h"

#include "MirvakCore/analytics/SentimentPlanner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/PostRecordingProcessing.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "MirvakCore/processing/SpeakerReview.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <tuple>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

double now() { return Date::now().secondsSince1970; }

// stat follows symbolic links, so a link to an executable regular file passes. The regular-file
// test keeps out folders, whose execute bit only means that they may be entered.
bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// An incomplete session counts as finished too, so it can still be summarised. Only summaries ask
// for this; transcription and diarization are planned without it.
bool isFinished(const Meeting& meeting) {
    return meeting.state == SessionState::finalized || meeting.state == SessionState::incomplete;
}

// The path of the file URL a settings path makes: absolute paths stand as
// they are, relative ones are taken from the working folder.
std::string fileURLPath(const std::string& path) {
    // An unset path stays empty instead of being resolved against the working folder, so the
    // scan's test for a leading slash still rejects it.
    if (path.empty()) {
        return path;
    }
    // Only the text is normalised, symbolic links are not followed: from /work, "models/../a.bin"
    // becomes "/work/a.bin". Jobs store this string and retry compares it with the current
    // selection, so it has to be built the same way each time.
    return fs::absolute(fs::path(path)).lexically_normal().string();
}

// The optional Nemotron runtime is usable: an absolute executable Python
// and an absolute readable model folder.
void validateDiarizationPythonRuntime(const std::string& pythonPath, const std::string& modelPath) {
    struct stat status {};
    // Relative paths fail before the file system is asked. The model folder needs read permission
    // to be listed and execute permission for the files in it to be reached.
    const bool usable = fs::path(pythonPath).is_absolute() && isExecutableFile(pythonPath) &&
                        fs::path(modelPath).is_absolute() && ::stat(modelPath.c_str(), &status) == 0 &&
                        S_ISDIR(status.st_mode) && ::access(modelPath.c_str(), R_OK | X_OK) == 0;
    if (!usable) {
        throw CatalogError::invalid("Install the optional Nemotron runtime with script/setup_nemotron.py, then "
                                    "choose its Python executable and model folder in Processing settings.");
    }
}

} // namespace

// Members are initialised in the order the class declares them, so `catalogURL_` must stay
// declared ahead of `archive_`: it reads `archiveRoot` before the move empties it. The catalog
// itself is opened on first use, not here.
ProcessingRepository::ProcessingRepository(fs::path archiveRoot, APIKeyReader apiKey)
    : catalogURL_(Archive::supportRoot(archiveRoot) / "catalog.sqlite"), archive_(std::move(archiveRoot)),
      apiKey_(std::move(apiKey)), selectedDiarization_(DiarizationRuntime::coreML()),
      executor_(std::make_unique<SerialExecutor>()) {}

// Queued operations hold a bare `this`, so the executor is torn down first, while the mutex, the
// catalog and the other members they use still exist.
ProcessingRepository::~ProcessingRepository() {
    executor_.reset();
}

namespace {

// Runs `operation` and hands its value, or the error it threw, to `reply`.
template <class Value, class Operation>
void answer(const ProcessingScheduling::Reply<Value>& reply, Operation&& operation) {
    std::optional<ProcessingOutcome<Value>> outcome;
    try {
        outcome.emplace(operation());
    } catch (...) {
        outcome.emplace(std::current_exception());
    }
    // Called after the try block: inside it, a reply that throws would be called a second time
    // with its own error. An empty reply simply drops the outcome.
    if (reply) {
        reply(std::move(*outcome));
    }
}

} // namespace

// The preferences are copied into the task because the caller's object may be gone when it runs.
// The executor's stop token goes on to the scan, where a stop becomes an exception and so reaches
// the reply as a failed outcome.
void ProcessingRepository::refresh(const ProcessingPreferences& preferences, bool planning, Reply<Refresh> reply) {
    executor_->submit([this, preferences, planning, reply = std::move(reply)](std::stop_token stop) {
        answer<Refresh>(reply, [&] {
            ScanResult result = scan(preferences, planning, stop);
            return Refresh{std::move(result.jobs), std::move(result.issues), std::move(result.requestedMeetingIDs)};
        });
    });
}

void ProcessingRepository::requestSpeakerSummary(const ArchiveEntry& entry, const std::string& speakerID,
                                                 const SummaryPreferences& summary, bool confirmed,
                                                 Reply<std::string> reply) {
    // The entry, settings and confirmation are copied for the later run. The inner call has no
    // reply argument and therefore picks the synchronous overload below, which takes the lock
    // itself.
    executor_->submit([this, entry, speakerID, summary, confirmed, reply = std::move(reply)] {
        answer<std::string>(reply, [&] { return requestSpeakerSummary(entry, speakerID, summary, confirmed); });
    });
}

// Checks the request step by step, from the settings to the meeting and its transcript, and adds a
// job only when all checks pass. It works from the settings passed in and changes none of the
// selection the last scan left, so claims and retries go on using that selection.
std::string ProcessingRepository::requestSpeakerSummary(const ArchiveEntry& entry,
                                                        const std::string& speakerProfileID,
                                                        const SummaryPreferences& summary, bool confirmed) {
    std::lock_guard lock(mutex_);
    if (!summary.enabled) {
        throw CatalogError::invalid("Enable summaries in Processing settings first.");
    }
    // The meeting must lie in the live library, not in its trash.
    const fs::path root = fs::absolute(archive_.root()).lexically_normal();
    // Normalising removes ".." before the comparison: a folder given as <root>/x/../.trash/m is
    // judged as <root>/.trash/m and refused.
    const fs::path folder = fs::absolute(entry.directory).lexically_normal();
    const std::vector<fs::path> rootParts(root.begin(), root.end());
    const std::vector<fs::path> folderParts(folder.begin(), folder.end());
    // A trailing slash adds an empty last part: "/archive/" splits into "/", "archive" and "".
    // Left in place, that empty part would match no folder name and every meeting below the root
    // would be refused.
    auto withoutEmpty = [](std::vector<fs::path> parts) {
        std::erase_if(parts, [](const fs::path& part) { return part.empty(); });
        return parts;
    };
    const auto rootNames = withoutEmpty(rootParts);
    const auto folderNames = withoutEmpty(folderParts);
    // Whole path parts are compared, so /archive-old/m does not lie inside /archive. The size test
    // must come first, as it guards the index: for the root /archive and the folder /archive/m,
    // the part at index 2 is "m", whereas the root itself has no such part.
    const bool inside = folderNames.size() > rootNames.size() &&
                        std::equal(rootNames.begin(), rootNames.end(), folderNames.begin()) &&
                        folderNames[rootNames.size()] != ".trash";
    if (!inside) {
        throw CatalogError::invalid("Choose a meeting in the live archive.");
    }

    std::string model;
    std::string fingerprint;
    const bool local = summary.effectiveProvider() == SummaryProvider::local;
    if (!local) {
        const LLMProviderConfiguration configuration = SummaryProviderHandOver::configuration(summary);
        // Each provider other than the local executable needs the confirmation, a compatible
        // server included. It is asked for before the API key is looked up or the meeting is read,
        // so an unconfirmed request ends here without touching either.
        if (!confirmed) {
            const char* provider = configuration.provider == LLMProvider::openAI      ? "OpenAI"
                                   : configuration.provider == LLMProvider::anthropic ? "Anthropic"
                                                                                      : "the local model server";
            throw CatalogError::invalid(std::string("Confirm sending this speaker's attributed transcript to ") +
                                        provider + " first.");
        }
        std::tie(model, fingerprint) = resolveSummaryProvider(configuration);
    } else {
        if (!isExecutableFile(summary.executablePath) || !summary.modelPath.starts_with("/")) {
            throw CatalogError::invalid("Choose a local summary executable and model.");
        }
        // Hashed afresh on each request. The path given here may differ from the one last scanned,
        // so the scan's cached hash and its count of hashes are left alone.
        fingerprint = Archive::hash(summary.modelPath);
        model = summary.modelPath;
    }

    // The manifest is read again because the entry may be older than the disk. A folder that now
    // holds another meeting, or a meeting whose transcription has been switched off, is refused.
    const Meeting meeting = Archive::read(entry.directory);
    if (meeting.id() != entry.meeting.id() || !meeting.permitsTranscription() || !isFinished(meeting)) {
        throw CatalogError::invalid("Speaker summaries require a finished meeting with transcription enabled.");
    }
    const std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(entry.directory);
    const auto profiles = SpeakerReview::profiles(revisions);
    // The speaker is looked up in the revisions as they are now, since a later relabelling may
    // have dropped the attribution. A profile that is not an individual is refused even when its
    // id matches.
    const bool attributed = std::any_of(profiles.begin(), profiles.end(), [&](const MeetingSpeakerProfile& profile) {
        return profile.isIndividual && profile.id == speakerProfileID;
    });
    if (!attributed) {
        throw CatalogError::invalid("This speaker is no longer attributed in the latest transcript.");
    }
    const std::vector<TranscriptDocument> passages = SpeakerReview::documents(revisions, speakerProfileID);
    Catalog& catalog = openCatalog();
    // The meeting is registered before the job that names it, in the same order as in
    // `planMeeting`.
    catalog.ensureMeeting(meeting, entry.directory);
    // A local model passes 3 and any other provider 1, the same choice `planMeeting` makes for
    // whole-meeting summaries. The speaker id at the end is what sets this job apart from those.
    return SummaryPlanner::enqueue(passages, entry.directory, model, fingerprint, catalog, local ? 3 : 1,
                                   speakerProfileID);
}

// An empty optional in a successful outcome means that no job could be claimed; a failure arrives
// as an error instead.
void ProcessingRepository::claim(Reply<std::optional<ProcessingJob>> reply) {
    executor_->submit([this, reply = std::move(reply)] {
        answer<std::optional<ProcessingJob>>(reply, [&] { return claim(); });
    });
}

void ProcessingRepository::returnJob(const ProcessingJob& job, Reply<ProcessingDone> reply) {
    executor_->submit([this, job, reply = std::move(reply)] {
        answer<ProcessingDone>(reply, [&] {
            returnJob(job);
            return ProcessingDone{};
        });
    });
}

void ProcessingRepository::retry(const std::string& jobID, Reply<ProcessingDone> reply) {
    executor_->submit([this, jobID, reply = std::move(reply)] {
        answer<ProcessingDone>(reply, [&] {
            retry(jobID);
            return ProcessingDone{};
        });
    });
}

// An exit with status 0 takes the same way and gets its reply, although `fail` leaves the catalog
// untouched for it.
void ProcessingRepository::workerExited(const ProcessingJob& job, int status, Reply<ProcessingDone> reply) {
    executor_->submit([this, job, status, reply = std::move(reply)] {
        answer<ProcessingDone>(reply, [&] {
            fail(job, status);
            return ProcessingDone{};
        });
    });
}

// The caller must hold `mutex_`: nothing here stops two threads from both finding the pointer
// null. If opening throws, the pointer stays null and the next call tries again.
Catalog& ProcessingRepository::openCatalog() {
    if (!catalog_) {
        catalog_ = std::make_unique<Catalog>(catalogURL_);
    }
    return *catalog_;
}

// Returns a copy, so the next scan's clearing cannot affect the caller. A scan holds the same lock
// from start to end, so this call, like the two getters below, may wait as long as the scan takes.
std::set<ProcessingKind> ProcessingRepository::allowedKinds() const {
    std::lock_guard lock(mutex_);
    return allowedKinds_;
}

std::optional<std::string> ProcessingRepository::selectedSummaryFingerprint() const {
    std::lock_guard lock(mutex_);
    return selectedSummaryFingerprint_;
}

std::int64_t ProcessingRepository::modelHashes() const {
    std::lock_guard lock(mutex_);
    return modelHashes_;
}

// Path, modification time and size stand in for the content, so an unchanged model need not be
// hashed at each scan. A file of 1500 bytes changed at second 100.5 gives "/m/a.bin:100.5:1500".
// When stat fails, time and size are 0 and no error is raised here.
std::string ProcessingRepository::fileSignature(const fs::path& file) {
    struct stat status {};
    double modified = 0;
    std::int64_t size = 0;
    if (::stat(file.c_str(), &status) == 0) {
        modified = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
        size = static_cast<std::int64_t>(status.st_size);
    }
    return fmt::format("{}:{}:{}", file.string(), modified, size);
}

// Returns the model text stored in jobs first and the fingerprint second; both callers unpack the
// pair in that order. The key is only tested for presence and not handed on. A compatible server
// needs none, and a missing key reader counts as a missing key.
std::pair<std::string, std::string>
ProcessingRepository::resolveSummaryProvider(const LLMProviderConfiguration& configuration) {
    configuration.validate();
    if (configuration.provider != LLMProvider::openAICompatible) {
        const std::optional<std::string> key = apiKey_ ? apiKey_(configuration.provider) : std::nullopt;
        if (!key || key->empty()) {
            throw LLMError::missingAPIKey(configuration.provider);
        }
    }
    return {configuration.jobModel(), LLMSummaryAPI::modelFingerprint(configuration)};
}

// A meeting without a request, or whose request carries no fingerprint, counts as current.
// Otherwise the request must match the settings of the last scan: one confirmed under fingerprint
// "a" turns stale once a scan has seen "b". With no settings fingerprint to compare, the request
// is stale as well.
bool ProcessingRepository::requestIsCurrent(const Meeting& meeting) const {
    if (!meeting.postRecordingProcessing || !meeting.postRecordingProcessing->summarySettingsFingerprint) {
        return true;
    }
    return summarySettingsFingerprint_ &&
           *meeting.postRecordingProcessing->summarySettingsFingerprint == *summarySettingsFingerprint_;
}

bool ProcessingRepository::isSpeakerSummary(const ProcessingJob& job) const {
    return ProcessingPlanner::isSpeakerSummary(job.request);
}

// Takes the lock and leaves the work to the variant below, which the scan calls directly because
// it already holds the mutex.
std::set<std::string> ProcessingRepository::requestedMeetingIDs(const std::vector<ProcessingJob>& jobs) {
    std::lock_guard lock(mutex_);
    return requestedMeetingIDsLocked(jobs);
}

// A speaker summary makes its meeting count in any state, even when it has succeeded. Other jobs
// only put their folder on the list while they have not succeeded, failed ones included. The
// folders form a set, so a meeting with five open jobs has its manifest read once.
std::set<std::string> ProcessingRepository::requestedMeetingIDsLocked(const std::vector<ProcessingJob>& jobs) {
    std::set<std::string> ids;
    std::set<std::string> directories;
    for (const ProcessingJob& job : jobs) {
        if (isSpeakerSummary(job)) {
            ids.insert(job.request.meetingID);
        }
        if (job.state != ProcessingJobState::succeeded) {
            directories.insert(job.request.directory);
        }
    }
    for (const std::string& directory : directories) {
        // The try block sits inside the loop, so an unreadable manifest leaves out its own meeting
        // and the remaining folders are still looked at.
        try {
            const Meeting meeting = Archive::read(directory);
            // Any request counts: a stale one still has its transcription,
            // diarization and sentiment planned.
            if (meeting.postRecordingProcessing && meeting.permitsTranscription()) {
                ids.insert(meeting.id());
            }
        } catch (const std::exception&) {
        }
    }
    return ids;
}

// Rebuilds the selection that claims and retries work from, then plans jobs for each eligible
// meeting. Trouble with an optional feature or a single meeting adds an issue and the scan goes
// on; an unusable transcription setup throws, so the caller of `refresh` gets an error instead of
// a job list.
ProcessingRepository::ScanResult ProcessingRepository::scan(const ProcessingPreferences& preferences,
                                                            bool planning, const std::stop_token& stop) {
    std::lock_guard lock(mutex_);
    // The fingerprint stays empty until the model has been checked near the end. If the scan
    // returns or throws before that, retry refuses transcription jobs instead of comparing them
    // with a hash from earlier settings.
    selectedTranscription_ =
        SelectedTranscription{fileURLPath(preferences.transcriptionModelPath()), std::nullopt,
                              preferences.transcriptionLanguage()};
    Catalog& catalog = openCatalog();

    std::vector<std::string> issues;
    automaticProcessing_ = preferences.enabled;
    const SummaryPreferences summary = preferences.summarySettings();
    summarySettingsFingerprint_ = summary.settingsFingerprint();
    // Cleared before the archive is read, so a scan without planning, or one that fails while
    // listing sessions, leaves no kind allowed from earlier settings. The cached model hashes
    // survive, because they depend on the files and not on the settings.
    allowedKinds_.clear();
    selectedSummaryFingerprint_.reset();
    summaryModel_.reset();

    // Applied when a result is built, so planning can add issues freely. The earliest ones are
    // kept and those beyond the limit dropped.
    auto capped = [&] {
        if (issues.size() > issueLimit) {
            issues.resize(issueLimit);
        }
        return issues;
    };
    if (!planning) {
        auto jobs = catalog.processingJobs();
        // Must run before the list is moved into the result. Without planning no session is
        // listed, so the requested meetings are found through the jobs' own folders.
        requestedMeetingIDs_ = requestedMeetingIDsLocked(jobs);
        return {std::move(jobs), capped(), requestedMeetingIDs_};
    }

    // Asked between meetings, so a stop takes effect once the meeting in hand has been dealt with.
    // The exception leaves the scan and becomes the outcome of `refresh`.
    const auto stopped = [&] {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
    };
    const std::vector<Archive::Session> sessions = archive_.sessions(
        [&](const fs::path& location, const Error& error) {
            // Names the folder that holds the failing file: a location of /archive/m1/info.json is
            // reported under "m1".
            issues.push_back(location.parent_path().filename().string() + ": " + error.description());
        },
        stop);
    // A stale request still asks for the meeting's processing; only its
    // summary waits for the current settings (see `planMeeting`).
    std::vector<const Archive::Session*> eligible;
    // The list points into `sessions`, which must outlive it unchanged. With automatic processing
    // on, each session is eligible; with it off, only those carrying a request. Whether a meeting
    // permits transcription is tested later, in `planMeeting`.
    for (const Archive::Session& session : sessions) {
        if (automaticProcessing_ || session.second.postRecordingProcessing) {
            eligible.push_back(&session);
        }
    }

    // With automatic processing off, meetings without a request are still reconciled with the
    // catalog, but this loop enqueues no work for them. The third argument is true here and false
    // in `planMeeting`.
    if (!automaticProcessing_) {
        for (const auto& [directory, meeting] : sessions) {
            stopped();
            if (!meeting.postRecordingProcessing && meeting.permitsTranscription()) {
                ProcessingPlanner::reconcile(directory, catalog, true, [&, title = meeting.title()](const std::string& line) {
                    issues.push_back(title + ": " + line);
                });
            }
        }
    }

    bool speakerSummaries = false;
    // Built from speaker summaries and from the requests themselves. Unlike the path without
    // planning, a requested meeting counts here before it has a job and also after all its jobs
    // have succeeded.
    requestedMeetingIDs_.clear();
    for (const ProcessingJob& job : catalog.processingJobs()) {
        if (isSpeakerSummary(job)) {
            speakerSummaries = true;
            requestedMeetingIDs_.insert(job.request.meetingID);
        }
    }
    for (const Archive::Session* session : eligible) {
        if (session->second.postRecordingProcessing && session->second.permitsTranscription()) {
            requestedMeetingIDs_.insert(session->second.id());
        }
    }
    // A speaker summary keeps the scan going even without an eligible meeting: the code below must
    // still allow summaries and set their fingerprint, which a claim passes to the catalog and a
    // retry insists on.
    if (eligible.empty() && !speakerSummaries) {
        return {catalog.processingJobs(), capped(), requestedMeetingIDs_};
    }

    // Transcription is the base; each further kind joins only when its setting is on and its own
    // checks have passed. A failed check becomes an issue and the remaining kinds are still
    // considered.
    allowedKinds_ = {ProcessingKind::transcription};
    const DiarizationPreferences diarization = preferences.diarizationSettings();
    // Chosen even when diarization is off, because claims and retries compare the fingerprint of a
    // diarization job with it.
    selectedDiarization_ = diarization.effectiveEngine() == DiarizationEngine::python ? DiarizationRuntime::python()
                                                                                      : DiarizationRuntime::coreML();
    if (diarization.enabled) {
        try {
            if (diarization.effectiveEngine() == DiarizationEngine::python) {
                validateDiarizationPythonRuntime(diarization.pythonPath, diarization.modelPath);
            }
            allowedKinds_.insert(ProcessingKind::diarization);
        } catch (const std::exception& error) {
            issues.push_back("Speaker diarization: " + describe(error));
        }
    }
    if (preferences.sentimentEnabled()) {
        allowedKinds_.insert(ProcessingKind::sentiment);
    }

    if (summary.enabled) {
        if (summary.effectiveProvider() == SummaryProvider::local) {
            if (!isExecutableFile(summary.executablePath) || !summary.modelPath.starts_with("/")) {
                issues.push_back("Summaries: Choose a local summary executable and model");
            } else {
                try {
                    const std::string signature = fileSignature(summary.modelPath);
                    // An unchanged file is hashed once and its hash reused by later scans. The
                    // signature is stored after the hash, so when hashing throws, the old
                    // signature still differs and the next scan tries again.
                    if (!summarySignature_ || *summarySignature_ != signature || !summaryHash_) {
                        summaryHash_ = Archive::hash(summary.modelPath);
                        ++modelHashes_;
                        summarySignature_ = signature;
                    }
                    // Model and fingerprint are set only after hashing has succeeded.
                    // `planMeeting` needs both, so a failure leaves them empty and holds back
                    // summaries alone.
                    summaryModel_ = fileURLPath(summary.modelPath);
                    selectedSummaryFingerprint_ = summaryHash_;
                    allowedKinds_.insert(ProcessingKind::summary);
                } catch (const std::exception& error) {
                    issues.push_back("Summaries: " + describe(error));
                }
            }
        } else {
            try {
                const LLMProviderConfiguration configuration = SummaryProviderHandOver::configuration(summary);
                // Validates the configuration and looks for the key before anything is assigned.
                // If it throws, for instance because the key is missing, both summary fields stay
                // empty, the issue is reported and transcription is still planned.
                auto [model, fingerprint] = resolveSummaryProvider(configuration);
                summaryModel_ = model;
                selectedSummaryFingerprint_ = fingerprint;
                allowedKinds_.insert(ProcessingKind::summary);
            } catch (const std::exception& error) {
                issues.push_back("Summaries: " + describe(error));
            }
        }
    }

    // Only speaker summaries are left to serve here. They read existing transcripts, so they must
    // not fail over a missing FFmpeg or transcription model.
    if (eligible.empty()) {
        return {catalog.processingJobs(), capped(), requestedMeetingIDs_};
    }

    // From here on a problem throws instead of adding an issue, because no meeting can be planned
    // without a working transcription setup.
    const TranscriptionEngine engine = preferences.effectiveTranscriptionEngine();
    if (engine == TranscriptionEngine::parakeet) {
        preferences.liveTranscriptionSettings().validate();
    }
    // FFmpeg is required with each engine, the Whisper executable only when Whisper is selected.
    if ((engine == TranscriptionEngine::whisper && !isExecutableFile(preferences.whisperPath)) ||
        !isExecutableFile(preferences.ffmpegPath)) {
        throw CatalogError::invalid("Choose an installed FFmpeg executable and verify the selected transcription "
                                    "runtime in Processing settings");
    }
    const std::string model = fileURLPath(preferences.transcriptionModelPath());
    std::string fingerprint;
    // The on-device engine supplies its own fingerprint, so the model path is neither checked nor
    // hashed for it.
    if (engine == TranscriptionEngine::onDeviceSpeech) {
        fingerprint = OnDeviceSpeechModel::fingerprint();
    } else {
        if (!model.starts_with("/") || ::access(model.c_str(), R_OK) != 0 || fs::is_directory(model)) {
            throw CatalogError::invalid("Choose a readable transcription model in Processing settings");
        }
        const std::string signature = fileSignature(model);
        // Same caching as for the summary model. Replacing the file changes its time or size,
        // which leads to one new hash and raises the count by one.
        if (!modelSignature_ || *modelSignature_ != signature) {
            modelHash_ = Archive::hash(model);
            ++modelHashes_;
            modelSignature_ = signature;
        }
        if (!modelHash_) {
            throw CatalogError::invalid("Model fingerprint is unavailable");
        }
        fingerprint = *modelHash_;
    }
    // Completes the selection. `planMeeting` dereferences the fingerprint without testing it, so
    // this line has to run before the loop.
    selectedTranscription_ = SelectedTranscription{model, fingerprint, preferences.transcriptionLanguage()};

    for (const Archive::Session* session : eligible) {
        stopped();
        planMeeting(session->first, session->second, preferences, issues);
    }
    // The jobs are read again so that the answer includes those just planned.
    return {catalog.processingJobs(), capped(), requestedMeetingIDs_};
}

// Takes one meeting as far as its finished work allows: transcription, then diarization, then
// sentiment and the summary. Later stages read what earlier ones saved, so a meeting usually needs
// several scans, one after each finished stage. Errors from a stage become issues headed by the
// meeting's title and do not end the scan. The caller holds the lock and has opened the catalog.
void ProcessingRepository::planMeeting(const fs::path& directory, const Meeting& meeting,
                                       const ProcessingPreferences& preferences, std::vector<std::string>& issues) {
    Catalog& catalog = *catalog_;
    auto report = [&](const std::string& text) { issues.push_back(meeting.title() + ": " + text); };
    try {
        catalog.ensureMeeting(meeting, directory);
    } catch (const std::exception& error) {
        report(describe(error));
        return;
    }
    // The meeting is registered in the catalog even when its transcription is off; only the
    // planning stops here.
    if (!meeting.permitsTranscription()) {
        return;
    }
    try {
        ProcessingPlanner::reconcile(directory, catalog, false, report);
    } catch (const std::exception& error) {
        report(describe(error));
        return;
    }
    std::vector<std::string> transcriptionJobs;
    try {
        // The language setting is passed on for Whisper alone; the other engines get "auto".
        const std::string language =
            preferences.effectiveTranscriptionEngine() == TranscriptionEngine::whisper ? preferences.language : "auto";
        transcriptionJobs = ProcessingPlanner::enqueue(meeting, directory, selectedTranscription_->model,
                                                       *selectedTranscription_->fingerprint, language, catalog,
                                                       report);
    } catch (const std::exception& error) {
        report(describe(error));
        return;
    }

    // Diarization of every audio source's latest revision; sentiment and
    // summaries wait for it, so that they read the speaker-labelled
    // revisions.
    bool pendingDiarization = false;
    if (allowedKinds_.contains(ProcessingKind::diarization)) {
        try {
            std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(directory);
            for (const Source& source : meeting.sources) {
                if (source.kind != "audio") {
                    continue;
                }
                std::optional<TranscriptDocument> relabelled;
                // Tried once without the lock, so a source with nothing to relabel does not take
                // it. This first result is discarded and only the one made under the lock is
                // saved.
                if (DiarizationRules::relabel(revisions, source.id)) {
                    // Made again under the meeting's write lock, so that it
                    // builds on what is still the newest revision; the
                    // catalog is written once the lock is released.
                    const TranscriptArtifacts::WriteLock lock(directory);
                    revisions = TranscriptArtifacts::loadAll(directory);
                    relabelled = DiarizationRules::relabel(revisions, source.id);
                    if (relabelled) {
                        TranscriptArtifacts::save(*relabelled, directory);
                        // Appended so that the search below finds the new revision without loading
                        // the folder again.
                        revisions.push_back(*relabelled);
                    }
                }
                if (relabelled) {
                    // The revision is already on disk at this point, so a failed index is reported
                    // and the source still goes on to diarization.
                    try {
                        catalog.index(*relabelled);
                    } catch (const std::exception& error) {
                        report("Speaker labels saved; search indexing needs attention: " + describe(error));
                    }
                }
                // Searches from the back, which makes the last matching revision in the list the
                // newest. A source that has no transcript yet is skipped.
                const auto latest = std::find_if(revisions.rbegin(), revisions.rend(), [&](const auto& revision) {
                    return revision.sourceID == source.id;
                });
                if (latest == revisions.rend()) {
                    continue;
                }
                const auto jobID =
                    DiarizationRules::enqueue(*latest, meeting, directory, catalog, selectedDiarization_);
                if (!jobID) {
                    continue;
                }
                // The id alone does not tell whether work is left, so the state is looked up.
                // Queued or running holds back the later stages; a failed diarization does not, so
                // the meeting can still be summarised.
                for (const ProcessingJob& job : catalog.processingJobs()) {
                    if (job.id == *jobID && (job.state == ProcessingJobState::queued ||
                                             job.state == ProcessingJobState::running)) {
                        pendingDiarization = true;
                    }
                }
            }
        } catch (const std::exception& error) {
            report("Speaker diarization: " + describe(error));
        }
    }
    // One open source holds back the whole meeting: with two sources, one labelled and one still
    // queued, neither sentiment nor a summary is planned until a later scan finds no diarization
    // open.
    if (pendingDiarization) {
        return;
    }

    // One sentiment reading per newest revision of each audio source, after
    // the speaker labels so that it reads the labelled revisions.
    if (allowedKinds_.contains(ProcessingKind::sentiment)) {
        try {
            // Loaded again because the diarization step may have saved relabelled revisions, and
            // its own list ended with that block.
            SentimentPlanner::enqueue(TranscriptArtifacts::loadAll(directory), meeting, directory, catalog);
        } catch (const std::exception& error) {
            report("Sentiment signals: " + describe(error));
        }
    }

    // A summary only for a request confirmed under the current summary
    // settings.
    if (!summaryModel_ || !selectedSummaryFingerprint_ || !isFinished(meeting) || !requestIsCurrent(meeting)) {
        return;
    }
    try {
        // `byID` points into this list, so the list must stay unchanged while the map is in use.
        const std::vector<ProcessingJob> jobs = catalog.processingJobs();
        std::set<std::string> covered;
        std::map<std::string, const ProcessingJob*> byID;
        for (const ProcessingJob& job : jobs) {
            byID[job.id] = &job;
            if (std::find(transcriptionJobs.begin(), transcriptionJobs.end(), job.id) != transcriptionJobs.end()) {
                covered.insert(job.request.sourceID);
            }
        }
        std::string missing;
        // Each source that is to be transcribed must be covered by one of the jobs planned above.
        // With sources s1, s2 and s3 and a job for s1 only, the issue names "s2, s3" and the
        // summary waits.
        for (const std::string& source : ProcessingPlanner::transcriptionSourceIDs(meeting)) {
            if (!covered.contains(source)) {
                missing += (missing.empty() ? "" : ", ") + source;
            }
        }
        if (!missing.empty()) {
            report("Summary waiting for missing source input: " + missing);
            return;
        }
        if (transcriptionJobs.empty()) {
            return;
        }
        // A single queued, running or failed transcription postpones the summary, so that it does
        // not describe only part of the meeting.
        for (const std::string& id : transcriptionJobs) {
            const auto job = byID.find(id);
            if (job == byID.end() || job->second->state != ProcessingJobState::succeeded) {
                return;
            }
        }
        const std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(directory);
        std::map<std::string, const TranscriptDocument*> revisionByID;
        for (const TranscriptDocument& revision : revisions) {
            revisionByID[revision.id] = &revision;
        }
        // The root of a revision's chain: its machine revision, stored
        // under the transcription job's id.
        auto root = [&](const TranscriptDocument& revision) {
            // Walks back through the parents: if c was made from b and b from a, the root of c is
            // a. A parent that is not on disk ends the walk at the last revision found, and
            // `visited` ends it when the chain loops.
            const TranscriptDocument* current = &revision;
            std::set<std::string> visited{current->id};
            while (current->parentVersionID) {
                const auto parent = revisionByID.find(*current->parentVersionID);
                if (parent == revisionByID.end() || !visited.insert(parent->first).second) {
                    break;
                }
                current = parent->second;
            }
            return current->id;
        };
        std::vector<TranscriptDocument> picked;
        // Takes the newest revision that descends from each current transcription job. Revisions
        // rooted in another job, such as one for a different model, are passed over even when they
        // are newer.
        for (const std::string& id : transcriptionJobs) {
            const auto newest = std::find_if(revisions.rbegin(), revisions.rend(),
                                             [&](const TranscriptDocument& revision) { return root(revision) == id; });
            if (newest != revisions.rend()) {
                picked.push_back(*newest);
            }
        }
        // A revision relabelled since a summary was made keeps the speaker
        // runs that summary read, so a relabel alone plans no new summary.
        picked = SummaryPlanner::preferringSummarizedSpeakerRuns(picked, revisions, directory);
        const bool anyUtterance = std::any_of(picked.begin(), picked.end(),
                                              [](const TranscriptDocument& revision) {
                                                  return !revision.utterances.empty();
                                              });
        // A job without a matching revision was skipped above, so two jobs with one picked
        // revision mean that a transcript is lacking and the summary is not planned. Transcripts
        // without a single utterance give nothing to summarise.
        if (picked.size() != transcriptionJobs.size() || !anyUtterance) {
            return;
        }
        const bool local = preferences.summarySettings().effectiveProvider() == SummaryProvider::local;
        SummaryPlanner::enqueue(picked, directory, *summaryModel_, *selectedSummaryFingerprint_, catalog,
                                local ? 3 : 1);
    } catch (const std::exception& error) {
        report(describe(error));
    }
}

// Reads the manifest behind each job again to decide which ones may run, then lets the catalog
// choose among them. A request or permission changed since the last scan therefore takes effect at
// once, whereas models and allowed kinds are those of that scan.
std::optional<ProcessingJob> ProcessingRepository::claim() {
    std::lock_guard lock(mutex_);
    Catalog& catalog = openCatalog();
    std::set<std::string> claimable;
    for (const ProcessingJob& job : catalog.processingJobs()) {
        std::optional<Meeting> meeting;
        try {
            meeting = Archive::read(job.request.directory);
        } catch (const std::exception&) {
            continue;
        }
        // The folder now holds another meeting, so a job planned for the earlier one must not run
        // on it.
        if (meeting->id() != job.request.meetingID) {
            continue;
        }
        // Only a summary needs the request confirmed under the current
        // summary settings.
        const bool runsForMeeting =
            PostRecordingProcessing::isEligible(*meeting, automaticProcessing_) &&
            (job.request.kind != ProcessingKind::summary || requestIsCurrent(*meeting));
        // A speaker summary was asked for by itself, so it may run with automatic processing off
        // and under a stale meeting request. It still needs a finished meeting that permits
        // transcription.
        const bool speakerSummary =
            meeting->permitsTranscription() && isFinished(*meeting) && isSpeakerSummary(job);
        if (!runsForMeeting && !speakerSummary) {
            continue;
        }
        // A job planned for the other diarization engine is passed over and stays in the queue; it
        // can be claimed after a scan with that engine selected.
        if (job.request.kind == ProcessingKind::diarization &&
            job.request.modelFingerprint != selectedDiarization_.fingerprint) {
            continue;
        }
        claimable.insert(job.id);
    }
    std::optional<std::string> model;
    std::optional<std::string> fingerprint;
    std::optional<std::string> language;
    if (selectedTranscription_) {
        model = selectedTranscription_->model;
        fingerprint = selectedTranscription_->fingerprint;
        language = selectedTranscription_->language;
    }
    // The ids were filtered by meeting and diarization engine only. The allowed kinds, the summary
    // fingerprint and the transcription model and language go along so that the catalog can apply
    // them too.
    return catalog.claimJob(now(), leaseSeconds, claimable, allowedKinds_, selectedSummaryFingerprint_, model,
                            fingerprint, language);
}

void ProcessingRepository::returnJob(const ProcessingJob& job) {
    std::lock_guard lock(mutex_);
    // A job without a lease token holds no claim to give back, so the call ends quietly and the
    // reply still reports success.
    if (!job.leaseToken) {
        return;
    }
    openCatalog().returnJob(job.id, *job.leaseToken, now());
}

void ProcessingRepository::fail(const ProcessingJob& job, std::int32_t exitStatus) {
    std::lock_guard lock(mutex_);
    // Status 0 is no failure, and without a lease token there is no claim to fail; either way the
    // catalog stays as it is. Status 139, by contrast, is stored as "Processing worker exited with
    // status 139; inspect its log".
    if (exitStatus == 0 || !job.leaseToken) {
        return;
    }
    openCatalog().failJob(job.id, *job.leaseToken,
                          fmt::format("Processing worker exited with status {}; inspect its log", exitStatus), now(),
                          retryDelay);
}

// Passes only when the last scan allowed summaries and arrived at the very fingerprint the job was
// planned with, so a retry cannot run under another model. The caller holds the lock.
void ProcessingRepository::summaryCheck(const ProcessingJob& job) const {
    if (!allowedKinds_.contains(ProcessingKind::summary) || !selectedSummaryFingerprint_ ||
        job.request.modelFingerprint != *selectedSummaryFingerprint_) {
        throw CatalogError::invalid("Enable the original summary provider and verify its configuration before "
                                    "retrying.");
    }
}

// Covers two cases: a job of the meeting's regular processing, checked by kind against the last
// scan's selection, and a speaker summary that stands on its own and needs only its provider. An
// unknown id, or a job that has not failed, returns without an error; a refusal throws a message
// telling the user what to change.
void ProcessingRepository::retry(const std::string& jobID) {
    std::lock_guard lock(mutex_);
    Catalog& catalog = openCatalog();
    std::optional<ProcessingJob> found;
    for (ProcessingJob& job : catalog.processingJobs()) {
        if (job.id == jobID) {
            found = std::move(job);
            break;
        }
    }
    if (!found) {
        return;
    }
    const ProcessingJob& job = *found;
    // An error while reading the manifest goes to the caller here, whereas a claim just skips the
    // job: a retry was asked for by name and has to be answered.
    const Meeting meeting = Archive::read(job.request.directory);
    if (meeting.id() != job.request.meetingID || !meeting.permitsTranscription()) {
        throw CatalogError::invalid("Transcription is disabled for this meeting.");
    }
    const bool current = requestIsCurrent(meeting);
    const bool speakerSummary = isSpeakerSummary(job);
    const bool summary = job.request.kind == ProcessingKind::summary;
    // Settings changed since the request was confirmed: only a summary
    // waits for a new confirmation.
    if (!current && summary && !speakerSummary) {
        throw CatalogError::invalid("Processing settings changed. Run the action again, or request processing from "
                                    "this meeting's review before retrying.");
    }
    // A speaker summary under a stale request fails the first half of this test, since it is a
    // summary and not current. It then takes the else branch, where its provider is still checked.
    if ((current || !summary) && PostRecordingProcessing::isEligible(meeting, automaticProcessing_)) {
        // Tested before the settings, so asking again for a job that is already queued or running
        // raises no complaint about models.
        if (job.state != ProcessingJobState::failed) {
            return;
        }
        switch (job.request.kind) {
        case ProcessingKind::transcription:
            if (!selectedTranscription_ || !selectedTranscription_->fingerprint) {
                throw CatalogError::invalid(
                    "Verify the transcription model before retrying. Check the transcription model in Processing "
                    "settings, wait for recording or thermal pauses to end, then check the queue.");
            }
            // All three must match for the retry to repeat the same work. A job planned with
            // language "en" is refused while "de" is selected, even if the model file is the same.
            if (job.request.model != selectedTranscription_->model ||
                job.request.modelFingerprint != *selectedTranscription_->fingerprint ||
                job.request.language != selectedTranscription_->language) {
                throw CatalogError::invalid(
                    "This transcription uses a different model or language. Select its original model and language "
                    "in Processing settings before retrying; work for the current settings is queued separately.");
            }
            break;
        case ProcessingKind::sentiment:
            if (!allowedKinds_.contains(ProcessingKind::sentiment)) {
                throw CatalogError::invalid(
                    "Turn on sentiment signals in Processing settings before retrying this analysis.");
            }
            break;
        case ProcessingKind::diarization:
            if (!allowedKinds_.contains(ProcessingKind::diarization)) {
                throw CatalogError::invalid("Enable Nemotron and verify its runtime before retrying diarization.");
            }
            if (job.request.modelFingerprint != selectedDiarization_.fingerprint) {
                throw CatalogError::invalid(
                    "This speaker analysis was scheduled for another Nemotron engine. Select that engine in "
                    "Processing settings to retry it; work for the current engine is queued separately.");
            }
            break;
        case ProcessingKind::summary:
            summaryCheck(job);
            break;
        }
    } else {
        if (!speakerSummary) {
            throw CatalogError::invalid(
                "Automatic processing is off. Turn it on in Processing settings, or open this meeting and choose "
                "Transcribe to process only this meeting.");
        }
        // Same rule as in the first branch: only a failed job is queued again, and the provider is
        // checked after that.
        if (job.state != ProcessingJobState::failed) {
            return;
        }
        summaryCheck(job);
    }
    // The stored model text tells a provider's job from a local one, whose model is a file path.
    // The folder kept under the job's id is removed before the job is queued again; if the removal
    // throws, the job stays failed and the retry can be repeated.
    if (summary && LLMProviderConfiguration::fromJobModel(job.request.model)) {
        removeProcessingFolder(job.request.directory, fs::path("openai-attempts") / job.id);
    }
    catalog.retryJob(job.id, now());
}

} // namespace mirvak
