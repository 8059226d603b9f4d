#include "Mirvak/detection/ChatCaptureCoordinator.h"

#include "Mirvak/detection/InboxEvidenceSearch.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/NativeMeetingClassifier.h"
#include "MirvakCore/platform/Error.h"

#include <exception>

#include <pthread.h>

namespace mirvak {
namespace {

bool joinedBrowserTab(const MeetingEvidence& evidence) {
    return evidence.channelID.starts_with("browser:") && evidence.signal == MeetingSignal::joined;
}

const char* statusWord(ChatCaptureCoordinator::Status status) {
    switch (status) {
    case ChatCaptureCoordinator::Status::disabled:
        return "disabled";
    case ChatCaptureCoordinator::Status::waiting:
        return "waiting";
    case ChatCaptureCoordinator::Status::browser:
        return "browser";
    case ChatCaptureCoordinator::Status::accessibility:
        return "accessibility";
    case ChatCaptureCoordinator::Status::unavailable:
        return "unavailable";
    }
    return "unknown";
}

constexpr const char* leaseNotRemoved = "The previous chat lease could not be removed.";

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

void ChatCaptureCoordinator::setReport(Report report) {
    (void)queue_.submit([this, report = std::move(report)] {
        report_ = report;
        // The reader's outcomes, told from its own thread.
        nativeReader_->observe([report](const NativeChatReader::Target& target, bool read, const std::string& detail) {
            if (report) {
                report(target.directory, read ? "reading" : "unread", detail);
            }
        });
    });
}

std::future<void> ChatCaptureCoordinator::stop(std::function<void()> completion) {
    return queue_.submit([this, completion = std::move(completion)] {
        std::optional<std::filesystem::path> bound;
        if (nativeTarget_) {
            bound = nativeTarget_->directory;
        } else if (lease_) {
            bound = lease_->directory;
        }
        try {
            releaseBinding();
        } catch (const std::exception&) {
            // A lease left behind lapses by itself within seconds.
        }
        if (bound) {
            report(Status::waiting, *bound, "Chat capture stopped with the capture.");
        } else {
            report(Status::waiting);
        }
        told_.reset();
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
    } catch (const std::exception& error) {
        (void)releasedCleanly();
        report(Status::unavailable, directory, "The meeting's manifest could not be read: " + describe(error));
        return;
    }
    const Meeting& manifest = *read;
    if (manifest.state != SessionState::recording) {
        if (releasedCleanly()) {
            report(Status::waiting, directory, "The meeting is not being recorded.");
        } else {
            report(Status::unavailable, directory, leaseNotRemoved);
        }
        return;
    }
    if (!manifest.permitsTranscription()) {
        if (releasedCleanly()) {
            report(Status::disabled, directory, "Transcription is off for this meeting, so its chat is not kept.");
        } else {
            report(Status::unavailable, directory, leaseNotRemoved);
        }
        return;
    }

    const std::string epochText = epoch.text();
    if (nativeTarget_ && nativeTarget_->epoch == epochText && nativeTarget_->directory == directory) {
        // The reader goes on on its own timer.
        report(Status::accessibility, directory, "The meeting application's chat pane is read on the accessibility bus.");
        return;
    }
    if (lease_ && lease_->epoch == epochText && lease_->directory == directory) {
        renew();
        return;
    }

    // A fresh binding.
    if (!releasedCleanly()) {
        report(Status::unavailable, directory, leaseNotRemoved);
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
            report(Status::accessibility, directory,
                   "The meeting application's chat pane is read on the accessibility bus.");
            return;
        }
    }

    const std::optional<MeetingEvidence> chosen = browserEvidence(evidence, windowID);
    if (!chosen || !chosen->target.browserWindowID) {
        report(Status::waiting, directory,
               "No chat source matches the recorded window: it is no Zoom or Teams window, and no meeting tab the "
               "browser extension reported shows in it.");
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
    } catch (const std::exception& error) {
        const std::filesystem::path directory = renewed.directory;
        try {
            releaseBinding();
        } catch (const std::exception&) {
            // Reported as unavailable below; the file lapses by itself.
        }
        report(Status::unavailable, directory, "The chat lease could not be written: " + describe(error));
        return;
    }
    lease_ = std::move(renewed);
    report(Status::browser, lease_->directory, "The browser extension keeps the meeting tab's chat.");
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

void ChatCaptureCoordinator::report(Status status, const std::filesystem::path& directory, const std::string& detail) {
    report(status);
    tell(directory, statusWord(status), detail);
}

void ChatCaptureCoordinator::tell(const std::filesystem::path& directory, const std::string& status,
                                  const std::string& detail) {
    auto told = std::tuple(directory, status, detail);
    if (told_ == told) {
        return;
    }
    told_ = std::move(told);
    if (report_) {
        report_(directory, status, detail);
    }
}

} // namespace mirvak
