#pragma once

#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/detection/NativeChatReader.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"
#include "MirvakCore/detection/ChatCaptureLease.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mirvak {

// Decides which source takes the chat of the recording under way into its
// `chat-messages.jsonl`, for one capture epoch at a time, and keeps it:
// - the native chat reader, when the recorded window (or the detected
//   meeting's process) belongs to the Zoom or Teams application of the
//   meeting's provider;
// - otherwise the browser extension, through the chat lease
//   ("chat-recording.json" in the inbox root, valid 4 s, renewed on every
//   bind of the same epoch and folder) for the one fresh joined tab of the
//   inbox that shows the recorded window (or the detected tab itself).
// A bind of a manifest that is not recording, or whose options forbid
// transcription, withdraws the binding; an unreadable manifest and a lease
// that cannot be written or removed report `unavailable`. Fresh bindings
// (which list windows and read the inbox) run at most once every 3 s per
// epoch; a throttled bind reports nothing. Only one source is ever bound:
// each fresh binding withdraws the previous one.
//
// Threading: every operation runs on the coordinator's serial executor
// ("Mirvak.chatCapture") in the order asked; its state is touched only
// there. `bind` and `stop` return at once; `receive` is called on the
// executor. The reader runs on its own thread and is only started and
// stopped from here. No failure reaches the caller.
class ChatCaptureCoordinator : public ChatCapture {
public:
    enum class Status { disabled,
                        waiting,
                        browser,
                        accessibility,
                        unavailable };
    // Host uptime seconds: the lease's and the manifest's time base.
    using Clock = std::function<double()>;
    // The capturable windows of the screen.
    using Windows = std::function<std::vector<CaptureWindowDescriptor>()>;
    using Receive = std::function<void(Status)>;
    // The wall clock the evidence's age is measured on.
    using Now = std::function<Date()>;

    static constexpr double leaseValidity = 4.0;
    static constexpr double rebindInterval = 3.0;

    // `now` empty: Date::now.
    ChatCaptureCoordinator(DetectionInbox inbox, Clock clock, Windows windows, Receive receive,
                           std::shared_ptr<NativeChatReader> nativeReader, Now now = {});
    ~ChatCaptureCoordinator() override;
    ChatCaptureCoordinator(const ChatCaptureCoordinator&) = delete;
    ChatCaptureCoordinator& operator=(const ChatCaptureCoordinator&) = delete;

    std::future<void> bind(const std::filesystem::path& directory, const Uuid& epoch,
                           const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID) override;
    // Withdraws the binding (errors aside), reports `waiting`, then calls
    // `completion` on the executor.
    std::future<void> stop(std::function<void()> completion = {}) override;
    // Every status reported for a meeting folder goes to `report` too, with
    // its reason, when it differs from the last one told; so do the native
    // reader's outcomes ("reading", "unread").
    void setReport(Report report) override;

    // What is bound now, read on the executor.
    std::future<std::optional<ChatCaptureLease>> lease();
    std::future<std::optional<NativeChatReader::Target>> nativeTarget();

private:
    void bindNow(const std::filesystem::path& directory, const Uuid& epoch,
                 const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID);
    // Renews and publishes `lease_`; reports `browser`, or withdraws and
    // reports `unavailable`.
    void renew();
    // Withdraws the binding; throws when the lease file could not be
    // removed.
    void releaseBinding();
    // Withdraws the binding; false when that failed, after a second try
    // whose error is ignored.
    bool releasedCleanly();
    std::optional<MeetingEvidence> browserEvidence(const std::optional<MeetingEvidence>& evidence,
                                                   std::uint32_t windowID) const;
    void report(Status status) const;
    // The status for the recording in `directory`, and why.
    void report(Status status, const std::filesystem::path& directory, const std::string& detail);
    void tell(const std::filesystem::path& directory, const std::string& status, const std::string& detail);

    DetectionInbox inbox_;
    Clock clock_;
    Windows windows_;
    Receive receive_;
    Now now_;
    std::optional<ChatCaptureLease> lease_;
    std::shared_ptr<NativeChatReader> nativeReader_;
    std::optional<NativeChatReader::Target> nativeTarget_;
    std::optional<std::pair<std::string, double>> lastBindingAttempt_;
    Report report_;
    std::optional<std::tuple<std::filesystem::path, std::string, std::string>> told_;
    // Last: its thread ends before the members its tasks use.
    SerialExecutor queue_;
};

} // namespace mirvak
