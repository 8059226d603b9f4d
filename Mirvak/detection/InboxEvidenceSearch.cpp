#include "Mirvak/detection/InboxEvidenceSearch.h"

#include "MirvakCore/detection/DetectionWindowMatcher.h"

#include <exception>
#include <map>
#include <string>
#include <utility>

namespace mirvak {

std::optional<MeetingEvidence> InboxEvidenceSearch::find(const DetectionInbox& inbox, Date now,
                                                         const Windows& windows, std::uint32_t windowID,
                                                         const Qualifies& qualifies) {
    std::vector<StoredDetection> records;
    try {
        records = inbox.pending(now, true);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Records come in id order, oldest first: the last one of a channel is
    // its newest.
    std::map<std::string, MeetingEvidence> newest;
    for (StoredDetection& record : records) {
        newest.insert_or_assign(record.evidence.channelID, std::move(record.evidence));
    }
    std::optional<std::vector<CaptureWindowDescriptor>> listed;
    std::optional<MeetingEvidence> found;
    int candidates = 0;
    for (auto& [channel, evidence] : newest) {
        const double age = now.secondsSince1970 - evidence.observedAt.secondsSince1970;
        if (!(age >= 0 && age < freshness) || !qualifies(evidence)) {
            continue;
        }
        if (!listed) {
            listed = windows ? windows() : std::vector<CaptureWindowDescriptor>();
        }
        if (DetectionWindowMatcher::resolve(evidence.target, *listed) != windowID) {
            continue;
        }
        ++candidates;
        found = std::move(evidence);
    }
    if (candidates != 1) {
        return std::nullopt;
    }
    return found;
}

} // namespace mirvak
