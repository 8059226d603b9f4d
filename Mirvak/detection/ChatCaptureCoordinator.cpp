#include "Mirvak/detection/ChatCaptureCoordinator.h"

#include "Mirvak/detection/InboxEvidenceSearch.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/NativeMeetingClassifier.h"

#include <exception>

#include <pthread.h>

namespace mirvak {
namespace {

bool joinedBrowserTab(const MeetingEvidence& evidence) {
    return evidence.channelID.starts_with("browser:") && evidence.signal == MeetingSignal::joined;
}

} // namespace

ChatCaptureCoordinator::ChatCaptureCoordinator(DetectionInbox inbox, Clock clock, Windows windows, Receive receive,
                                               std::shared_ptr<NativeChatReader> nativeReader, Now now)
    : inbox_(std::move(inbox)), clock_(std::move(clock)), windows_(std::move(windows)), receive_(std::move(receive)),
      now_(now ? std::move(now) : Now(&Date::now)), nativeReader_(std::move(nativeReader)) {
    // Named for debuggers and `ps` (15 characters at most).
    (void)queue_.submit([] { ::pthread_setname_np(::pthread_self(), "Mirvak.chatCapt"); });
}

ChatCaptureCoordinator::~ChatCaptureCoordinator() = default;

std::future<void> ChatCaptureCoordinator::bind(const std::filesystem::path& directory, const Uuid& epoch,
                                               const std::optional<MeetingEvidence>& evidence,
                                               std::uint32_t windowID) {
    return queue_.submit(
        [this, directory, epoch, evidence, windowID] { bindNow(directory, epoch, evidence, windowID); });
}

std::future<void> ChatCaptureCoordinator::stop(std::function<void()> completion) {
    return queue_.submit([this, completion = std::move(completion)] {
        try {
            releaseBinding();
        } catch (const std::exception&) {
            // A lease left behind lapses by itself within seconds.
        }
        report(Status::waiting);
        if (completion) {
            completion();
        }
    });
}

std::future<std::optional<ChatCaptureLease>> ChatCaptureCoordinator::lease() {
    return queue_.submit([this] { return lease_; });
}

std::future<std::optional<NativeChatReader::Target>> ChatCaptureCoordinator::nativeTarget() {
    return queue_.submit([this] { return nativeTarget_; });
}

void ChatCaptureCoordinator::bindNow(const std::filesystem::path& directory, const Uuid& epoch,
                                     const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID) {
    std::optional<Meeting> read;
    try {
        read = Archive::read(directory);
    } catch (const std::exception&) {
        (void)releasedCleanly();
        report(Status::unavailable);
        return;
    }
    const Meeting& manifest = *read;
    if (manifest.state != SessionState::recording) {
        report(releasedCleanly() ? Status::waiting : Status::unavailable);
        return;
    }
    if (!manifest.permitsTranscription()) {
        report(releasedCleanly() ? Status::disabled : Status::unavailable);
        return;
    }

    const std::string epochText = epoch.text();
    if (nativeTarget_ && nativeTarget_->epoch == epochText && nativeTarget_->directory == directory) {
        report(Status::accessibility); // the reader goes on on its own timer
        return;
    }
    if (lease_ && lease_->epoch == epochText && lease_->directory == directory) {
        renew();
        return;
    }

    // A fresh binding.
    if (!releasedCleanly()) {
        report(Status::unavailable);
        return;
    }
    const double now = clock_();
    if (lastBindingAttempt_ && lastBindingAttempt_->first == epochText &&
        now - lastBindingAttempt_->second < rebindInterval) {
        return;
    }
    lastBindingAttempt_ = std::pair(epochText, now);

    // The meeting's application: the detected one, else the recorded
    // window's.
    std::optional<std::int32_t> processID;
    std::string bundleID;
    if (evidence) {
        processID = evidence->target.processID;
        bundleID = evidence->target.bundleID;
    } else {
        for (const CaptureWindowDescriptor& window : windows_()) {
            if (window.id == windowID) {
                processID = window.processID;
                bundleID = window.bundleID;
                break;
            }
        }
    }
    if (processID) {
        const auto& providers = NativeMeetingClassifier::providers();
        const auto found = providers.find(bundleID);
        if (found != providers.end() && (!evidence || evidence->provider == found->second)) {
            nativeTarget_ = NativeChatReader::Target{*processID, found->second, directory,
                                                     manifest.id(), manifest.hostStart, epochText};
            nativeReader_->start(*nativeTarget_);
            report(Status::accessibility);
            return;
        }
    }

    const std::optional<MeetingEvidence> chosen = browserEvidence(evidence, windowID);
    if (!chosen || !chosen->target.browserWindowID) {
        report(Status::waiting);
        return;
    }
    lease_ = ChatCaptureLease(directory, manifest.id(), epochText, chosen->provider, chosen->channelID,
                              chosen->meetingID, *chosen->target.browserWindowID, manifest.hostStart, now,
                              now + leaseValidity, now);
    renew();
}

void ChatCaptureCoordinator::renew() {
    ChatCaptureLease renewed = *lease_;
    renewed.renewedAt = clock_();
    renewed.expiresAt = renewed.renewedAt + leaseValidity;
    try {
        ChatLeaseStore(inbox_).publish(renewed);
    } catch (const std::exception&) {
        try {
            releaseBinding();
        } catch (const std::exception&) {
            // Reported as unavailable below; the file lapses by itself.
        }
        report(Status::unavailable);
        return;
    }
    lease_ = std::move(renewed);
    report(Status::browser);
}

void ChatCaptureCoordinator::releaseBinding() {
    if (nativeTarget_) {
        nativeTarget_.reset();
        nativeReader_->stop();
    }
    if (lease_) {
        const std::string epoch = lease_->epoch;
        lease_.reset();
        ChatLeaseStore(inbox_).clear(epoch);
    }
}

bool ChatCaptureCoordinator::releasedCleanly() {
    try {
        releaseBinding();
        return true;
    } catch (const std::exception&) {
        try {
            releaseBinding();
        } catch (const std::exception&) {
            // Already counted as a failure.
        }
        return false;
    }
}

std::optional<MeetingEvidence> ChatCaptureCoordinator::browserEvidence(const std::optional<MeetingEvidence>& evidence,
                                                                       std::uint32_t windowID) const {
    if (evidence && joinedBrowserTab(*evidence) && evidence->target.browserWindowID) {
        return evidence;
    }
    if (evidence && !evidence->browserHosted()) {
        return std::nullopt;
    }
    return InboxEvidenceSearch::find(inbox_, now_(), windows_, windowID, [&](const MeetingEvidence& candidate) {
        if (!joinedBrowserTab(candidate)) {
            return false;
        }
        return !evidence || candidate == *evidence ||
               (candidate.provider == evidence->provider && candidate.meetingID == evidence->meetingID);
    });
}

void ChatCaptureCoordinator::report(Status status) const {
    if (receive_) {
        receive_(status);
    }
}

} // namespace mirvak
