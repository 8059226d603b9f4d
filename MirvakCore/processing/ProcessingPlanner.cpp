/*
 * Turns a stopped meeting's committed segments into transcription requests for the catalog, and
 * feeds recorded requests back into it. `enqueue` picks the sources, checks and hashes their
 * segments, queues a request and then writes it to a file; the catalog goes first because the file
 * is named after the id it returns. `reconcile` reads those files, compares them with the folder
 * they lie in and queues them again. Both take the relocation identity from `markerIdentity`, so a
 * request written by one matches in the other while the marker stays the same.
 */
#include "MirvakCore/processing/ProcessingPlanner.h"

#include "MirvakCore/processing/ProcessingFolders.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr auto notFinished = "Processing waits until recording finishes";
constexpr auto unknownSource = "Unknown audio source";
constexpr auto noAudio = "Source has no committed audio";
constexpr auto unsoundSegments = "Invalid or overlapping committed source segments";
constexpr auto foreignRequest = "Processing request belongs to another archive";
constexpr auto foreignIdentity = "Processing relocation identity does not match this recording";

// Runs one item's work; with an issue callback a failure becomes one line
// "<prefix><description>" and the caller goes on, without one it is thrown.
template <class Work>
void perItem(const ProcessingPlanner::IssueCallback& issue, const std::string& prefix, Work&& work) {
    if (!issue) {
        work();
        return;
    }
    try {
        work();
    } catch (const CancellationError&) {
        // Cancellation ends the caller's whole loop; in the handler below it would become one more
        // issue line and the next item would start.
        throw;
    } catch (const std::exception& error) {
        issue(prefix + describe(error));
    }
}

// Once the catalog took the job it runs, whatever happens to its request
// record: a record that cannot be written is a problem of work that was
// done, told as one line (to `issue`, else to the system log), never thrown
// as the work's failure. `reconcile` cannot restore such a job after the
// catalog is rebuilt; the next planning of the meeting writes the record.
void recordQueuedRequest(const fs::path& directory, const std::string& jobID, const ProcessingRequest& request,
                         const ProcessingPlanner::IssueCallback& issue, const std::string& prefix) {
    try {
        ProcessingPlanner::recordRequest(directory, jobID, request);
    } catch (const std::exception& error) {
        const std::string line = prefix + "The job is queued, but its request could not be recorded: " + describe(error);
        if (issue) {
            issue(line);
        } else {
            SystemLog("Processing").error(line);
        }
    }
}

bool hasSegment(const Meeting& meeting, const std::string& sourceID) {
    return std::any_of(meeting.segments.begin(), meeting.segments.end(),
                       [&](const Segment& segment) { return segment.sourceID == sourceID; });
}

// One segment's own values, apart from where it lies among the others.
bool isSound(const Segment& segment) {
    // A start of zero passes, a duration of zero does not. A segment starting at 315575999 may
    // last one second, which ends exactly on the limit, but not two.
    return std::isfinite(segment.start) && std::isfinite(segment.duration) && segment.start >= 0 &&
           segment.duration > 0 && std::isfinite(segment.start + segment.duration) &&
           segment.start + segment.duration <= ProcessingPlanner::latestSegmentEnd && segment.bytes >= 1 &&
           !segment.sha256.empty();
}

// The identity directory named by the folder's relocation marker, or nothing without a marker.
// Nothing equals the unset identity of a request, which is how a folder without a marker passes
// the comparison in `reconcile`.
std::optional<std::string> markerIdentity(const fs::path& directory, std::string_view meetingID) {
    const auto marker = ProcessingArchiveRelocation::provenance(directory, directory, meetingID);
    return marker ? std::optional(marker->identityDirectory) : std::nullopt;
}

} // namespace

fs::path ProcessingPlanner::requestsDirectory(const fs::path& directory) {
    return directory / "processing" / requestsFolderName;
}

std::vector<std::string> ProcessingPlanner::transcriptionSourceIDs(const Meeting& meeting) {
    std::vector<std::string> ids;
    if (!meeting.permitsTranscription()) {
        return ids;
    }
    // An unset flag counts as off, so the choice then falls to the primary microphone.
    const bool automatic = meeting.automaticMicrophones.value_or(false);
    for (const Source& source : meeting.sources) {
        // Take one "audio" source, microphone A with segments and microphone B without. Automatic
        // mode gives the audio source and A; otherwise, with B as primary, the result is the audio
        // source and B, and `enqueue` later skips B for having no segment.
        const bool taken = source.kind == "audio" ||
                           (automatic ? source.kind == "microphone" && hasSegment(meeting, source.id)
                                      : meeting.primaryMic && source.id == *meeting.primaryMic);
        if (taken) {
            ids.push_back(source.id);
        }
    }
    return ids;
}

std::vector<Segment> ProcessingPlanner::segments(const Meeting& meeting, std::string_view sourceID) {
    if (!isStopped(meeting.state)) {
        throw CatalogError::invalid(notFinished);
    }
    const bool known = std::any_of(meeting.sources.begin(), meeting.sources.end(), [&](const Source& source) {
        return source.id == sourceID && source.kind != "video";
    });
    if (!known) {
        throw CatalogError::invalid(unknownSource);
    }
    std::vector<Segment> result;
    std::copy_if(meeting.segments.begin(), meeting.segments.end(), std::back_inserter(result),
                 [&](const Segment& segment) { return segment.sourceID == sourceID; });
    if (result.empty()) {
        throw CatalogError::invalid(noAudio);
    }
    // The order matters twice: the loop below compares neighbours, and `fingerprint` hashes the
    // list as it stands. Equal starts are ordered by id here, but the loop then refuses them.
    std::sort(result.begin(), result.end(), [](const Segment& a, const Segment& b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    // Minus infinity lets a first segment at 0 pass the strict comparison.
    double previousStart = -std::numeric_limits<double>::infinity();
    double coveredEnd = 0;
    for (const Segment& segment : result) {
        // After a segment covering 0 to 10, a start of 9.9999995 is within the tolerance and
        // passes, while 9.99 throws. Gaps are not an error: a start of 12 passes as well.
        if (!isSound(segment) || !(segment.start > previousStart) ||
            segment.start < coveredEnd - overlapTolerance) {
            throw CatalogError::invalid(unsoundSegments);
        }
        previousStart = segment.start;
        // Within the tolerance a tiny segment can end before the one ahead of it, so the furthest
        // end is kept, not the latest one.
        coveredEnd = std::max(coveredEnd, segment.start + segment.duration);
    }
    return result;
}

// Hashes the list in the order given, so pass what `segments` returned; the same segments in
// another order give another digest.
std::string ProcessingPlanner::fingerprint(const std::vector<Segment>& segments) {
    nlohmann::json array = nlohmann::json::array();
    for (const Segment& segment : segments) {
        array.push_back(segment);
    }
    return sha256Hex(json::compact(array));
}

// With 10 seconds committed, 640000 bytes pass, 640002 fail as a broken sample, and 650000 fail
// because they last about 10.16 seconds. Audio shorter than committed is accepted down to a single
// sample.
bool ProcessingPlanner::acceptsDecodedAudio(std::int64_t bytes, double committedDuration) {
    return bytes >= 1 && bytes % 4 == 0 &&
           static_cast<double>(bytes) / decodedBytesPerSecond <= committedDuration + 0.1;
}

// The first record for a job id stands: a later call with the same id returns without writing. The
// separator set is given its length of 3 because the view would otherwise end before the NUL
// character and let it through.
void ProcessingPlanner::recordRequest(const fs::path& directory, std::string_view jobID,
                                      const ProcessingRequest& request) {
    // The id names a file in the folder: nothing that could name another.
    if (jobID.empty() || jobID == "." || jobID == ".." ||
        jobID.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        throw CatalogError::invalid("Invalid processing job id");
    }
    const fs::path folder = createProcessingFolder(directory, requestsFolderName);
    const fs::path file = folder / (std::string(jobID) + ".json");
    std::error_code error;
    // The status of the entry itself is asked for, without following links, so a dangling link
    // counts as present and nothing is written in its place.
    if (fs::exists(fs::symlink_status(file, error))) {
        return;
    }
    Archive::encodeJson(request.toJSON(), file);
}

std::string ProcessingPlanner::sampleLimit(double duration) {
    // Rounds down so that the limit never reaches past the segment: 1.00003 seconds is 16000.48
    // samples, cut to 16000, which gives 1 and the text "1.0".
    const double limit = std::floor(duration * 16000) / 16000;
    std::string text = fmt::format("{}", limit);
    // Whole numbers are formatted without a fraction and get one here. The letters leave exponent
    // forms, "inf" and "nan" without a suffix.
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

bool ProcessingPlanner::isSpeakerSummary(const ProcessingRequest& request) {
    return request.kind == ProcessingKind::summary && request.sourceID.starts_with(speakerSummarySourcePrefix);
}

std::vector<std::string> ProcessingPlanner::enqueue(const Meeting& meeting, const fs::path& directory,
                                                    const fs::path& model, std::string_view modelFingerprint,
                                                    std::string_view language, Catalog& catalog,
                                                    const IssueCallback& issue) {
    std::vector<std::string> jobIDs;
    if (!isStopped(meeting.state)) {
        return jobIDs;
    }
    for (const std::string& sourceID : transcriptionSourceIDs(meeting)) {
        // A source without segments is passed over quietly; `segments` would throw for it and turn
        // it into a reported failure.
        if (!hasSegment(meeting, sourceID)) {
            continue;
        }
        perItem(issue, "Source " + sourceID + ": ", [&] {
            ProcessingRequest request(ProcessingKind::transcription, meeting.id(), directory.string(), sourceID,
                                      fingerprint(segments(meeting, sourceID)), model.string(),
                                      std::string(modelFingerprint), std::string(language));
            // Set before queueing, so the catalog and the request file receive the same identity.
            request.identityDirectory = markerIdentity(directory, meeting.id());
            const std::string id = catalog.enqueue(request, Date::now().secondsSince1970, attemptsLimit);
            // The id is kept before the record is attempted, so the caller learns of the job even
            // when its file cannot be written.
            jobIDs.push_back(id);
            recordQueuedRequest(directory, id, request, issue, "Source " + sourceID + ": ");
        });
    }
    return jobIDs;
}

void ProcessingPlanner::reconcile(const fs::path& directory, Catalog& catalog, bool speakerSummariesOnly,
                                  const IssueCallback& issue) {
    const fs::path folder = requestsDirectory(directory);
    std::error_code error;
    // Checked before the manifest is read, so a folder without requests returns quietly even if
    // its manifest is unreadable.
    if (!fs::exists(fs::symlink_status(folder, error))) {
        return;
    }
    const Meeting meeting = Archive::read(directory);
    if (!meeting.permitsTranscription()) {
        return;
    }
    // The names are gathered before the first request is decoded, so a listing that breaks off
    // throws with nothing queued yet.
    std::vector<fs::path> files;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    } catch (const fs::filesystem_error& failure) {
        throw PosixError(failure.code().value(), folder.string(), "List the processing requests");
    }
    // The request's directory gets the same treatment below, so the comparison is between
    // standardized paths, not the raw stored text.
    const fs::path expectedDirectory = standardizedPath(directory);
    for (const fs::path& file : files) {
        if (file.extension() != ".json") {
            continue;
        }
        perItem(issue, "Request " + file.filename().string() + ": ", [&] {
            // Decoding happens inside the item, so with a callback a malformed file costs only its
            // own request.
            const auto request = Archive::decode<ProcessingRequest>(file);
            if (speakerSummariesOnly && !isSpeakerSummary(request)) {
                // Leaves only this item's work; the loop goes on with the next file, and the
                // skipped request is neither checked nor reported.
                return;
            }
            if (request.meetingID != meeting.id() || standardizedPath(request.directory) != expectedDirectory) {
                throw CatalogError::invalid(foreignRequest);
            }
            // Two absent identities match; an identity on one side only is refused, just like two
            // different ones.
            if (request.identityDirectory != markerIdentity(directory, request.meetingID)) {
                throw CatalogError::invalid(foreignIdentity);
            }
            // The returned id is not needed, since the request's file is already there.
            catalog.enqueue(request, Date::now().secondsSince1970, attemptsLimit);
        });
    }
}

} // namespace mirvak
