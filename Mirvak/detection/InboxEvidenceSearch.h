#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mirvak {

// Finds, for a recording that has no evidence of its own that will do, the
// browser evidence of the detection inbox that shows the recorded window:
// the inbox's records (events and snapshots) grouped by channel, the later
// of a channel replacing the earlier; of those, the evidence observed less
// than 20 seconds before `now` (and not after it) that the caller's
// qualification accepts and whose target resolves to exactly `windowID`
// among `windows` (listed once, when the first candidate needs them). The
// answer is the one such evidence; none or several give nothing, and so
// does an inbox that cannot be read.
struct InboxEvidenceSearch {
    static constexpr double freshness = 20.0;

    using Windows = std::function<std::vector<CaptureWindowDescriptor>()>;
    using Qualifies = std::function<bool(const MeetingEvidence&)>;

    static std::optional<MeetingEvidence> find(const DetectionInbox& inbox, Date now, const Windows& windows,
                                               std::uint32_t windowID, const Qualifies& qualifies);
};

} // namespace mirvak
