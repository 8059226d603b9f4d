/*
 * Carries one queued summary job from its lease to publication. `process` checks the job against
 * the current configuration, publishes a summary that was saved earlier if there is one, and
 * otherwise writes the attempt marker before `buildSummary` sends anything. `buildSummary` gets
 * one partial summary per section and lets the hierarchy merge them through the same
 * `requestPart`, with `Run` carrying the evidence and the request count. The order matters: the
 * marker goes before the first request, a receipt before its answer is parsed, and saving happens
 * inside the publishing call.
 */
#include "Mirvak/assistant/LLMSummaryProcessor.h"

#include "MirvakCore/processing/ProcessingFolders.h"
#include "Mirvak/assistant/LLMSummaryReceipt.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryBatcher.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryHierarchy.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// A finished write may still sit in the kernel's cache; `fsync` pushes it to disk before a request
// goes out. A throw here makes `createMarker` remove the file again.
void writeAndFlush(int descriptor, std::string_view bytes, const fs::path& file) {
    writeAllToDescriptor(descriptor, bytes, file.string(), "Write the summary attempt marker");
    if (::fsync(descriptor) != 0) {
        throw PosixError(errno, file.string(), "Write the summary attempt marker");
    }
}

// Makes the comparison in `process` independent of the order in which revisions load. The saved
// list is compared as stored, so it has to be in the same sorted order.
std::vector<std::string> sortedIDs(const std::vector<TranscriptDocument>& revisions) {
    std::vector<std::string> ids;
    for (const auto& revision : revisions) {
        ids.push_back(revision.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Holds the job by reference, so a `Run` must not outlive the `process` call that made it.
struct LLMSummaryProcessor::Run {
    const ProcessingJob& job;
    std::string meetingID;
    fs::path usage;
    std::vector<SummaryEvidence> evidence;
    // Mutable because the run is passed as const while `buildSummary` sets and raises the count.
    mutable std::int64_t requests = 0;
};

LLMSummaryProcessor::LLMSummaryProcessor(LLMSummaryAPI api, std::shared_ptr<ProcessingControl> control,
                                         MarkerWriter writeMarker)
    : api_(std::move(api)), control_(std::move(control)),
      writeMarker_(writeMarker ? std::move(writeMarker) : MarkerWriter(writeAndFlush)) {}

bool LLMSummaryProcessor::handles(const ProcessingRequest& request) {
    return request.kind == ProcessingKind::summary &&
           LLMProviderConfiguration::fromJobModel(request.model).has_value();
}

std::string LLMSummaryProcessor::providerName() const {
    return LLMSummaryAPI::providerName(api_.configuration().provider);
}

std::string LLMSummaryProcessor::providerNameInSentence() const {
    // The local server's name carries its own article ("the local model
    // server"), which reads wrongly after "This", "Queued" or "the".
    if (api_.configuration().provider == LLMProvider::openAICompatible) {
        return "local model server";
    }
    return providerName();
}

void LLMSummaryProcessor::process(const ProcessingJob& job, Catalog& catalog) {
    const ProcessingRequest& request = job.request;
    // The lease token is dereferenced further down without another check, for the marker, the
    // receipt path and publication.
    if (request.kind != ProcessingKind::summary || !job.leaseToken) {
        throw CatalogError::invalid("Invalid summary lease");
    }
    const auto outdated = [&] {
        return CatalogError::invalid("Queued " + providerNameInSentence() + " summary configuration is outdated.");
    };
    const std::optional<LLMProviderConfiguration> queued = LLMProviderConfiguration::fromJobModel(request.model);
    // Going on with a different configuration would send the transcript to another provider or
    // model than the job was queued for.
    if (!queued || !(*queued == api_.configuration())) {
        throw outdated();
    }
    if (LLMSummaryAPI::modelFingerprint(api_.configuration()) != request.modelFingerprint) {
        throw outdated();
    }
    const fs::path directory = request.directory;
    control_->waitWhilePaused();

    const Meeting meeting = SummaryPlanner::summarizedMeeting(request);

    const std::vector<TranscriptDocument> input = SummaryPlanner::loadInput(request);
    const std::vector<SummaryDocument> saved = SummaryArtifacts::loadAll(directory);
    const std::optional<std::string> speaker = SummaryPlanner::speakerProfileID(request);
    const auto earlier = std::find_if(saved.begin(), saved.end(), [&](const auto& document) {
        return document.id == job.id;
    });
    if (earlier != saved.end()) {
        // The id alone is not enough: the saved summary must also come from the same input,
        // settings, speaker, meeting and transcripts, or the job would be marked done with notes
        // for something else.
        if (earlier->inputFingerprint != request.inputFingerprint ||
            earlier->modelFingerprint != request.modelFingerprint || earlier->speakerProfileID != speaker ||
            earlier->meetingID != request.meetingID || earlier->transcriptIDs != sortedIDs(input)) {
            throw CatalogError::invalid("Published summary does not match its job");
        }
        earlier->validate(input);
        // Compared with the request's version and not with the current one, so a summary saved
        // before the prompt changed can still be published.
        if (!request.promptVersion || *request.promptVersion != earlier->promptVersion) {
            throw CatalogError::invalid("Published summary prompt version differs from its request");
        }
        // The callback is empty because the file is already in place; false means that the lease
        // no longer holds.
        if (!catalog.publishJob(job.id, *job.leaseToken, Date::now().secondsSince1970, [] {})) {
            throw CatalogError::invalid("Summary lease lost");
        }
        return;
    }

    if (!request.promptVersion || *request.promptVersion != SummaryPrompt::version) {
        throw CatalogError::invalid("This queued summary uses an older prompt. Schedule a new summary with the "
                                    "current prompt; existing notes remain available.");
    }
    // Refusals above leave no marker and so do not use up the job's one attempt.
    createMarker(directory, job);

    Run run{job, meeting.id(), directory / "processing/openai-usage" / (job.id + "-" + *job.leaseToken),
            SummaryEvidence::transcripts(input)};
    std::vector<std::string> transcriptIDs;
    for (const TranscriptDocument& revision : input) {
        transcriptIDs.push_back(revision.id);
    }
    // The job's provider requests all happen inside `buildSummary`. Identity is set again here,
    // with one id per loaded transcript.
    SummaryDocument document =
        SummaryHierarchy::identify(buildSummary(run), job.id, request.inputFingerprint, transcriptIDs);
    document.speakerProfileID = speaker;
    document.validate(input);

    control_->waitWhilePaused();
    // Saving is passed in as a callback and not done beforehand, so the file and the job's success
    // belong to one transaction under the lease.
    if (!catalog.publishJob(job.id, *job.leaseToken, Date::now().secondsSince1970,
                            [&] { SummaryArtifacts::save(document, directory); })) {
        throw CatalogError::invalid("Summary lease lost before publication");
    }
}

void LLMSummaryProcessor::createMarker(const fs::path& meeting, const ProcessingJob& job) const {
    const fs::path folder = createProcessingFolder(meeting, "openai-attempts");
    const fs::path marker = folder / job.id;
    // `O_CREAT` with `O_EXCL` tests and creates in one step, so of two runs that get here together
    // only one succeeds; the other sees `EEXIST`.
    const int descriptor =
        ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        if (errno == EEXIST) {
            throw CatalogError::invalid("This " + providerNameInSentence() +
                                        " summary was previously attempted. Retry manually in Processing "
                                        "settings to authorize another request.");
        }
        throw PosixError(errno, marker.string(), "Create the summary attempt marker");
    }
    FileDescriptor file(descriptor);
    try {
        writeMarker_(file.get(), *job.leaseToken, marker);
        // Flushing the file does not secure its name; the folder entry needs its own flush to
        // survive a crash.
        synchronizeFolder(folder);
    } catch (...) {
        // No request was made yet: a marker that is not known to hold the
        // token on disk must not block the next run.
        file.reset();
        // With an error code `remove` reports failure without throwing, so the bare `throw` below
        // still passes on the first failure.
        std::error_code ignored;
        fs::remove(marker, ignored);
        throw;
    }
}

SummaryDocument LLMSummaryProcessor::buildSummary(const Run& run) {
    control_->waitWhilePaused();
    const auto sections = SummaryBatcher::partition(run.evidence, sectionByteBudget);
    const auto overLimit = [&] {
        return CatalogError::invalid("Meeting exceeds the " + providerNameInSentence() +
                                     " summary request limit.");
    };
    // Checked before the first section is sent, so a meeting that is too long costs no request.
    if (static_cast<std::int64_t>(sections.size()) > sectionLimit) {
        throw overLimit();
    }
    std::vector<SummaryDocument> parts;
    // Sections are counted up front and reductions add to that. With 32 sections, 32 reductions
    // fit; the next one raises the count to 65 and is refused before it is sent.
    run.requests = static_cast<std::int64_t>(sections.size());
    for (std::size_t index = 0; index < sections.size(); ++index) {
        parts.push_back(requestPart(run, "section-" + std::to_string(index), sections[index]));
    }
    SummaryDocument reduced = SummaryHierarchy::reduce(
        std::move(parts), sectionByteBudget, run.job.request.inputFingerprint,
        [&](const std::string& id, const std::vector<SummaryEvidence>& evidence) {
            if (++run.requests > requestLimit) {
                throw overLimit();
            }
            return requestPart(run, id, evidence);
        },
        [&] { control_->waitWhilePaused(); });
    std::vector<std::string> transcriptIDs;
    for (const SummaryEvidence& item : run.evidence) {
        transcriptIDs.push_back(item.transcriptID);
    }
    return SummaryHierarchy::identify(reduced, run.job.id, run.job.request.inputFingerprint, transcriptIDs);
}

SummaryDocument LLMSummaryProcessor::requestPart(const Run& run, const std::string& id,
                                                 const std::vector<SummaryEvidence>& evidence) {
    control_->waitWhilePaused();
    // The part's id names its receipt folder; a section's folder is
    // "map-<i>".
    const fs::path folder =
        run.usage / (id.rfind("section-", 0) == 0 ? "map-" + id.substr(std::string_view("section-").size()) : id);
    // `createProcessingFolder` takes a path below "processing", so that prefix is cut off: the id
    // "section-0" gives "openai-usage", then the job and token folder, then "map-0".
    const fs::path meetingProcessing = fs::path(run.job.request.directory) / "processing";
    const LLMProvider provider = api_.configuration().provider;
    LLMCompletion completion;
    try {
        completion = api_.summarize(evidence, *control_);
    } catch (const LLMUnusableResponse& unusable) {
        // The receipt comes first because the answer may have used tokens even though it gives no
        // summary. Other failures of `summarize` leave no receipt.
        createProcessingFolder(run.job.request.directory, folder.lexically_relative(meetingProcessing));
        Archive::encode(LLMSummaryReceipt::unusable(provider, unusable, Date::now()), folder / "usage.json");
        throw CatalogError::invalid(LLMSummaryAPI::failureMessage(unusable.reason()));
    }
    // Written before the checkpoint and before parsing, so a stop or a failed validation does not
    // lose the record of the answer.
    createProcessingFolder(run.job.request.directory, folder.lexically_relative(meetingProcessing));
    Archive::encode(LLMSummaryReceipt::completed(provider, completion, Date::now()), folder / "usage.json");
    control_->waitWhilePaused();

    const ProcessingRequest& request = run.job.request;
    SummaryDocument document;
    try {
        document = SummaryDocument::generate(id, completion.text, evidence, run.meetingID, api_.configuration().model,
                                             request.modelFingerprint, request.inputFingerprint);
    } catch (const std::exception&) {
        throw CatalogError::invalid(providerName() +
                                    " summary failed transcript evidence validation. Existing notes remain "
                                    "available; retry manually.");
    }
    // Outside the `try`, so its own failures are not turned into the validation message above.
    SummaryPrompt::requireAskedQuestions(document.questions, evidence);
    return document;
}

} // namespace mirvak
