#include "Mirvak/catalog/ArchiveEntry.h"

#include <cmath>
#include <limits>
#include <map>

namespace mirvak {

ArchiveEntry::ArchiveEntry(std::filesystem::path directory_, Meeting meeting_)
    : directory(std::move(directory_)), meeting(std::move(meeting_)) {
    std::map<std::string, std::string> kinds;
    for (const Source& source : meeting.sources) {
        kinds.emplace(source.id, source.kind); // the first source of an id wins
    }
    for (const Segment& segment : meeting.segments) {
        if (segment.bytes >= 0) {
            std::int64_t sum = 0;
            totalMediaBytes = __builtin_add_overflow(totalMediaBytes, segment.bytes, &sum)
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : sum;
        }
        if (!std::isfinite(segment.start) || !std::isfinite(segment.duration) || segment.start < 0 ||
            segment.duration < 0) {
            continue;
        }
        double end = segment.start + segment.duration;
        if (std::isfinite(end) && end >= durationSeconds) {
            durationSeconds = end;
        }
        if (segment.bytes >= 1 && segment.duration > 0 && std::isfinite(end)) {
            auto kind = kinds.find(segment.sourceID);
            if (kind == kinds.end()) {
                continue;
            }
            if (kind->second == "video") {
                hasSavedVideo = true;
            } else if (kind->second == "audio" || kind->second == "microphone") {
                hasSavedAudio = true;
            }
        }
    }
}

} // namespace mirvak
