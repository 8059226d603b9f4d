/*
 * Condenses the transcripts of a job into one summary document. The run first looks for a summary
 * an earlier attempt already saved under the job's id, and otherwise turns the transcripts into
 * evidence and chooses how the engine is started. Both ways meet in the same map-reduce, which
 * calls one inference step for each batch of evidence and again for each reduction. A context
 * object carries the job, folder, model and evidence through these steps, and its server pointer
 * decides whether a prompt goes to a running server or to a tool started for it. The result is
 * identified and validated before it is saved inside the catalog's publication.
 */
#include "Mirvak/processing/SummaryProcessor.h"

#include "Mirvak/assistant/LocalSummaryServer.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/processing/ProcessingExecutables.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryBatcher.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryHierarchy.h"
#include "MirvakCore/llm/SummaryOutput.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/processing/ProcessingFolders.h"
#include "MirvakCore/processing/ProcessingWorkFolder.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Applies to the tool started once per prompt; the server's launch does not use it.
constexpr double engineShutdownGrace = 5;

// An empty file gives an empty string, not an error; a file that cannot be opened throws.
std::string readWhole(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        throw PosixError(errno, file.string(), "open");
    }
    std::ostringstream contents;
    contents << input.rdbuf();
    return contents.str();
}

// Makes the ids comparable whatever order the revisions were loaded in: "b", "a", "b" becomes "a",
// "b". The sort has to come first, since unique removes equal neighbours alone.
std::vector<std::string> sortedIDs(const std::vector<TranscriptDocument>& revisions) {
    std::vector<std::string> ids;
    for (const auto& revision : revisions) {
        ids.push_back(revision.id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

// What the steps of one run share. The job is held by reference, so the context must not outlive
// the call to run.
struct SummaryProcessor::Context {
    const ProcessingJob& job;
    fs::path work;
    fs::path model;
    std::vector<SummaryEvidence> evidence;
    // The running model server, when the engine is one.
    LocalSummaryServer* server = nullptr;
};

// Without a supervisor path, serverRun uses the executable of the running application.
SummaryProcessor::SummaryProcessor(fs::path executable, std::shared_ptr<ProcessingControl> control,
                                   std::optional<fs::path> supervisor)
    : executable_(std::move(executable)), control_(std::move(control)), supervisor_(std::move(supervisor)) {}

void SummaryProcessor::run(const ProcessingJob& job, Catalog& catalog) {
    const ProcessingRequest& request = job.request;
    // The lease token is dereferenced several times below on the strength of this check.
    if (request.kind != ProcessingKind::summary || !job.leaseToken) {
        throw CatalogError::invalid("Invalid summary lease");
    }
    const fs::path directory = request.directory;
    control_->waitWhilePaused();
    SummaryPlanner::summarizedMeeting(request); // refuses a meeting that may not be summarised
    const std::vector<TranscriptDocument> input = SummaryPlanner::loadInput(request);
    const std::vector<SummaryDocument> published = SummaryArtifacts::loadAll(directory);
    const std::optional<std::string> speaker = SummaryPlanner::speakerProfileID(request);
    const std::vector<std::string> transcriptIDs = sortedIDs(input);

    // The document takes the job's id when it is saved, so finding that id here means an earlier
    // attempt got as far as saving without its success being recorded.
    for (const SummaryDocument& earlier : published) {
        if (earlier.id != job.id) {
            continue;
        }
        // The id alone is not enough: input, model, meeting, speaker and transcripts must agree
        // too, or the job would succeed with a summary of something else. A mismatch throws and
        // leaves the saved document as it is.
        if (earlier.inputFingerprint != request.inputFingerprint ||
            earlier.modelFingerprint != request.modelFingerprint || earlier.meetingID != request.meetingID ||
            earlier.speakerProfileID != speaker || earlier.transcriptIDs != transcriptIDs) {
            throw CatalogError::invalid("Published summary does not match its job");
        }
        earlier.validate(input);
        // Compared with the request and not with the current prompt, so a summary already saved
        // under an older prompt can still complete its job.
        if (request.promptVersion != earlier.promptVersion) {
            throw CatalogError::invalid("Published summary prompt version differs from its request");
        }
        if (!catalog.publishJob(job.id, *job.leaseToken, Date::now().secondsSince1970, [] {})) {
            throw CatalogError::invalid("Summary lease lost");
        }
        return;
    }

    // Reached when nothing was saved before. New inference uses the current prompt, so a request
    // that names another version cannot be met any more.
    if (request.promptVersion != std::string(SummaryPrompt::version)) {
        throw CatalogError::invalid("This queued summary uses an older prompt. Schedule a new summary with the "
                                    "current prompt; existing notes remain available.");
    }
    // A failed run keeps its folder, so that its server's log can be read.
    const ProcessingWorkFolder work(directory, job.id + "-" + *job.leaseToken, false);
    Context context{job, work.path(), request.model, SummaryEvidence::transcripts(input)};
    control_->waitWhilePaused();
    // The document will carry the request's model fingerprint, so the file is hashed again on each
    // attempt in case another model has taken its path since the job was queued.
    if (Archive::hash(context.model) != request.modelFingerprint) {
        throw CatalogError::invalid("Summary model hash changed");
    }

    // serverRun also ends in mapReduce; it merely puts a running server under it.
    SummaryDocument summarised =
        executable_.filename() == "llama-server" ? serverRun(context) : mapReduce(context);
    // Gives the result the job's id, which is what the search above looks for on a later attempt.
    SummaryDocument document = SummaryHierarchy::identify(std::move(summarised), job.id, request.inputFingerprint,
                                                          transcriptIDs);
    // Set after identify and before the save, because a later attempt compares the saved value
    // with the request's speaker.
    document.speakerProfileID = speaker;
    document.validate(input);

    control_->waitWhilePaused();
    // The document has passed validation by now, so one that does not match its transcripts is
    // never written.
    if (!catalog.publishJob(job.id, *job.leaseToken, Date::now().secondsSince1970,
                            [&] { SummaryArtifacts::save(document, directory); })) {
        throw CatalogError::invalid("Summary lease lost before publication");
    }
    // Reached on success alone. Each throw above leaves the folder in place, as the last argument
    // of its constructor asks.
    work.remove();
}

namespace {

// The private folder of one server run: its socket, the run's key and the
// header line that carries it. Removed with the run, however it ends.
class ServerFolder {
public:
    ServerFolder() : path_(fs::path("/tmp") / ("mv-summary-" + Uuid::random().text())) {
        // mkdir fails when the name already exists, so the folder is newly made and open to this
        // user alone. Its short path also matters for the socket inside: a Unix socket address
        // holds about a hundred bytes, and with a 36-character UUID `server.sock` comes to 64.
        if (::mkdir(path_.c_str(), 0700) != 0) {
            throw PosixError(errno, path_.string(), "Create the local summary folder");
        }
        const std::string key = Uuid::random().text() + Uuid::random().text();
        // The same key is written in two forms: the bare key for the server's `--api-key-file` and
        // a finished header line for the client. Passed as files, it does not show in the process
        // list as an argument would.
        writePrivate(path_ / "key", key);
        writePrivate(path_ / "header", "Authorization: Bearer " + key + "\n");
    }
    ~ServerFolder() {
        // Errors are swallowed because this may run while another exception unwinds, when a second
        // one would end the process.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    static void writePrivate(const fs::path& file, const std::string& contents) {
        // The file is created with mode 0600 instead of being narrowed afterwards, so its contents
        // are at no moment readable by others. An existing file or link of that name makes the
        // call fail.
        FileDescriptor descriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!descriptor) {
            throw PosixError(errno, file.string(), "Create");
        }
        writeAllToDescriptor(descriptor.get(), contents, file.string(), "Write");
    }

    fs::path path_;
};

} // namespace

SummaryDocument SummaryProcessor::serverRun(Context& context) {
    control_->waitWhilePaused();
    // Declared before the child is launched, so it is destroyed after the child has been finished,
    // and the socket and key files stay while the server runs.
    const ServerFolder folder;
    const std::optional<fs::path> supervisor = supervisor_ ? supervisor_ : ApplicationBundle::running().executable;
    if (!supervisor) {
        throw CatalogError::invalid("Mirvak executable is unavailable for local summary supervision");
    }
    const fs::path socket = folder.path() / "server.sock";
    // The first argument selects the supervisor mode of this program, the second is the server it
    // starts, and the rest are the server's own. One slot is enough because mapReduce sends its
    // prompts one after another.
    const std::vector<std::string> arguments = {"--processing-helper-supervisor",
                                                ProcessingExecutables::resolved(executable_).string(),
                                                "-m",
                                                context.model.string(),
                                                "--host",
                                                socket.string(),
                                                "--api-key-file",
                                                (folder.path() / "key").string(),
                                                "--parallel",
                                                "1",
                                                "--cache-ram",
                                                "0",
                                                "--no-webui",
                                                "--reasoning",
                                                "off",
                                                "--skip-chat-parsing",
                                                "--no-context-shift",
                                                "-c",
                                                "8192",
                                                "-t",
                                                "4"};
    ProcessingControl::Launch launch;
    launch.commandInput = true;
    launch.pausable = true;
    control_->waitWhilePaused();
    // The log goes to the work folder, not to the private one, so that it is still there after a
    // failed run.
    const std::shared_ptr<ProcessingControl::Child> child =
        control_->launch(*supervisor, arguments, context.work / "server.log", launch);
    std::optional<SummaryDocument> document;
    try {
        LocalSummaryServer server(control_, ProcessingControl::process(*child), socket, folder.path() / "header",
                                  folder.path(), serverRequestSeconds);
        server.waitUntilReady(serverReadinessSeconds);
        // Set once the server is ready; from here on inference asks it instead of starting a tool.
        context.server = &server;
        document = mapReduce(context);
        context.server = nullptr;
    } catch (...) {
        // The server object is already destroyed when this handler runs, so the pointer is cleared
        // before anything else.
        context.server = nullptr;
        // Finishing the child before rethrowing keeps a failed or stopped run from leaving its
        // server behind.
        control_->finish(*child);
        throw;
    }
    control_->finish(*child);
    // A stop that arrived meanwhile discards what the server produced.
    control_->waitWhilePaused();
    // Holds a value here: mapReduce either returned one or threw.
    return std::move(*document);
}

// Three batches, for example, give section-0 to section-2 in the folders map-0 to map-2; their
// summaries then serve as evidence for the reduction until one document is left.
SummaryDocument SummaryProcessor::mapReduce(const Context& context) {
    const auto batches = SummaryBatcher::partition(context.evidence, promptByteBudget);
    std::vector<SummaryDocument> sections;
    for (std::size_t index = 0; index < batches.size(); ++index) {
        sections.push_back(inference(context, "section-" + std::to_string(index), batches[index],
                                     context.work / ("map-" + std::to_string(index))));
    }
    // Reduction prompts keep to the same byte budget and pass through the same inference step as
    // the sections.
    SummaryDocument reduced = SummaryHierarchy::reduce(
        std::move(sections), promptByteBudget, context.job.request.inputFingerprint,
        [&](const std::string& id, const std::vector<SummaryEvidence>& evidence) {
            // The step's id, "reduce-<round>-<batch>", names its folder.
            return inference(context, id, evidence, context.work / id);
        },
        [&] { control_->waitWhilePaused(); });
    // These ids come from the evidence, so a revision that gave none is not among them; run
    // identifies the document again with the ids of its whole input.
    return SummaryHierarchy::identify(reduced, context.job.id, context.job.request.inputFingerprint,
                                      [&] {
                                          std::vector<std::string> ids;
                                          for (const auto& item : context.evidence) {
                                              ids.push_back(item.transcriptID);
                                          }
                                          // Each piece of evidence adds an id, so ten pieces from
                                          // two transcripts give ten ids here and two after this
                                          // step.
                                          std::sort(ids.begin(), ids.end());
                                          ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                                          return ids;
                                      }());
}

// Runs one prompt and checks its answer. Prompt, schema and response are written to the folder for
// both engines; the tool reads the first two from there, while the server gets them as text.
SummaryDocument SummaryProcessor::inference(const Context& context, const std::string& id,
                                            const std::vector<SummaryEvidence>& evidence, const fs::path& folder) {
    control_->waitWhilePaused();
    const fs::path meeting = context.job.request.directory;
    // The folder is passed relative to `processing`: `<meeting>/processing/work/<attempt>/map-0`
    // becomes `work/<attempt>/map-0`.
    createProcessingFolder(meeting, folder.lexically_relative(meeting / "processing"));
    const std::string prompt = SummaryPrompt::text(evidence);
    // Counts bytes, not characters: 5000 pass and 5001 are refused. The engine has 8192 tokens of
    // context, of which the tool may spend 2048 on its answer, so even at one token per byte such
    // a prompt fits in the 6144 that remain.
    if (prompt.size() > static_cast<std::size_t>(promptByteBudget)) {
        throw CatalogError::invalid("Summary prompt exceeds the bounded inference budget");
    }
    writeFileAtomically(folder / "prompt.txt", prompt);
    const std::string schema = SummaryPrompt::schema(evidence);
    writeFileAtomically(folder / "schema.json", schema);
    std::string answer;
    if (context.server) {
        answer = context.server->complete(prompt, schema);
        writeFileAtomically(folder / "response.log", answer);
    } else {
        // Temperature 0 and a set seed make the answer repeatable for the same prompt, as far as
        // the engine allows.
        control_->run(ProcessingExecutables::resolved(executable_),
                      {"-m", context.model.string(), "-f", (folder / "prompt.txt").string(), "-jf",
                       (folder / "schema.json").string(), "--single-turn", "--no-display-prompt", "--log-disable",
                       "--no-perf", "--reasoning", "off", "--skip-chat-parsing", "--no-context-shift", "--temp", "0",
                       "--seed", "1", "-c", "8192", "-n", "2048", "-t", "4"},
                      folder / "response.log", engineShutdownGrace);
        control_->waitWhilePaused();
        // Here the response file is the tool's whole output, so the JSON object is taken out of
        // it; the server's answer is used as it comes.
        answer = SummaryOutput::jsonObject(readWhole(folder / "response.log"));
    }
    control_->waitWhilePaused();
    const ProcessingRequest& request = context.job.request;
    // Just the file name of the model is recorded, not its path; the fingerprint tells which model
    // it was.
    SummaryDocument document =
        SummaryDocument::generate(id, answer, evidence, request.meetingID, context.model.filename().string(),
                                  request.modelFingerprint, request.inputFingerprint);
    // A summary whose questions do not hold against its evidence fails here, before it can become
    // evidence for the next round.
    SummaryPrompt::requireAskedQuestions(document.questions, evidence);
    return document;
}

} // namespace mirvak
