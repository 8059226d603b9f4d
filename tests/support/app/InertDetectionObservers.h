#pragma once

// Observers that watch nothing, for tests whose detection coordinator gets
// its evidence from the test or needs none. Header only, so that it links
// into the test programs of the areas above the detection area alone.
#include "Mirvak/detection/BrowserEvidenceObserver.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection/NativeMeetingObserver.h"
#include "Mirvak/detection/PossibleCallObserver.h"

#include <memory>
#include <utility>

namespace mirvak::test {

class InertBrowserObserver : public BrowserEvidenceObserver {
public:
    void start() override {}
    void stop() override {}
};

class InertNativeObserver : public NativeMeetingObserver {
public:
    void configure(bool, bool) override {}
    void start() override {}
    void refresh() override {}
    void stop() override {}
};

class InertCallObserver : public PossibleCallObserver {
public:
    void start() override {}
    void stop() override {}
};

// `services` with its three observer makers making inert observers.
inline DetectionCoordinator::Services withInertObservers(DetectionCoordinator::Services services = {}) {
    services.makeBrowserObserver = [](DetectionInbox, BrowserEvidenceObserver::Callbacks) {
        return std::make_shared<InertBrowserObserver>();
    };
    services.makeNativeObserver = [](NativeMeetingObserver::Callbacks) {
        return std::make_shared<InertNativeObserver>();
    };
    services.makePossibleCallObserver = [](PossibleCallObserver::SampleCallback) {
        return std::make_shared<InertCallObserver>();
    };
    return services;
}

} // namespace mirvak::test
