/*
 * Reads the tone of one transcript revision from its words and its audio, and saves the result
 * together with the job's success. The run compares the request with the meeting, transcript and
 * segments as they are on disk now, so a stale job fails before any audio is decoded. Segments are
 * then decoded one after another into the attempt's folder and feed one accumulator, whose
 * measurements go to the analyzer with the text. The control object is asked between the steps,
 * and the lease token is presented again at publication.
 */
#include "Mirvak/processing/SentimentProcessor.h"

#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/analytics/AcousticAccumulator.h"
#include "MirvakCore/analytics/PitchTracker.h"
#include "MirvakCore/analytics/SentimentArtifacts.h"
#include "MirvakCore/analytics/SentimentPlanner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/ProcessingExecutables.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/ProcessingWorkFolder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

CatalogError invalid(const char* message) { return CatalogError::invalid(message); }

// Wall-clock time, as passed to the catalog with a publication. Durations use the steady clock
// below, which a change of the system time does not move.
double now() { return Date::now().secondsSince1970; }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

SentimentProcessor::SentimentProcessor(fs::path ffmpeg, std::shared_ptr<ProcessingControl> control,
                                       SentimentAnalyzer analyzer)
    : ffmpeg_(std::move(ffmpeg)), control_(std::move(control)), analyzer_(std::move(analyzer)) {}

void SentimentProcessor::run(const ProcessingJob& job, Catalog& catalog) {
    const ProcessingRequest& request = job.request;
    // Both optionals are dereferenced further down without another test, so this check has to stay
    // ahead of them.
    if (request.kind != ProcessingKind::sentiment || !job.leaseToken || request.model != SentimentPlanner::model ||
        !request.transcriptVersionID) {
        throw invalid("Invalid sentiment job");
    }
    if (request.modelFingerprint != SentimentPlanner::fingerprint) {
        throw invalid("This queued sentiment analysis uses an older analyzer. A new job for the current analyzer is "
                      "scheduled automatically.");
    }
    const std::string& token = *job.leaseToken;
    control_->waitWhilePaused();

    const fs::path directory = request.directory;
    const Meeting meeting = Archive::read(directory);
    // A video source does not match even when its id is the requested one; it then counts as not
    // found.
    const auto source = std::find_if(meeting.sources.begin(), meeting.sources.end(), [&](const Source& candidate) {
        return candidate.id == request.sourceID && candidate.kind != "video";
    });
    if (meeting.id() != request.meetingID || !meeting.permitsTranscription() || source == meeting.sources.end()) {
        throw invalid("Sentiment input transcript is unavailable");
    }
    const auto transcript = TranscriptArtifacts::loadRevision(*request.transcriptVersionID, directory);
    // The revision must belong to the source as well as the meeting, or the words of one track
    // would be measured against the voice of another.
    if (!transcript || transcript->meetingID != meeting.id() || transcript->sourceID != source->id) {
        throw invalid("Sentiment input transcript is unavailable");
    }
    // The fingerprint is computed again from the loaded transcript and the segments listed now, so
    // a change to what it covers after queueing refuses the job.
    const auto segments = ProcessingPlanner::segments(meeting, source->id);
    if (SentimentPlanner::inputFingerprint(*transcript, segments) != request.inputFingerprint) {
        throw invalid("Sentiment input changed");
    }

    std::optional<SentimentDocument> saved;
    try {
        saved = SentimentArtifacts::load(transcript->id, directory);
    } catch (const std::exception&) {
        // An unreadable sidecar is replaced by the new reading.
    }
    if (saved && saved->inputFingerprint == request.inputFingerprint &&
        saved->analyzerVersion == SentimentAnalyzer::version) {
        // The callback is empty because the sidecar is already on disk: just the job's success is
        // recorded, still under its lease.
        if (!catalog.publishJob(job.id, token, now(), [] {})) {
            throw invalid("Sentiment lease lost");
        }
        return;
    }

    const ProcessingWorkFolder work(directory, job.id + "-" + token);
    auto acoustic = measureAcoustics(*transcript, segments, directory, work.path());
    // When nothing was measured the analyzer gets no value instead of an empty map.
    std::optional<std::map<std::string, AcousticMeasurement>> measured;
    if (!acoustic.empty()) {
        measured = std::move(acoustic);
    }
    const auto started = std::chrono::steady_clock::now();
    const SentimentDocument document =
        analyzer_.analyze(*transcript, measured, source->kind, request.inputFingerprint, job.id, Date::now(),
                          [this] { control_->waitWhilePaused(); });
    timings_.analysis = secondsSince(started);
    control_->waitWhilePaused();
    // The sidecar is saved inside the publication callback, not before it, so that the save
    // belongs to the publication made under this token.
    if (!catalog.publishJob(job.id, token, now(), [&] { SentimentArtifacts::save(document, directory); })) {
        throw invalid("Sentiment lease lost before publication");
    }
}

// One accumulator serves all segments, while each segment gets its own tracker. The tracker sees
// samples counted from the start of its segment, so the segment's start goes along with every
// batch of its results.
std::map<std::string, AcousticMeasurement> SentimentProcessor::measureAcoustics(const TranscriptDocument& document,
                                                                                const std::vector<Segment>& segments,
                                                                                const fs::path& directory,
                                                                                const fs::path& work) {
    // Reset here and not in run: a run that ends early on a current sidecar leaves the earlier
    // timings standing.
    timings_ = {};
    AcousticAccumulator accumulator(document.utterances);
    const fs::path part = work / "part.f32";
    std::vector<char> chunk(readChunk);
    std::vector<float> samples;
    for (const Segment& segment : segments) {
        control_->waitWhilePaused();
        const double segmentEnd = segment.start + segment.duration;
        const bool overlapped =
            std::any_of(document.utterances.begin(), document.utterances.end(), [&](const TranscriptUtterance& u) {
                // Touching ends do not overlap. For a segment from 60 to 90 s, an utterance from
                // 90 to 95 s is skipped, while one from 89.5 to 95 s has it decoded.
                return u.start < segmentEnd && segment.start < u.end;
            });
        if (!overlapped) {
            continue;
        }
        const auto decodeStarted = std::chrono::steady_clock::now();
        const auto media = Archive::safeMediaURL(segment.file, directory);
        if (!media || Archive::hash(*media) != segment.sha256) {
            throw invalid("Original media hash mismatch");
        }
        // Raw mono floats at 16 kHz take 64,000 bytes per second, so a 30 s segment gives about
        // 1,920,000 bytes. `-y` lets the same file name serve each segment.
        control_->run(ProcessingExecutables::resolved(ffmpeg_),
                      {"-nostdin", "-y", "-i", media->string(), "-map", "0:a:0", "-vn", "-ar", "16000", "-ac", "1",
                       "-t", ProcessingPlanner::sampleLimit(segment.duration), "-f", "f32le", part.string()},
                      work / "conversion.log");
        std::error_code sizeError;
        const auto size = fs::file_size(part, sizeError);
        if (sizeError || !ProcessingPlanner::acceptsDecodedAudio(static_cast<std::int64_t>(size), segment.duration)) {
            throw invalid("Decoded audio does not match committed segment duration");
        }
        timings_.decode += secondsSince(decodeStarted);

        const auto pitchStarted = std::chrono::steady_clock::now();
        PitchTracker tracker(16000, 0.032, 0.02, 70, 400);
        std::ifstream decoded(part, std::ios::binary);
        while (decoded) {
            decoded.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const auto count = static_cast<std::size_t>(decoded.gcount());
            // A file whose size is an exact multiple of the chunk ends here: its last full read
            // does not yet set the end-of-file flag, and the next one returns nothing.
            if (count == 0) {
                break;
            }
            control_->waitWhilePaused();
            // Little-endian floats, as this machine keeps them.
            samples.resize(count / sizeof(float));
            // The chunk size is a multiple of four, so no sample is split between two full chunks;
            // stray bytes at the end of the file are dropped by the division above.
            std::memcpy(samples.data(), chunk.data(), samples.size() * sizeof(float));
            accumulator.add(tracker.append(samples), segment.start);
        }
        // The normal end of the file sets other flags, so this catches a real read error, which
        // would otherwise pass for a short segment.
        if (decoded.bad()) {
            throw Error("The decoded audio of a segment could not be read.");
        }
        decoded.close();
        // A failed removal does no harm: the next conversion overwrites the file.
        std::error_code ignored;
        fs::remove(part, ignored);
        timings_.pitch += secondsSince(pitchStarted);
    }
    return accumulator.measurements();
}

} // namespace mirvak
