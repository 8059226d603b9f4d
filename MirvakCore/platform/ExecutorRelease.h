#pragma once

#include "MirvakCore/platform/SerialExecutor.h"

#include <memory>
#include <thread>
#include <utility>

namespace mirvak {

// Lets go of a shared executor. An object that owns an executor and is
// reached by its own tasks may happen to be destroyed by one of them; the
// executor must then not be destroyed on its own thread (it would wait for
// itself), so the last reference is handed to a short-lived thread of its
// own, which destroys it once the running task has ended.
inline void releaseExecutor(std::shared_ptr<SerialExecutor>& executor) {
    if (executor && executor->isCurrent()) {
        std::thread([doomed = std::move(executor)]() mutable { doomed.reset(); }).detach();
    }
    executor.reset();
}

} // namespace mirvak
