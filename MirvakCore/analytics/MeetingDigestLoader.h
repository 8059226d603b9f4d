#pragma once

#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/analytics/MeetingDigestRecord.h"
#include "MirvakCore/archive/library/Meeting.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// Reads the library's meeting folders into the records of a digest: a full
// record (moments, transcripts, summary) for every finished meeting that
// started in the period, and a bare one (manifest and folder only, nothing
// read from the folder) for every finished meeting of the period before.
// Writes nothing, keeps no state and never stops on a damaged folder: a
// read that fails becomes a problem text on that meeting's record. Blocking
// file reads; any thread.
class MeetingDigestLoader {
public:
    MeetingDigestLoader() = delete;

    // One meeting the archive lists: its folder and its manifest.
    struct Session {
        std::filesystem::path directory;
        Meeting meeting;
    };

    // The records, in the order of `sessions`, current and previous periods
    // mixed. Meetings that are not eligible (see MeetingDigestBuilder),
    // and those that started in neither period, are left out; both periods
    // include their start and exclude their end. Throws CancellationError,
    // and nothing else, when `stop` is requested: it is checked before each
    // entry, and what was gathered is dropped.
    static std::vector<MeetingDigestRecord> records(const std::vector<Session>& sessions,
                                                    const MeetingDigestPeriod& period, const ZonedCalendar& calendar,
                                                    std::stop_token stop = {});

    // The full record of one meeting. Never throws: a failed read leaves its
    // values absent (moments empty) and adds, in this order,
    //   "Marked moments could not be read: <description>"
    //   "Transcripts could not be read: <description>"
    //   "Summary could not be read: <description>".
    // A moments file is read when a file or a symbolic link (even a dangling
    // one) stands at its name, so a broken link is reported, not ignored.
    // Transcripts: the newest revision of each source among those of this
    // meeting (later `createdAt`; on equal times the greater id) gives the
    // transcribed sources and the word count. Summary: the overview of the
    // newest whole-meeting revision; speaker summaries do not count.
    static MeetingDigestRecord loadArtifacts(const Meeting& meeting, const std::filesystem::path& directory);

    // The runs of scalars that are neither white space nor line breaks:
    // punctuation belongs to the word it touches and a lone dash counts.
    // The digest's own rule, not the speech lexicon's.
    static std::int64_t wordCount(std::string_view text);
};

namespace detail {
// `MeetingDigestLoader::records` calling `handling(index)` as each entry is
// taken up, after its cancellation check. Exposed so tests can request a
// stop while a given entry is being read.
std::vector<MeetingDigestRecord> loadDigestRecords(const std::vector<MeetingDigestLoader::Session>& sessions,
                                                   const MeetingDigestPeriod& period, const ZonedCalendar& calendar,
                                                   std::stop_token stop,
                                                   const std::function<void(std::size_t index)>& handling);
} // namespace detail

} // namespace mirvak
