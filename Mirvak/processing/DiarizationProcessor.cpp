/*
 * Turns one leased job into a saved speaker-labelled transcript revision. `run` checks the job,
 * meeting and transcript first, then either publishes a revision that an earlier attempt saved or
 * decodes the audio, starts a model process and merges its answer into the transcript. The decode
 * step records where each stretch of audio belongs in `pieces`, which the later mapping step
 * needs. The new revision is saved inside the catalog's publish callback, and indexing follows
 * only after publication, with its errors kept as a warning.
 */
#include "Mirvak/processing/DiarizationProcessor.h"

#include "MirvakCore/processing/ProcessingWorkFolder.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/processing/ProcessingExecutables.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "MirvakCore/processing/ProcessingPlanner.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// One mebibyte, which is 262,144 four-byte samples or about 16 seconds of audio at 16 kHz. It also
// sets how much is copied between two looks at the processing control.
constexpr std::size_t copyChunk = 1'048'576;

CatalogError invalid(const char* message) { return CatalogError::invalid(message); }

double now() { return Date::now().secondsSince1970; }

// Loops because write may take only part of the data: if 4,096 of 1,048,576 bytes are accepted,
// the next call starts 4,096 bytes further on with 1,044,480 left. An interrupted call is
// repeated, and a result of zero is raised as EIO so that the loop cannot spin without progress.
void writeAll(int descriptor, const char* data, std::size_t count, const fs::path& file) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor, data, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw PosixError(written < 0 ? errno : EIO, file.string(), "Write the diarization audio");
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
}

} // namespace

DiarizationProcessor::DiarizationProcessor(DiarizationPreferences settings, fs::path ffmpeg,
                                           std::shared_ptr<ProcessingControl> control,
                                           std::optional<fs::path> helperExecutable, ApplicationBundle bundle)
    : settings_(std::move(settings)), ffmpeg_(std::move(ffmpeg)), control_(std::move(control)),
      helperExecutable_(std::move(helperExecutable)), bundle_(std::move(bundle)) {}

void DiarizationProcessor::validatePythonRuntime() const {
    // The order matters: the throwing is_regular_file is reached only when access has found the
    // path. It is needed as well because access with X_OK also succeeds on a directory that may be
    // searched.
    const bool python = settings_.pythonPath.starts_with("/") && ::access(settings_.pythonPath.c_str(), X_OK) == 0 &&
                        fs::is_regular_file(settings_.pythonPath);
    const fs::path manifest = fs::path(settings_.modelPath) / "mirvak-model.json";
    const bool model = settings_.modelPath.starts_with("/") && ::access(manifest.c_str(), R_OK) == 0;
    if (!python || !model) {
        throw invalid("Install the optional Nemotron runtime with script/setup_nemotron.py, then choose its Python "
                      "executable and model folder in Processing settings.");
    }
}

// Called once the job is already published, so an exception or a refusal here must not make the
// job look failed. Both end in the warning at the bottom, and only their reason text differs.
void DiarizationProcessor::indexSpeakerRevision(const ProcessingJob& job, Catalog& catalog, const fs::path& directory) {
    std::string reason;
    try {
        std::vector<TranscriptDocument> lineage;
        // Keeps loadAll's order but drops the revisions of the meeting's other sources, as the
        // snapshot covers a single source.
        for (auto& revision : TranscriptArtifacts::loadAll(directory)) {
            if (revision.sourceID == job.request.sourceID) {
                lineage.push_back(std::move(revision));
            }
        }
        if (catalog.indexRecoverySnapshot(lineage)) {
            return;
        }
        reason = "Transcript history changed";
    } catch (const std::exception& error) {
        reason = error.what();
    }
    catalog.recordCompletedJobWarning(job.id, std::string(indexingWarning) + reason);
}

void DiarizationProcessor::run(const ProcessingJob& job, Catalog& catalog) {
    const ProcessingRequest& request = job.request;
    const auto runtime = DiarizationRuntime::scheduled(request.model, request.modelFingerprint);
    // Past this check the lease token, the runtime and the transcript version id are known to be
    // present, and the code below dereferences them without testing again.
    if (request.kind != ProcessingKind::diarization || !job.leaseToken || !runtime || !request.transcriptVersionID) {
        throw invalid("Invalid diarization job");
    }
    const std::string& token = *job.leaseToken;
    control_->waitWhilePaused();

    const fs::path directory = request.directory;
    const Meeting meeting = Archive::read(directory);
    const bool audioSource = std::any_of(meeting.sources.begin(), meeting.sources.end(), [&](const Source& source) {
        return source.id == request.sourceID && source.kind == "audio";
    });
    if (meeting.id() != request.meetingID || !meeting.permitsTranscription() || !audioSource) {
        throw invalid("Diarization input transcript is unavailable");
    }
    const auto input = TranscriptArtifacts::loadRevision(*request.transcriptVersionID, directory);
    if (!input || input->meetingID != request.meetingID || input->sourceID != request.sourceID) {
        throw invalid("Diarization input transcript is unavailable");
    }
    const auto segments = ProcessingPlanner::segments(meeting, request.sourceID);
    // The fingerprint is computed again from the transcript and the committed segments as they are
    // now. A job queued against other input therefore stops here, before any audio is decoded.
    if (DiarizationRules::inputFingerprint(*input, segments) != request.inputFingerprint) {
        throw invalid("Diarization input changed");
    }

    // A revision is saved under the job's own id, so finding one means an earlier attempt got as
    // far as the save. Its parent, meeting and source must still match this request before it is
    // accepted as the result.
    if (const auto earlier = TranscriptArtifacts::loadRevision(job.id, directory)) {
        if (earlier->parentVersionID != input->id || !earlier->diarization || earlier->meetingID != request.meetingID ||
            earlier->sourceID != request.sourceID) {
            throw invalid("Existing diarization belongs to different input");
        }
        // The callback is empty because the revision is already on disk; only the job's state is
        // left to change.
        if (!catalog.publishJob(job.id, token, now(), [] {})) {
            throw invalid("Diarization lease lost");
        }
        indexSpeakerRevision(job, catalog, directory);
        return;
    }

    // Only the runtimes other than Core ML need Python. Checking the installation here makes a
    // missing one fail before the long decode.
    const bool onDevice = *runtime == DiarizationRuntime::coreML();
    if (!onDevice) {
        validatePythonRuntime();
    }

    // The lease token in the folder name keeps attempts with different leases from writing to each
    // other's files.
    const ProcessingWorkFolder work(directory, job.id + "-" + token);
    const fs::path source = work.path() / "source.f32";
    const fs::path part = work.path() / "part.f32";
    const fs::path output = work.path() / "speakers.json";
    const fs::path runtimeLog = work.path() / "nemotron.log";
    std::vector<DiarizationRules::Piece> pieces;
    {
        // Readable by the owner only, as it holds meeting audio, and closed on exec so that the
        // ffmpeg children do not inherit the descriptor.
        FileDescriptor sink(::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!sink) {
            throw PosixError(errno, source.string(), "Create the diarization audio");
        }
        std::vector<char> chunk(copyChunk);
        for (const auto& segment : segments) {
            control_->waitWhilePaused();
            const auto media = Archive::safeMediaURL(segment.file, directory);
            // The hash is compared before decoding, so altered media never reaches the model. A
            // path that safeMediaURL turns down ends with the same error.
            if (!media || Archive::hash(*media) != segment.sha256) {
                throw invalid("Original media hash mismatch");
            }
            // Raw samples have no header, so the segments can be joined byte for byte; a WAV
            // header per segment would end up as noise between them. Every segment must use the
            // same rate, channel count and sample format for that to hold. `-y` is needed because
            // part.f32 is reused for each segment.
            control_->run(ProcessingExecutables::resolved(ffmpeg_),
                          {"-nostdin", "-y", "-i", media->string(), "-map", "0:a:0", "-vn", "-ar", "16000", "-ac",
                           "1", "-t", ProcessingPlanner::sampleLimit(segment.duration), "-f", "f32le", part.string()},
                          work.path() / "conversion.log");
            std::error_code sizeError;
            const auto size = fs::file_size(part, sizeError);
            // A size that cannot be read counts as zero bytes and is left to the duration check
            // below.
            const std::int64_t bytes = sizeError ? 0 : static_cast<std::int64_t>(size);
            if (!ProcessingPlanner::acceptsDecodedAudio(bytes, segment.duration)) {
                throw invalid("Decoded audio does not match committed segment duration");
            }
            std::ifstream decoded(part, std::ios::binary);
            while (decoded) {
                decoded.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                // The final read usually comes up short and sets the stream's fail state, yet its
                // bytes are valid, so the count decides and not the stream. A file of 2.5 chunks
                // gives two full reads and one half read, after which the loop condition ends it.
                const auto count = static_cast<std::size_t>(decoded.gcount());
                if (count == 0) {
                    break;
                }
                control_->waitWhilePaused();
                writeAll(sink.get(), chunk.data(), count, source);
            }
            // Reaching the end of the file also ends the loop; only bad() tells a real read error
            // from that.
            if (decoded.bad()) {
                throw Error("The decoded audio of a segment could not be read.");
            }
            // Stores the length really decoded, not the one in the manifest, since source.f32
            // joins the segments without gaps. With pieces starting at 0 and 45 that last 30 and
            // 20 seconds, second 35 of the file lies 5 seconds into the second piece, which is
            // second 50 of the meeting.
            pieces.push_back({segment.start, static_cast<double>(bytes) / ProcessingPlanner::decodedBytesPerSecond});
        }
        // Closed before the model process opens the file, with a path and text of its own for an
        // error at this step.
        sink.close(source.string(), "Close the diarization audio");
    }

    if (onDevice) {
        // An explicitly given helper wins over the bundle's executable.
        const auto executable = helperExecutable_ ? helperExecutable_ : bundle_.executable;
        if (!executable) {
            throw invalid("Mirvak executable unavailable");
        }
        control_->run(*executable,
                      {"--speech-helper", "--diarize", source.string(), "--output", output.string(), "--fingerprint",
                       runtime->fingerprint},
                      runtimeLog);
    } else {
        const auto script = bundle_.resource("nemotron_diarize.py");
        if (!script) {
            throw invalid("Nemotron worker resource is missing");
        }
        control_->run(settings_.pythonPath,
                      {script->string(), "--model", settings_.modelPath, "--input", source.string(), "--output",
                       output.string()},
                      runtimeLog);
    }

    std::error_code sizeError;
    const auto outputSize = fs::file_size(output, sizeError);
    // Checked before the text is loaded, which bounds the memory used to 64 MiB of output. A size
    // that cannot be read, as when the process left no output, stops the job here too.
    if (sizeError || outputSize > largestOutput) {
        throw invalid("Diarization output is too large");
    }
    std::ifstream file(output, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const auto evidence = DiarizationEvidence::fromJSON(json::parse(text.str()));
    // The evidence names the model and revision that made it, and both must be those the job was
    // scheduled with.
    if (evidence.model != runtime->model || evidence.revision != runtime->revision) {
        throw invalid("Diarization result came from a different model");
    }
    // Giving the revision the job's id is what lets a later attempt find it in the check near the
    // top of this method.
    const auto enriched =
        DiarizationRules::enrich(*input, DiarizationRules::map(evidence, pieces), job.id, std::nullopt);

    control_->waitWhilePaused();
    if (!catalog.publishJob(job.id, token, now(), [&] {
            // Under the meeting's write lock from the check to the save, so
            // that no correction lands between them.
            const TranscriptArtifacts::WriteLock lock(directory);
            const auto revisions = TranscriptArtifacts::loadAll(directory);
            // Searched from the back, so the last listed revision of this source counts as the
            // latest. If a correction was saved while the model ran, its id differs from the
            // input's and the labels are not stored over it.
            const auto latest =
                std::find_if(revisions.rbegin(), revisions.rend(),
                             [&](const TranscriptDocument& revision) { return revision.sourceID == request.sourceID; });
            if (latest == revisions.rend() || latest->id != input->id) {
                throw invalid("Transcript changed during diarization; a new job will use the latest revision");
            }
            TranscriptArtifacts::save(enriched, directory);
        })) {
        throw invalid("Diarization lease lost before publication");
    }
    indexSpeakerRevision(job, catalog, directory);
}

} // namespace mirvak
