#pragma once

#include <atomic>
#include <memory>

namespace mirvak {

// The cancel flag of one automation request, shared by copies: the caller
// (a script that went away, Ctrl+C) cancels, the request's waits look at it
// at each check.
class AutomationCancellation {
public:
    AutomationCancellation() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool isCancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace mirvak
