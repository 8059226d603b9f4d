/*
 * Checks how the recorder store keeps the onboarding setup, the automatic detection and its own
 * selection in step. A setup saved through onboarding reaches a fake detection, which logs the
 * preferences applied and each readiness call as a pair of a flag and a reason. The tests read
 * these logs, mostly their last entry. Changes also run the other way: detection preferences are
 * written back into the setup, and detection's manual setup can open onboarding.
 */
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/platform/Json.h"

namespace mirvak::test {
namespace {

class SetupSynchronisation : public RecorderFixture {
protected:
    // Starts from the configuration in the defaults, so only completion and mode differ from it.
    // The result is a copy and has no effect until a test saves it.
    OnboardingConfiguration completedSetup(DetectionMode mode) {
        OnboardingConfiguration setup = OnboardingConfiguration::load(*defaults);
        setup.completed = true;
        setup.mode = mode;
        return setup;
    }
};

TEST_F(SetupSynchronisation, OpenOnboardingBlocksAutomaticRecordingEvenWithEveryAccess) {
    auto store = makeStore();
    EXPECT_TRUE(useSavedSetup(store->onboarding(), completedSetup(DetectionMode::automatic)));
    // back() on an empty vector is undefined, so the test must stop here if no readiness was
    // reported.
    ASSERT_FALSE(detection->readiness.empty());
    EXPECT_EQ(detection->readiness.back().first, true);

    store->onboarding().present();
    EXPECT_EQ(detection->readiness.back(), std::make_pair(false, std::string("Finish recording setup")));
    EXPECT_EQ(detection->readinessReason(), "Finish recording setup");

    store->onboarding().dismiss();
    EXPECT_EQ(detection->readiness.back().first, true);
    EXPECT_EQ(detection->readinessReason(), std::nullopt);
}

TEST_F(SetupSynchronisation, AnUnfinishedSetupIsAppliedWithoutTouchingDetection) {
    auto store = makeStore();
    // The setup counts as applied although detection received no preferences, so appliedSetup()
    // alone does not show that detection was configured.
    EXPECT_TRUE(detection->applied.empty());
    ASSERT_TRUE(store->appliedSetup());
    EXPECT_EQ(*store->appliedSetup(), store->onboarding().configuration());
    // An unfinished setup starts on screen.
    EXPECT_EQ(detection->readiness.back(), std::make_pair(false, std::string("Finish recording setup")));
}

TEST_F(SetupSynchronisation, AnUnchangedSetupIsNotAppliedAgainButReadinessIsRefreshed) {
    auto store = makeStore();
    OnboardingConfiguration setup = completedSetup(DetectionMode::monitor);
    // One requirement is switched off so that the checks can tell the two apart: browser detection
    // must follow it while native detection stays on.
    setup.requirements.browserMeetings = false;
    EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
    ASSERT_EQ(detection->applied.size(), 1u);
    EXPECT_EQ(detection->applied[0].mode, DetectionMode::monitor);
    EXPECT_FALSE(detection->applied[0].browserDetection);
    EXPECT_TRUE(detection->applied[0].nativeDetection);

    // Counted here because earlier steps have reported readiness too; only the one call made by
    // applySetup() is measured.
    const auto readinessCalls = detection->readiness.size();
    store->applySetup();
    EXPECT_EQ(detection->applied.size(), 1u);
    EXPECT_EQ(detection->readiness.size(), readinessCalls + 1);

    // Onboarding finishing forgets what was applied, so the next run
    // applies it again.
    store->onboarding().finished();
    EXPECT_EQ(store->appliedSetup(), std::nullopt);
    store->applySetup();
    EXPECT_EQ(detection->applied.size(), 2u);
}

TEST_F(SetupSynchronisation, DetectionSettingsAreCopiedBackIntoTheSetup) {
    auto store = makeStore();
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::automatic;
    preferences.browserDetection = false;
    preferences.nativeDetection = true;
    preferences.graceSeconds = 30;
    store->applyDetectionPreferences(preferences);

    const OnboardingConfiguration& setup = store->onboarding().configuration();
    EXPECT_FALSE(setup.requirements.browserMeetings);
    EXPECT_TRUE(setup.requirements.nativeMeetings);
    EXPECT_EQ(setup.mode, DetectionMode::automatic);
    // Parses what was stored in the defaults and compares it with the setup in memory, so a change
    // that was never saved would fail here.
    EXPECT_EQ(OnboardingConfiguration::fromJSON(json::parse(*defaults->data("onboarding.v1"))), setup);
    ASSERT_FALSE(detection->applied.empty());
    EXPECT_EQ(detection->applied.back().graceSeconds, 30);
    EXPECT_EQ(detection->preferences().graceSeconds, 60); // raised to the least grace
}

TEST_F(SetupSynchronisation, APausedRecordingIsJudgedOnItsOwnOptionsAndMicrophones) {
    auto store = makeStore();
    EXPECT_TRUE(useSavedSetup(store->onboarding(), completedSetup(DetectionMode::automatic)));
    // Only video is asked for. Judged by the general setup, the missing microphones could block
    // readiness; judged by these options, they must not.
    RecordingOptions withoutMicrophone;
    withoutMicrophone.video = true;
    store->setActiveRecordingOptions(withoutMicrophone);
    store->setIsPaused(true);
    // The microphones go away; the paused recording needs none.
    desktop.microphones.clear();
    desktop.defaultMicrophoneID.reset();
    // The desktop has changed behind onboarding's back, so access is read again before the setup
    // is applied.
    store->onboarding().updateAccess();
    store->applySetup();
    EXPECT_EQ(detection->readiness.back().first, true);
    // The approved microphones were not touched while recording.
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-a"});
}

TEST_F(SetupSynchronisation, TheManualSetupOpensOnboardingUntilSetupIsReady) {
    auto store = makeStore();
    // Gives the store a selection, so that the check below shows it being cleared.
    store->setSelection("meeting");
    detection->openManualSetup();
    EXPECT_TRUE(store->onboarding().isPresented());
    EXPECT_EQ(store->selection(), std::nullopt);
    EXPECT_FALSE(store->archivePresented());

    store->onboarding().dismiss();
    EXPECT_TRUE(useSavedSetup(store->onboarding(), completedSetup(DetectionMode::automatic)));
    // The chosen window shows which path was taken: with the setup ready, onboarding stays closed
    // and the choice is cleared. That happens while events are served, hence the wait.
    store->setWindowID(42);
    detection->openManualSetup();
    EXPECT_FALSE(store->onboarding().isPresented());
    ASSERT_TRUE(processEventsUntil([&] { return !store->windowID().has_value(); }));

    store->setWindowID(42);
    // With a start reserved, the same call must leave the chosen window as it is.
    store->reserveStart();
    detection->openManualSetup();
    EXPECT_EQ(store->windowID(), 42u);
}

TEST_F(SetupSynchronisation, AGivenOnboardingCoordinatorIsTheAppliedSetupAtOnce) {
    std::shared_ptr<OnboardingCoordinator> onboarding =
        OnboardingCoordinator::standard(defaults, environment().makePermissions());
    auto store = makeStore(onboarding);
    // Compares addresses: the store has to use the very coordinator it was given, not a copy.
    EXPECT_EQ(&store->onboarding(), onboarding.get());
    EXPECT_EQ(store->appliedSetup(), onboarding->configuration());
}

} // namespace
} // namespace mirvak::test
