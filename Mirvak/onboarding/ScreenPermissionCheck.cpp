#include "Mirvak/onboarding/ScreenPermissionCheck.h"

#include "MirvakCore/platform/ChildProcess.h"

#include <thread>

namespace mirvak {

ScreenPermissionAnswer checkScreenPermissionInChild(const std::filesystem::path& executable,
                                                    std::chrono::milliseconds bound) {
    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = {"--check-screen-permission"};
    options.standardInput = ChildProcess::Stream::inherit;
    options.standardOutput = ChildProcess::Stream::null;
    options.standardError = ChildProcess::Stream::null;
    std::unique_ptr<ChildProcess> child;
    try {
        child = std::make_unique<ChildProcess>(options);
    } catch (const std::exception&) {
        return ScreenPermissionAnswer::unknown;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::optional<ExitStatus> status;
    while (!(status = child->tryWait())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            child->kill();
            child->wait();
            return ScreenPermissionAnswer::unknown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (status->code == 0) {
        return ScreenPermissionAnswer::granted;
    }
    if (status->code == 1) {
        return ScreenPermissionAnswer::denied;
    }
    return ScreenPermissionAnswer::unknown;
}

} // namespace mirvak
