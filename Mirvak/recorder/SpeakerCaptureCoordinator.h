#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/SpeakerCaptureLease.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace mirvak {

// Tells the browser extension, through a short-lived lease in the detection
// inbox, that it may report who speaks in one browser tab: the Meet tab of
// the recording under way. The lease names the meeting folder, the meeting,
// the worker's capture epoch and the tab; it is published when a recording
// of such a tab runs, renewed (valid 4 s each time) on every start call of
// the same recording and epoch, and withdrawn on pause, stop, exit, another
// folder or epoch, speaker tags switched off, and every error.
//
// Threading: every operation runs on the coordinator's own serial executor
// in the order it was asked for; the lease is touched only there. start()
// and stop() return at once; `receive` is called on the executor after each
// operation. No failure reaches the caller.
class SpeakerCaptureCoordinator {
public:
    enum class Status { disabled, waiting, ready, unavailable };
    // Host uptime seconds: the lease's time base.
    using Clock = std::function<double()>;
    using Receive = std::function<void(Status)>;
    // The capturable windows shown now, for finding a Meet tab's evidence
    // when the recording has none of its own.
    using Windows = std::function<std::vector<CaptureWindowDescriptor>()>;
    // The wall clock the evidence's age is measured on.
    using Now = std::function<Date()>;

    static constexpr double leaseValidity = 4.0;

    SpeakerCaptureCoordinator(DetectionInbox inbox, Clock clock, Receive receive, Windows windows = {},
                              Now now = {});
    ~SpeakerCaptureCoordinator();
    SpeakerCaptureCoordinator(const SpeakerCaptureCoordinator&) = delete;
    SpeakerCaptureCoordinator& operator=(const SpeakerCaptureCoordinator&) = delete;

    // Publishes or renews the lease for the recording in `directory` under
    // `generation`, with the evidence of its detection (or, without one,
    // the one fresh Meet record of the inbox that shows `windowID`). The
    // future is ready once the start has run.
    std::future<void> start(bool enabled, std::filesystem::path directory, Uuid generation,
                            std::optional<MeetingEvidence> evidence, std::uint32_t windowID);
    // Withdraws the lease, then calls `then` (on the executor) when given.
    std::future<void> stop(std::function<void()> then = {});
    // The lease held now, read on the executor.
    std::future<std::optional<SpeakerCaptureLease>> lease();

    static std::string epochText(const Uuid& generation);

private:
    void startNow(bool enabled, const std::filesystem::path& directory, const Uuid& generation,
                  const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID);
    void releaseLease();
    std::optional<MeetingEvidence> browserEvidence(std::uint32_t windowID) const;
    void report(Status status) const;

    DetectionInbox inbox_;
    Clock clock_;
    Receive receive_;
    Windows windows_;
    Now now_;
    std::optional<SpeakerCaptureLease> lease_;
    // Last: its thread ends before the members its tasks use.
    SerialExecutor queue_;
};

} // namespace mirvak
