#pragma once

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/BrowserSetupAccess.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedSetupPermissions.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak::test {

// A coordinator whose occurrence, candidates and stopped meetings the test
// may set; left unset, the detector's own are shown.
class ScriptedDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    const std::optional<DetectionOccurrence>& active() const override {
        return scriptedActive ? *scriptedActive : DetectionCoordinator::active();
    }
    const std::vector<MeetingEvidence>& candidates() const override {
        return scriptedCandidates ? *scriptedCandidates : DetectionCoordinator::candidates();
    }
    const std::set<std::string>& suppressedKeys() const override {
        return scriptedSuppressed ? *scriptedSuppressed : DetectionCoordinator::suppressedKeys();
    }
    void publish() { emit changed(); }

    std::optional<std::optional<DetectionOccurrence>> scriptedActive;
    std::optional<std::vector<MeetingEvidence>> scriptedCandidates;
    std::optional<std::set<std::string>> scriptedSuppressed;
};

// A real recorder over a library in a temporary folder, with detection
// (a scripted coordinator on the test's clock, no observers) and a
// desktop that grants everything; the setup's accessibility answer is
// `trusted`.
class DetectionViewsFixture : public testing::Test {
protected:
    DetectionViewsFixture();

    RecorderStore& store() { return *store_; }
    // Lays a widget out at `width` and saves its picture as a test artifact.
    static void savePicture(QWidget& widget, int width, const std::string& name);
    static void serve();

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    double clock = 1000;
    bool withDetection = true;
    std::shared_ptr<ScriptedDetection> detection;
    std::shared_ptr<ScriptedSetupPermissions> permissions;
    // What the last native observer made tells detection.
    NativeMeetingObserver::Callbacks native;
    std::unique_ptr<RecorderStore> store_;
    // The extension's presence, as the setup's access check reads it, and
    // the browser setup's backend.
    bool browserConnected = false;
    std::shared_ptr<BrowserSetupAccess> browserBackend;
    void makeStore();
};

MeetingEvidence meetEvidence(const std::string& meetingID, MeetingSignal signal, bool tabActive = true);

} // namespace mirvak::test
