#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/archive/library/detection/NativeDetectionDiagnostics.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"
#include "MirvakCore/detection/NativeAXWindowIdentity.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace mirvak {

// What became of a native meeting window a scan no longer saw.
struct NativeWindowReconciliation {
    // The channel's last evidence, observed again at `observedAt`, with the
    // first rule that holds:
    // 1. its process no longer runs: left;
    // 2. its process failed accessibility queries: unavailable;
    // 3. its accessibility window is still enumerated: unavailable (the
    //    capture mapping changed; the scan's own diagnostics when given);
    // 4. its capture window (same id, process and identity) is still
    //    listed: unavailable, taking over that window's title;
    // 5. otherwise absent.
    // Diagnostics are rewritten as no scan found anything; evidence without
    // them stays without (but under rule 3 with the scan's own).
    static MeetingEvidence missing(const MeetingEvidence& evidence,
                                   const std::optional<NativeAXWindowIdentity>& identity,
                                   const std::set<std::int32_t>& runningPIDs, const std::set<std::int32_t>& failedPIDs,
                                   const std::set<NativeAXWindowIdentity>& enumerated,
                                   const std::optional<NativeDetectionDiagnostics>& observedDiagnostics,
                                   const std::vector<std::int32_t>& errors,
                                   const std::vector<CaptureWindowDescriptor>& captureWindows, Date observedAt);
};

} // namespace mirvak
