#pragma once

namespace mirvak {

// Software updates. This desktop's packages are updated by the system's
// package manager, so this controller never offers an update.
class MirvakUpdater {
public:
    virtual ~MirvakUpdater() = default;
    virtual bool canCheckForUpdates() const { return false; }
};

} // namespace mirvak
