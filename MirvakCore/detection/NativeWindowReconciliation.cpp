#include "MirvakCore/detection/NativeWindowReconciliation.h"

#include <algorithm>

namespace mirvak {

MeetingEvidence NativeWindowReconciliation::missing(
    const MeetingEvidence& evidence, const std::optional<NativeAXWindowIdentity>& identity,
    const std::set<std::int32_t>& runningPIDs, const std::set<std::int32_t>& failedPIDs,
    const std::set<NativeAXWindowIdentity>& enumerated,
    const std::optional<NativeDetectionDiagnostics>& observedDiagnostics, const std::vector<std::int32_t>& errors,
    const std::vector<CaptureWindowDescriptor>& captureWindows, Date observedAt) {
    MeetingEvidence result = evidence;
    result.observedAt = observedAt;
    const std::int32_t pid = evidence.target.processID.value_or(0);
    const bool running = runningPIDs.contains(pid);
    const bool failed = running && failedPIDs.contains(pid);
    const bool stillEnumerated =
        running && identity && identity->processID == pid && enumerated.contains(*identity);
    const CaptureWindowDescriptor* present = nullptr;
    if (evidence.target.windowID) {
        for (const CaptureWindowDescriptor& window : captureWindows) {
            if (window.id == *evidence.target.windowID && window.processID == pid &&
                window.bundleID == evidence.target.bundleID) {
                present = &window;
                break;
            }
        }
    }

    if (result.nativeDiagnostics) {
        NativeDetectionDiagnostics cleared;
        cleared.windowStatus = failed ? NativeWindowStatus::unavailable : NativeWindowStatus::absent;
        cleared.matchingWindowCount = 0;
        cleared.axErrorCodes = errors;
        std::sort(cleared.axErrorCodes.begin(), cleared.axErrorCodes.end());
        cleared.captureMappingChanged = result.nativeDiagnostics->captureMappingChanged;
        result.nativeDiagnostics = cleared;
    }

    if (!running) {
        result.signal = MeetingSignal::left;
        result.reason = "Native application terminated";
    } else if (failed) {
        result.signal = MeetingSignal::unavailable;
        result.reason = "Native application is not responding to accessibility queries";
    } else if (stillEnumerated) {
        result.signal = MeetingSignal::unavailable;
        result.reason = "Native meeting window is still enumerated; its capture-window mapping is unavailable or "
                        "changed";
        if (observedDiagnostics) {
            result.nativeDiagnostics = observedDiagnostics;
        }
        if (result.nativeDiagnostics) {
            result.nativeDiagnostics->windowStatus = NativeWindowStatus::observed;
            result.nativeDiagnostics->captureMappingChanged = true;
        }
    } else if (present != nullptr) {
        result.signal = MeetingSignal::unavailable;
        result.reason = "Original capture window remains present outside the accessibility window list";
        if (result.nativeDiagnostics) {
            result.nativeDiagnostics->windowStatus = NativeWindowStatus::observed;
            result.nativeDiagnostics->matchingWindowCount = 1;
            result.nativeDiagnostics->captureMappingChanged = false;
        }
        if (!present->title.empty() && present->title != evidence.target.title) {
            result.title = present->title;
            result.target.title = present->title;
        }
    } else {
        result.signal = MeetingSignal::absent;
        result.reason = "Native meeting window is missing from accessibility; awaiting reconciliation";
    }
    return result;
}

} // namespace mirvak
