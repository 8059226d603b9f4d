#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/platform/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

namespace mirvak {

// Chat capture of the recording under way, as the recorder drives it:
// bound or renewed with every sign of life of the capture worker, stopped
// with it. This base captures nothing (for recorders that keep no chat);
// ChatCaptureCoordinator does. Calls come from the GUI thread and never
// wait; each future is ready once the call has run.
class ChatCapture {
public:
    virtual ~ChatCapture() = default;
    // The recording in `directory`, its capture epoch, the evidence of the
    // detected meeting being recorded (when it is detection's) and the
    // recorded window.
    virtual std::future<void> bind(const std::filesystem::path& directory, const Uuid& epoch,
                                   const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID);
    // Ends chat capture, then calls `completion` when given.
    virtual std::future<void> stop(std::function<void()> completion = {});

    // What became of a recording's chat: which source takes it, or why
    // none does or why reading it fails, for the meeting's journal. Each
    // change is told once: the meeting folder, a short status word and a
    // sentence. Called on the capture's own threads, never on the GUI
    // thread; set it before the first bind. This base reports nothing.
    using Report =
        std::function<void(const std::filesystem::path& directory, const std::string& status, const std::string& detail)>;
    virtual void setReport(Report report);
};

} // namespace mirvak
