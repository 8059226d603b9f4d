#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace mirvak {

// Post-recording processing as the recorder drives it: it yields while a
// capture is busy, rescans its queue when asked, and reports finished runs
// and settled meetings. This base only records what it is told; the
// processing pipeline extends it. GUI thread only.
class ProcessingCoordinator {
public:
    virtual ~ProcessingCoordinator() = default;

    bool captureBusy() const { return captureBusy_; }
    virtual void setCaptureBusy(bool busy) { captureBusy_ = busy; }

    // Starts a scan of the job queue once activated; nothing before.
    virtual void scheduleScan() {}

    // A meeting is about to leave the archive: its jobs step back, then
    // `ready` runs (on the GUI thread). Until finishTrash the meeting is
    // not picked up again.
    virtual void prepareToTrash(const std::string& meetingID, std::function<void()> ready) {
        (void)meetingID;
        ready();
    }
    // The move ended; `meetingID` is the meeting that left the archive,
    // none when it stayed.
    virtual void finishTrash(const std::optional<std::string>& meetingID) { (void)meetingID; }

    // Called after a processing run ends.
    std::function<void()> completed;
    // Called with the meetings whose processing settled.
    std::function<void(const std::set<std::string>& meetingIDs)> processingSettled;

private:
    bool captureBusy_ = false;
};

} // namespace mirvak
