#include "Mirvak/processing/ProcessingWorker.h"

#include "Mirvak/assistant/LLMAPIKeyStore.h"
#include "Mirvak/assistant/LLMSummaryAPI.h"
#include "Mirvak/assistant/LLMSummaryProcessor.h"
#include "Mirvak/processing/DiarizationProcessor.h"
#include "Mirvak/processing/SentimentProcessor.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "Mirvak/processing/SummaryProcessor.h"
#include "Mirvak/processing/TranscriptionProcessor.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/archive/library/WorkerMessage.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/RepeatingTimer.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/processing/ProcessingFailureText.h"
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

namespace mirvak {

namespace {

double now() { return Date::now().secondsSince1970; }

// One message as one line in a single write; the runner sends standard
// output to the log.
void emit(const std::string& kind, const std::string& detail) {
    std::string line;
    try {
        line = WorkerMessage(kind, detail).line();
    } catch (const std::exception&) {
        return;
    }
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

[[noreturn]] void failToStart(const std::string& detail) {
    emit("error", detail);
    std::_Exit(1);
}

// Reads the parent's commands until its end, which counts as "stop".
void readCommands(const std::shared_ptr<ProcessingControl>& control) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            control->cancel();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "pause") {
                control->setPaused(true);
            } else if (line == "resume") {
                control->setPaused(false);
            } else if (line == "stop") {
                control->cancel();
            }
        }
        // A line no command can be is dropped rather than kept growing.
        if (pending.size() > 4096) {
            pending.clear();
        }
    }
}

} // namespace

bool ProcessingWorker::countsInterruptedAttempt(const ProcessingJob& job) {
    return LLMSummaryProcessor::handles(job.request);
}

void ProcessingWorker::runAPISummary(const ProcessingJob& job, const std::shared_ptr<ProcessingControl>& control,
                                     Catalog& catalog, const std::shared_ptr<LLMTransport>& transport) {
    const std::optional<LLMProviderConfiguration> configuration =
        LLMProviderConfiguration::fromJobModel(job.request.model);
    if (!configuration) {
        throw CatalogError::invalid("Invalid summary lease");
    }
    // A cloud provider's key is read from the keyring first (never with a
    // prompt); the local model server has none.
    std::shared_ptr<LLMClient> client = LLMAPIKeyStore::makeClient(*configuration, transport);
    LLMSummaryProcessor(LLMSummaryAPI(std::move(client)), control).process(job, catalog);
}

std::optional<std::string> ProcessingWorker::runJob(const ProcessingJob& job,
                                                    const ProcessingWorkerConfiguration& configuration,
                                                    const std::shared_ptr<ProcessingControl>& control,
                                                    Catalog& catalog) {
    // An AI provider's summary makes its own admission checks, in its own
    // order: configuration first, then the meeting.
    if (LLMSummaryProcessor::handles(job.request)) {
        runAPISummary(job, control, catalog, CurlLLMTransport::shared());
        return std::nullopt;
    }
    // Every kind reads transcripts, so every kind stops where transcription
    // is not permitted.
    const Meeting meeting = Archive::read(job.request.directory);
    if (meeting.id() != job.request.meetingID || !meeting.permitsTranscription()) {
        throw CatalogError::invalid("Transcription is disabled for this meeting.");
    }
    const ProcessingExecutables& executables = configuration.executables;
    switch (job.request.kind) {
    case ProcessingKind::transcription:
        return TranscriptionProcessor(control, executables).run(job, catalog);
    case ProcessingKind::diarization:
        if (!executables.diarization) {
            throw CatalogError::invalid("Nemotron runtime is not configured");
        }
        DiarizationProcessor(*executables.diarization, executables.ffmpeg, control).run(job, catalog);
        return std::nullopt;
    case ProcessingKind::sentiment:
        SentimentProcessor(executables.ffmpeg, control).run(job, catalog);
        return std::nullopt;
    case ProcessingKind::summary:
        if (!executables.llama) {
            throw CatalogError::invalid("Choose a local llama-cli or llama-server executable for summaries");
        }
        SummaryProcessor(*executables.llama, control).run(job, catalog);
        return std::nullopt;
    }
    throw CatalogError::invalid("Unknown processing job kind");
}

void ProcessingWorker::run(const std::filesystem::path& configurationFile) {
    std::optional<ProcessingWorkerConfiguration> configuration;
    std::shared_ptr<Catalog> catalog;
    std::optional<ProcessingJob> job;
    try {
        configuration = ProcessingWorkerConfiguration::read(configurationFile);
        catalog = std::make_shared<Catalog>(configuration->catalog);
        for (ProcessingJob& candidate : catalog->processingJobs()) {
            if (candidate.id == configuration->jobID) {
                job = std::move(candidate);
                break;
            }
        }
        // The expiry is left to the first renewal, made at once: it refuses
        // an expired lease and so cancels the job.
        if (!job || job->state != ProcessingJobState::running || job->leaseToken != configuration->leaseToken) {
            throw CatalogError::invalid("Processing lease is unavailable");
        }
    } catch (const std::exception& error) {
        // Opening the catalog on a full disk fails too: told as a full disk.
        failToStart(processingFailureText(error, [&] {
            return Archive::availableBytes(configuration ? configuration->catalog.parent_path()
                                                         : configurationFile.parent_path());
        }));
    }

    const std::shared_ptr<ProcessingControl> control = ProcessingControl::make();
    // The lease queue: renewals never wait behind the job.
    auto leaseQueue = std::make_shared<SerialExecutor>();
    const std::string jobID = job->id;
    const std::string token = configuration->leaseToken;
    auto timer = std::make_shared<RepeatingTimer>(
        leaseQueue, std::chrono::nanoseconds(0),
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(renewalInterval)),
        [catalog, control, jobID, token] {
            bool renewed = false;
            try {
                renewed = catalog->renewJob(jobID, token, now(), leaseSeconds);
            } catch (const std::exception&) {
            }
            if (!renewed) {
                control->cancel();
            }
        });

    std::thread(readCommands, control).detach();

    std::thread jobThread([&] {
        int status = 0;
        try {
            const std::optional<std::string> warning = runJob(*job, *configuration, control, *catalog);
            timer->cancel();
            if (warning) {
                emit("warning", *warning);
            }
            emit("processing-complete", job->id);
        } catch (const std::exception& error) {
            timer->cancel();
            const bool interrupted = dynamic_cast<const ProcessingInterrupted*>(&error) != nullptr;
            const std::string detail = processingFailureText(error, [&] {
                return std::min(Archive::availableBytes(job->request.directory),
                                Archive::availableBytes(configuration->catalog.parent_path()));
            });
            // A lost lease makes both calls change nothing; the queue then
            // recovers the job through its expired lease.
            try {
                if (interrupted && !countsInterruptedAttempt(*job)) {
                    catalog->returnJob(job->id, token, now());
                } else {
                    catalog->failJob(job->id, token, detail, now(), retryDelay);
                }
            } catch (const std::exception&) {
            }
            emit("error", detail);
            status = interrupted ? 2 : 1;
        }
        // Threads still blocked on standard input or the lease queue must
        // not run the process's exit handlers under them. Everything the
        // job wrote is committed or on disk by now.
        std::_Exit(status);
    });
    jobThread.join();
    std::_Exit(1);
}

} // namespace mirvak
