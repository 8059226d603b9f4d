#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace mirvak {

// A capture that could not begin because this process could not make what
// running it takes: a thread, or the sound server's client with its event
// thread (memory or a process limit ran out). Told as what failed, never
// as a missing permission or an absent sound server, which a user would
// try to mend in the desktop's settings in vain.
class CaptureStartError : public Error {
public:
    // Reads "Could not start the capture: <cause>".
    explicit CaptureStartError(const std::string& cause);

    // What could not be made, as the description names it.
    const std::string& cause() const noexcept { return cause_; }

    // The cause for a thread the system refused: "no thread could be made
    // for <purpose> (<the system's reason>)".
    static std::string threadCause(const std::string& purpose, const std::system_error& refusal);

private:
    std::string cause_;
};

// Runs `work` on a new detached thread. Throws a CaptureStartError naming
// `purpose` when the system makes no thread (std::thread's own
// std::system_error would otherwise end a caller that does not expect it);
// `work` is then dropped without running.
template <class Work>
void detachCaptureThread(const std::string& purpose, Work&& work) {
    try {
        std::thread(std::forward<Work>(work)).detach();
    } catch (const std::system_error& refusal) {
        throw CaptureStartError(CaptureStartError::threadCause(purpose, refusal));
    }
}

} // namespace mirvak
