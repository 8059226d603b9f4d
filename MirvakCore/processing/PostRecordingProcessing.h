#pragma once

#include "MirvakCore/archive/catalog/ProcessingKind.h"
#include "MirvakCore/platform/Date.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Archive;
class Meeting;
struct ProcessingJob;
struct TranscriptDocument;

// The rules of post-recording processing: whether a meeting's processing
// may run, whether the user may ask for it, how far its jobs are and what a
// meeting view offers; plus the one operation that stores a user's request
// in the meeting's manifest. The rules are pure functions that never fail.
struct PostRecordingProcessing {
    static constexpr std::string_view manifestKey = "postRecordingProcessing";

    // The state of a meeting's queued jobs.
    struct Progress {
        enum class Kind { queued,
                          running,
                          failed,
                          idle };
        Kind kind = Kind::idle;
        // The kind of the first job in that state; none for idle.
        std::optional<ProcessingKind> jobKind;
        // For failed: the ids of every failed job, in job order.
        std::vector<std::string> jobIDs;

        static Progress queued(ProcessingKind kind) { return {Kind::queued, kind, {}}; }
        static Progress running(ProcessingKind kind) { return {Kind::running, kind, {}}; }
        static Progress failed(ProcessingKind kind, std::vector<std::string> ids) {
            return {Kind::failed, kind, std::move(ids)};
        }
        static Progress idle() { return {}; }

        bool operator==(const Progress&) const = default;
    };

    // What a meeting view offers.
    struct Offer {
        enum class Kind {
            request,      // process this meeting (`includesSummary`, `hasTranscript`)
            inProgress,   // show `progress`
            failed,       // offer a retry and the logs of `jobIDs`
            summariesOff, // a transcript exists, summaries are switched off
        };
        Kind kind = Kind::request;
        bool includesSummary = false;
        bool hasTranscript = false; // only the summary is missing
        Progress progress;
        std::vector<std::string> jobIDs;

        static Offer request(bool includesSummary, bool hasTranscript) {
            return {Kind::request, includesSummary, hasTranscript, {}, {}};
        }
        static Offer inProgress(Progress progress) { return {Kind::inProgress, false, false, std::move(progress), {}}; }
        static Offer failed(std::vector<std::string> ids) { return {Kind::failed, false, false, {}, std::move(ids)}; }
        static Offer summariesOff() { return {Kind::summariesOff, false, false, {}, {}}; }

        bool operator==(const Offer&) const = default;
    };

    // Transcription is permitted and either automatic processing is on or
    // the user asked for this meeting. The session state is not looked at.
    static bool isEligible(const Meeting& meeting, bool automaticProcessing);
    // Some source that transcription would use (were it permitted) has a
    // committed segment.
    static bool hasTranscribableAudio(const Meeting& meeting);
    // A finished meeting recorded with transcription off, not yet asked
    // for, with audio to transcribe.
    static bool canRequest(const Meeting& meeting);
    static Progress progress(const std::vector<ProcessingJob>& jobs, std::string_view meetingID);

    // The offer of a meeting view; none when nothing is to be shown.
    // `summaryFingerprint` is the fingerprint of the summary settings in
    // force: a meeting whose stored request was confirmed under other
    // summary settings is offered again (with the summary) instead of
    // showing work that waits for a confirmation that cannot come.
    static std::optional<Offer> offer(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts,
                                      bool hasSummary, const std::vector<ProcessingJob>& jobs,
                                      bool processingEnabled, bool summariesEnabled,
                                      const std::optional<std::string>& summaryFingerprint = std::nullopt);

    // Stores the user's request to process a finished meeting in its
    // manifest and returns the meeting as stored. Checks, in order: no "."
    // or ".." in `directory`, a meeting folder of `archive`, its own regular
    // manifest, the id the caller expects, a finished recording; the same
    // request (equal fingerprint) returns at once without writing; then
    // audio to transcribe. An existing request keeps its `requestedAt` and
    // every other key and only has its fingerprint replaced (or removed);
    // every other manifest key, known or not, is kept. `checkCancellation`
    // runs just before the write; then the manifest is read again and left
    // alone when its bytes changed meanwhile. Refusals are
    // `CatalogError::invalid`; file, decoding and folder-check errors pass
    // through. Blocks the calling thread.
    static Meeting requestProcessing(const Archive& archive, const std::filesystem::path& directory,
                                     std::string_view meetingID, Date requestedAt,
                                     const std::optional<std::string>& summarySettingsFingerprint,
                                     const std::function<void()>& checkCancellation = {});
};

} // namespace mirvak
