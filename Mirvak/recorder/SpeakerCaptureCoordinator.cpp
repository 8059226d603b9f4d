/*
 * Turns start and stop requests into queued tasks that publish, renew or withdraw a single speaker
 * lease through the inbox's lease store. A start checks the switch and the manifest's state, then
 * keeps the held lease or builds one from qualifying evidence, and publishes it with fresh times.
 * Renewal happens only inside a start, so the caller must repeat start() within the validity
 * period to keep the lease alive. The tasks share lease_ without a lock because the queue runs
 * them one after another.
 */
#include "Mirvak/recorder/SpeakerCaptureCoordinator.h"

#include "Mirvak/detection/InboxEvidenceSearch.h"
#include "Mirvak/platform/CaptureWindowList.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"

#include <exception>
#include <utility>

namespace mirvak {
namespace {

bool joinedMeetTab(const MeetingEvidence& evidence) {
    return evidence.provider == MeetingProvider::meet && evidence.signal == MeetingSignal::joined
           && evidence.target.tabActive;
}

// Only a joined, shown Meet tab of a browser window may have its speakers
// taken.
bool qualifies(const MeetingEvidence& evidence) {
    // The window id has to be tested here: startNow dereferences it without another check once
    // this returns true.
    return joinedMeetTab(evidence) && evidence.channelID.starts_with("browser:")
           && evidence.target.browserWindowID.has_value();
}

} // namespace

SpeakerCaptureCoordinator::SpeakerCaptureCoordinator(DetectionInbox inbox, Clock clock, Receive receive,
                                                     Windows windows, Now now)
    : inbox_(std::move(inbox)), clock_(std::move(clock)), receive_(std::move(receive)),
      windows_(windows ? std::move(windows) : Windows(&CaptureWindowList::onScreen)),
      now_(now ? std::move(now) : Now(&Date::now)) {}

SpeakerCaptureCoordinator::~SpeakerCaptureCoordinator() = default;

std::string SpeakerCaptureCoordinator::epochText(const Uuid& generation) { return generation.text(); }

std::future<void> SpeakerCaptureCoordinator::start(bool enabled, std::filesystem::path directory, Uuid generation,
                                                   std::optional<MeetingEvidence> evidence, std::uint32_t windowID) {
    // The task owns its folder, epoch and evidence, since start() returns before it runs.
    return queue_.submit([this, enabled, directory = std::move(directory), generation, evidence = std::move(evidence),
                          windowID] { startNow(enabled, directory, generation, evidence, windowID); });
}

std::future<void> SpeakerCaptureCoordinator::stop(std::function<void()> then) {
    return queue_.submit([this, then = std::move(then)] {
        try {
            releaseLease();
        } catch (const std::exception&) {
            // A lease left behind lapses by itself within seconds.
        }
        // Reached even when the withdrawal threw, so a caller that continues its work in `then` is
        // not left waiting.
        report(Status::waiting);
        if (then) {
            then();
        }
    });
}

std::future<std::optional<SpeakerCaptureLease>> SpeakerCaptureCoordinator::lease() {
    return queue_.submit([this] { return lease_; });
}

void SpeakerCaptureCoordinator::startNow(bool enabled, const std::filesystem::path& directory,
                                         const Uuid& generation, const std::optional<MeetingEvidence>& given,
                                         std::uint32_t windowID) {
    try {
        if (!enabled) {
            releaseLease();
            report(Status::disabled);
            return;
        }
        // Read afresh on each enabled start, so a recording that has left the recording state
        // since the last call loses its lease here.
        const Meeting manifest = Archive::read(directory);
        if (manifest.state != SessionState::recording) {
            releaseLease();
            report(Status::waiting);
            return;
        }
        const std::string epoch = epochText(generation);
        // The same epoch and folder mean a renewal, and the evidence is not looked at again.
        // Otherwise the old lease goes first, so evidence that does not qualify leaves no lease at
        // all.
        if (!(lease_ && lease_->epoch == epoch && lease_->directory == directory)) {
            releaseLease();
            // Evidence passed by the caller wins even when it does not qualify; the inbox is
            // searched only when none was passed.
            const std::optional<MeetingEvidence> evidence = given ? given : browserEvidence(windowID);
            if (!evidence || !qualifies(*evidence)) {
                report(Status::waiting);
                return;
            }
            const double now = clock_();
            // Held before it is published, so that if publish() throws, the handler below still
            // has an epoch to clear.
            lease_ = SpeakerCaptureLease(directory, manifest.id(), epoch, evidence->channelID, evidence->meetingID,
                                         *evidence->target.browserWindowID, manifest.hostStart, now,
                                         now + leaseValidity, now);
        }
        // Works on a copy that replaces lease_ only after publishing succeeded. A renewal at clock
        // 100.0 expires at 104.0; the next one at 102.5 moves that to 106.5.
        SpeakerCaptureLease renewed = *lease_;
        renewed.renewedAt = clock_();
        renewed.expiresAt = renewed.renewedAt + leaseValidity;
        SpeakerLeaseStore(inbox_).publish(renewed);
        lease_ = std::move(renewed);
        report(Status::ready);
    } catch (const std::exception&) {
        try {
            releaseLease();
        } catch (const std::exception&) {
            // Reported as unavailable below; the file lapses by itself.
        }
        report(Status::unavailable);
    }
}

void SpeakerCaptureCoordinator::releaseLease() {
    if (!lease_) {
        return;
    }
    // Copied out because reset() destroys the lease it belongs to. Resetting before clear() means
    // that a throw from the store still leaves nothing held, and the next start builds a new
    // lease.
    const std::string epoch = lease_->epoch;
    lease_.reset();
    SpeakerLeaseStore(inbox_).clear(epoch);
}

std::optional<MeetingEvidence> SpeakerCaptureCoordinator::browserEvidence(std::uint32_t windowID) const {
    // Filters by the joined, active Meet tab alone; qualifies() then adds the channel and window
    // id tests, so a record found here can still be turned down.
    return InboxEvidenceSearch::find(inbox_, now_(), windows_, windowID, &joinedMeetTab);
}

void SpeakerCaptureCoordinator::report(Status status) const {
    if (receive_) {
        receive_(status);
    }
}

} // namespace mirvak
