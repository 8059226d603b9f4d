#pragma once

#include "MirvakCore/archive/library/MeetingEvidence.h"
#include "MirvakCore/platform/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace mirvak {

// Chat capture of the recording under way, as far as the recorder drives
// it: started or renewed with every sign of life of the capture worker,
// stopped with it. This base captures nothing; chat capture proper extends
// it. Calls come from the GUI thread and never wait.
class ChatCaptureCoordinator {
public:
    virtual ~ChatCaptureCoordinator() = default;
    virtual void start(const std::filesystem::path& directory, const Uuid& generation,
                       const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID) {
        (void)directory;
        (void)generation;
        (void)evidence;
        (void)windowID;
    }
    // Ends chat capture, then calls `then` when given.
    virtual void stop(std::function<void()> then = {}) {
        if (then) {
            then();
        }
    }
};

} // namespace mirvak
