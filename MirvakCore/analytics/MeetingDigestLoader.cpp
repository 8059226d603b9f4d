/*
 * Gathers what a digest needs from the session folders. Sessions pass the builder's eligibility
 * rule first; those in the period get their moments, transcripts and summary read, those in the
 * period before become bare records. Each reader catches its own load failure and notes it as a
 * problem on the record, so one unreadable part costs neither the meeting nor the other parts. A
 * stop request, checked before each session, ends the load with CancellationError and discards the
 * records gathered so far.
 */
#include "MirvakCore/analytics/MeetingDigestLoader.h"

#include "MirvakCore/analytics/MeetingDigestBuilder.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <sys/stat.h>

#include <exception>
#include <map>
#include <string>
#include <utility>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

// A file or a link, dangling or not, stands at `path`.
bool entryStandsAt(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// To be called only inside a catch block, since there is no current exception elsewhere.
std::string failure(std::string_view prefix) {
    return std::string(prefix) + describe(std::current_exception());
}

void readMoments(MeetingDigestRecord& record, const fs::path& directory) {
    // A meeting without the file simply has no moments, which is not a problem to report.
    if (!entryStandsAt(directory / MomentArtifacts::fileName)) {
        return;
    }
    try {
        record.moments = MomentArtifacts::load(directory, record.meeting.id());
    } catch (...) {
        record.moments.clear();
        record.problems.push_back(failure("Marked moments could not be read: "));
    }
}

void readTranscripts(MeetingDigestRecord& record, const fs::path& directory) {
    std::vector<TranscriptDocument> revisions;
    try {
        revisions = TranscriptArtifacts::loadAll(directory);
    } catch (...) {
        record.problems.push_back(failure("Transcripts could not be read: "));
        return;
    }
    // Points into revisions, which must not be resized or reordered while the map is in use.
    std::map<std::string, const TranscriptDocument*> newest;
    for (const TranscriptDocument& revision : revisions) {
        if (revision.meetingID != record.meeting.id()) {
            continue;
        }
        // A reference to the map's own slot, null when the source is first seen; assigning to it
        // updates the map.
        const TranscriptDocument*& kept = newest[revision.sourceID];
        // The later creation time wins, and at equal times the greater id, so among distinct ids
        // the choice does not depend on the load order.
        if (!kept || revision.createdAt > kept->createdAt ||
            (revision.createdAt == kept->createdAt && !(revision.id < kept->id))) {
            kept = &revision;
        }
    }
    std::set<std::string> sources;
    std::int64_t words = 0;
    for (const auto& [source, revision] : newest) {
        sources.insert(source);
        for (const TranscriptUtterance& utterance : revision->utterances) {
            words += MeetingDigestLoader::wordCount(utterance.text);
        }
    }
    // Assigned even when no transcript was found: an empty set means examined, and the builder
    // then reports the expected sources as missing. The early return after a failure assigns
    // neither field.
    record.transcribedSourceIDs = std::move(sources);
    record.transcriptWordCount = words;
}

void readSummary(MeetingDigestRecord& record, const fs::path& directory) {
    std::vector<SummaryDocument> revisions;
    try {
        revisions = SummaryArtifacts::loadAll(directory);
    } catch (...) {
        record.problems.push_back(failure("Summary could not be read: "));
        return;
    }
    // Assigned only once the load has succeeded, so a failed read does not record the summary as
    // absent.
    record.hasSummary = false;
    // Oldest first: the newest whole-meeting revision is the last one.
    for (auto revision = revisions.rbegin(); revision != revisions.rend(); ++revision) {
        if (revision->meetingID == record.meeting.id() && !revision->speakerProfileID) {
            record.hasSummary = true;
            // The text can be moved out because revisions is local and the function returns at
            // once.
            record.summary = std::move(revision->overview.text);
            return;
        }
    }
}

} // namespace

std::vector<MeetingDigestRecord> MeetingDigestLoader::records(const std::vector<Session>& sessions,
                                                              const MeetingDigestPeriod& period,
                                                              const ZonedCalendar& calendar, std::stop_token stop) {
    return detail::loadDigestRecords(sessions, period, calendar, std::move(stop), {});
}

MeetingDigestRecord MeetingDigestLoader::loadArtifacts(const Meeting& meeting, const fs::path& directory) {
    MeetingDigestRecord record(meeting, directory);
    readMoments(record, directory);
    readTranscripts(record, directory);
    readSummary(record, directory);
    return record;
}

// Counts the runs between white space, with the start of the text treated as following a space. "a
// b - c" gives 4, since the lone dash is a run too.
std::int64_t MeetingDigestLoader::wordCount(std::string_view value) {
    std::int64_t words = 0;
    bool afterSpace = true;
    for (const char32_t c : text::codePoints(value)) {
        const bool space = text::isWhitespace(c) || text::isLineBreak(c);
        if (!space && afterSpace) {
            ++words;
        }
        afterSpace = space;
    }
    return words;
}

std::vector<MeetingDigestRecord> detail::loadDigestRecords(const std::vector<MeetingDigestLoader::Session>& sessions,
                                                           const MeetingDigestPeriod& period,
                                                           const ZonedCalendar& calendar, std::stop_token stop,
                                                           const std::function<void(std::size_t index)>& handling) {
    const MeetingDigestPeriod previous = period.previous(calendar);
    std::vector<MeetingDigestRecord> records;
    for (std::size_t index = 0; index < sessions.size(); ++index) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        // Called before the eligibility test, so for skipped sessions as well. A stop requested
        // inside it takes effect at the check before the next session.
        if (handling) {
            handling(index);
        }
        const MeetingDigestLoader::Session& session = sessions[index];
        if (!MeetingDigestBuilder::isEligible(session.meeting, session.directory)) {
            continue;
        }
        if (period.contains(session.meeting.startedAt)) {
            records.push_back(MeetingDigestLoader::loadArtifacts(session.meeting, session.directory));
        } else if (previous.contains(session.meeting.startedAt)) {
            // Nothing of the folder is read for the comparison period.
            records.emplace_back(session.meeting, session.directory);
        }
    }
    return records;
}

} // namespace mirvak
