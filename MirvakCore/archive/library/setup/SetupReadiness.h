#pragma once

#include "MirvakCore/archive/library/setup/SetupAccess.h"
#include "MirvakCore/archive/library/setup/SetupRequirements.h"

namespace mirvak {

// Joins what was asked for with what the machine allows and whether setup
// was completed, and answers whether setup may finish and whether
// recordings may start by hand or automatically. Whether the browser
// extension has connected plays no part in any of the answers. Whether
// setup was completed is fixed once the value exists; what was asked for
// and what the machine allows may be replaced.
class SetupReadiness {
public:
    SetupReadiness(bool completed, SetupRequirements requirements, SetupAccess access)
        : requirements(requirements), access(access), completed_(completed) {}

    bool completed() const { return completed_; }
    SetupRequirements requirements;
    SetupAccess access;

    bool captureReady() const;
    bool canFinish() const;
    bool canRecordManually() const;
    bool canRecordAutomatically() const;

    bool operator==(const SetupReadiness&) const = default;

private:
    bool completed_;

    bool screenReady() const;
    bool microphoneReady() const;
    bool detectionReady() const;
};

} // namespace mirvak
