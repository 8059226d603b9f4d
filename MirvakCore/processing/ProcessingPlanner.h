#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Catalog;
class Meeting;
struct ProcessingRequest;
struct Segment;

// Turns finished meetings into queued transcription jobs and keeps the jobs
// of a meeting folder in step with the catalog. No state of its own; every
// function may run on any thread and blocks on files and the catalog.
//
// Request files: each queued job's request is kept in the meeting folder as
// `processing/requests/<job id>.json` (pretty JSON, sorted keys, written
// atomically), written once when absent and never deleted here. They are
// the durable record of a meeting's planned work: `reconcile` queues the
// catalog's jobs again from them, for instance after the catalog was
// rebuilt or the library moved (ProcessingArchiveRelocation rewrites them
// in a relocated copy). Every planner of the system — transcription,
// diarization, sentiment, summaries — records its requests through
// `recordRequest` so they share the layout.
//
// Rule failures are `CatalogError::invalid` with the fixed texts below.
// Functions over several items take an optional `issue` callback: with it,
// each failed item is reported as one line and the next item is tried;
// without it the first failure is thrown (items done before it stay done).
struct ProcessingPlanner {
    using IssueCallback = std::function<void(const std::string& line)>;

    static constexpr std::string_view requestsFolderName = "requests";
    // Segments of one source may overlap by this much (seconds).
    static constexpr double overlapTolerance = 0.000001;
    // The latest end of a segment: ten years of 365.25 days.
    static constexpr double latestSegmentEnd = 315576000.0;
    // Bytes of one second of 16 kHz mono audio in 32-bit floats.
    static constexpr double decodedBytesPerSecond = 64000.0;
    static constexpr std::int64_t attemptsLimit = 3;
    // The source of a summary request over one speaker's passages begins
    // with this, followed by the speaker profile id.
    static constexpr std::string_view speakerSummarySourcePrefix = "speaker:";

    // <directory>/processing/requests.
    static std::filesystem::path requestsDirectory(const std::filesystem::path& directory);

    // The sources whose audio is transcribed, in manifest order: none when
    // the meeting does not permit transcription; otherwise every source of
    // kind "audio", plus with automatic microphones every microphone that
    // has a segment, or without them the primary microphone (whatever its
    // kind). Video and unknown kinds never.
    static std::vector<std::string> transcriptionSourceIDs(const Meeting& meeting);

    // The committed segments of one audio source, by start (equal starts by
    // id), checked to be sound: finite, non-negative, strictly increasing
    // starts, overlaps of at most a microsecond, positive durations ending
    // within ten years, at least one byte and a digest each. Throws
    // "Processing waits until recording finishes" for an unfinished
    // meeting, "Unknown audio source" for a missing or video source,
    // "Source has no committed audio", or "Invalid or overlapping committed
    // source segments".
    static std::vector<Segment> segments(const Meeting& meeting, std::string_view sourceID);

    // SHA-256 (64 lower-case hex digits) of the segments' compact JSON with
    // sorted keys: any change of any field or of their order changes it.
    static std::string fingerprint(const std::vector<Segment>& segments);

    // Whether a decoded audio file (16 kHz mono 32-bit floats) of `bytes`
    // fits the committed duration: whole samples, at least one, and no more
    // than a tenth of a second beyond the committed time.
    static bool acceptsDecodedAudio(std::int64_t bytes, double committedDuration);
    // ffmpeg's "-t" for decoding a segment: its duration cut to whole
    // samples at 16 kHz, as the shortest text that reads back as the same
    // number, always with a fraction ("12.5", "4.0").
    static std::string sampleLimit(double duration);

    // Queues one transcription job per transcribed source that has
    // segments, in source order, and records each request. Returns the job
    // ids (an unchanged meeting gets the same ids again). An unfinished
    // meeting plans nothing. The request carries the folder's relocation
    // identity when the folder has a marker. A failed source is reported as
    // "Source <id>: <description>". A job the catalog queued is done work:
    // a request record that cannot be written then is reported (to `issue`,
    // else to the system log) and never thrown.
    static std::vector<std::string> enqueue(const Meeting& meeting, const std::filesystem::path& directory,
                                            const std::filesystem::path& model, std::string_view modelFingerprint,
                                            std::string_view language, Catalog& catalog,
                                            const IssueCallback& issue = {});

    // Queues again every request recorded in the meeting folder (only
    // speaker-summary requests with `speakerSummariesOnly`). Nothing when the
    // folder has no requests or the meeting does not permit transcription;
    // an unreadable manifest or requests folder throws. Each request must
    // belong to this meeting and folder ("Processing request belongs to
    // another archive") and carry the folder's relocation identity, or none
    // without a marker ("Processing relocation identity does not match this
    // recording"). A failed file is reported as "Request <name>:
    // <description>".
    static void reconcile(const std::filesystem::path& directory, Catalog& catalog, bool speakerSummariesOnly,
                          const IssueCallback& issue = {});

    // Creates the requests folder when needed and writes `request` as
    // `<job id>.json` unless that file exists already.
    static void recordRequest(const std::filesystem::path& directory, std::string_view jobID,
                              const ProcessingRequest& request);

    // A summary request over one speaker's attributed passages.
    static bool isSpeakerSummary(const ProcessingRequest& request);
};

} // namespace mirvak
