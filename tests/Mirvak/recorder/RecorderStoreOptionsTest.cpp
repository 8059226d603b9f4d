/*
 * Checks what a RecorderStore makes of four recording choices: the settings it saves, the setup
 * problem it reports, whether an automatic start may go ahead, which microphones it approves and
 * what a new meeting manifest holds. The tests build a store with makeStore over the fixture's
 * desktop and defaults, act on it, and compare what it returns or has written. Three of the areas
 * are tables run as parameterised tests, where a row carries both the arrangement and the expected
 * answer. The order around makeStore matters: the setup problem cases change the desktop before
 * the store exists, the automatic start cases afterwards.
 */
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace mirvak::test {
namespace {

// The arguments are positional, so the tables read as video, microphone, application audio,
// transcription: options(false, true, true, true) is a transcribed recording of both sounds
// without video.
RecordingOptions options(bool video, bool microphone, bool applicationAudio, bool transcription) {
    RecordingOptions result;
    result.video = video;
    result.microphone = microphone;
    result.applicationAudio = applicationAudio;
    result.transcription = transcription;
    return result;
}

class RecorderOptions : public RecorderFixture {
protected:
    void completeSetup(RecorderStore& store) {
        OnboardingConfiguration setup = store.onboarding().configuration();
        setup.completed = true;
        EXPECT_TRUE(useSavedSetup(store.onboarding(), setup));
    }
};

TEST_F(RecorderOptions, UnchosenSetupFlagsFallBackUntilTheFirstWrite) {
    // Set before makeStore, because the store must be made while processing is on. The switch to
    // off further down then shows whether the setup kept that choice or still follows the setting.
    storeProcessingEnabled(true);
    auto store = makeStore();
    RecordingOptions read = store->recordingOptions();
    EXPECT_TRUE(read.applicationAudio);
    EXPECT_TRUE(read.transcription);
    storeProcessingEnabled(false);
    // The setup took the processing settings' choice when it was made.
    EXPECT_TRUE(store->recordingOptions().transcription);

    // One call writes to two places: the video flag ends up in the recording quality, the other
    // choices in the onboarding configuration. That is why the checks below look at both.
    store->setRecordingOptions(options(false, true, true, true));
    // From here the transcription choice has been written, so a change of the processing setting
    // must not show in the options read back.
    storeProcessingEnabled(false);
    EXPECT_EQ(store->recordingOptions(), options(false, true, true, true));
    const OnboardingConfiguration& setup = store->onboarding().configuration();
    EXPECT_EQ(setup.requirements.includeScreenCapture, true); // application audio needs the window
    EXPECT_EQ(setup.applicationAudio, true);
    EXPECT_EQ(setup.transcription, true);
    EXPECT_FALSE(store->recordingQuality().recordsVideo);
    // Both stores were persisted.
    const auto quality = RecordingQuality::fromJSON(json::parse(*defaults->data("capture.recordingQuality")));
    // Parsed from the raw defaults instead of asked from the store, so a change kept only in
    // memory would fail here.
    EXPECT_FALSE(quality.recordsVideo);
    const auto stored = OnboardingConfiguration::fromJSON(json::parse(*defaults->data("onboarding.v1")));
    EXPECT_EQ(stored, setup);
}

// The setup problem, first match wins. Columns: name, the options, the
// desktop (screen, sound server, microphones present), setup completed,
// the expected message (absent: none).
struct ProblemCase {
    // Also becomes the test's name suffix through the generator at the end of the table.
    // GoogleTest accepts letters, digits and underscores there, and a duplicate within a table is
    // an error.
    const char* name;
    RecordingOptions options;
    bool screen;
    bool soundServer;
    bool microphonesPresent;
    bool completed;
    // Drives three checks: the problem itself, readiness (true exactly when this is absent) and
    // the text of a refused start.
    std::optional<std::string> message;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in a failure
    // instead of the bytes of the struct.
    friend void PrintTo(const ProblemCase& value, std::ostream* out) { *out << value.name; }
};

class RecordingSetupProblem : public RecorderOptions, public testing::WithParamInterface<ProblemCase> {};

TEST_P(RecordingSetupProblem, NamesTheFirstThingToFix) {
    const ProblemCase& c = GetParam();
    desktop.screenCapture = c.screen;
    desktop.soundServer = c.soundServer;
    // The default ID goes together with the list, otherwise the desktop would still name a default
    // microphone that is not present.
    if (!c.microphonesPresent) {
        desktop.microphones.clear();
        desktop.defaultMicrophoneID.reset();
    }
    auto store = makeStore();
    OnboardingConfiguration setup = store->onboarding().configuration();
    // The rest of the setup stays as the store made it, so a case differs from its neighbours only
    // through its own columns.
    setup.completed = c.completed;
    EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
    EXPECT_EQ(store->recordingSetupProblem(c.options), c.message);
    EXPECT_EQ(store->isReadyToRecord(c.options), !c.message.has_value());
    // With no problem of its own, a refused start shows the setup's
    // status line.
    EXPECT_EQ(store->startRefusalMessage(c.options), c.message.value_or(store->onboarding().statusMessage()));
}

// Rows break later conditions on purpose, so that the message proves the order. In
// videoAloneCannotBeTranscribed the screen, sound server, microphones and setup are all missing,
// yet the transcription message wins; in microphoneMissing the setup is unfinished too, yet the
// microphone comes first. The last row is the reverse: without the microphone option, a dead sound
// server and an empty microphone list are no problem.
INSTANTIATE_TEST_SUITE_P(
    Order, RecordingSetupProblem,
    testing::Values(
        ProblemCase{"transcriptionAloneIsNoInput", options(false, false, false, true), true, true, true, true,
                    "Select at least one recording input."},
        ProblemCase{"videoAloneCannotBeTranscribed", options(true, false, false, true), false, false, false, false,
                    "Transcription requires microphone or meeting audio."},
        ProblemCase{"screenAccess", options(false, true, true, false), false, false, false, false,
                    "Verify screen recording and system audio in Recording permissions."},
        ProblemCase{"microphonePermission", options(true, true, false, false), true, false, false, false,
                    "Microphone permission is required for this recording."},
        ProblemCase{"microphoneMissing", options(true, true, false, false), true, true, false, false,
                    "Choose an available microphone."},
        ProblemCase{"setupNotFinished", options(true, true, true, true), true, true, true, false,
                    "Finish recording setup."},
        ProblemCase{"ready", options(true, true, true, true), true, true, true, true, std::nullopt},
        ProblemCase{"noMicrophoneNeverMentionsIt", options(true, false, true, true), true, false, false, true,
                    std::nullopt}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The probes of an automatic start. Columns: name, the options, window
// capture possible, sound server answering, permitted.
struct ProbeCase {
    const char* name;
    RecordingOptions options;
    bool screen;
    bool soundServer;
    bool permitted;
    friend void PrintTo(const ProbeCase& value, std::ostream* out) { *out << value.name; }
};

class AutomaticStartProbes : public RecorderOptions, public testing::WithParamInterface<ProbeCase> {};

TEST_P(AutomaticStartProbes, AskTheDesktopNow) {
    const ProbeCase& c = GetParam();
    // Made while the desktop still has the fixture's values, so an answer remembered from this
    // moment would differ from the row in the cases that are refused.
    auto store = makeStore();
    // Measured now, not when the setup last looked.
    desktop.screenCapture = c.screen;
    desktop.soundServer = c.soundServer;
    EXPECT_EQ(store->permitsAutomaticStart(c.options), c.permitted);
}

// The rows pair a missing ability with options that do and do not need it. Without window capture,
// application audio is refused even with video off, but a microphone alone is permitted; without
// the sound server, a microphone is refused but video alone is permitted.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutomaticStartProbes,
    testing::Values(ProbeCase{"everythingAllowed", options(true, true, true, true), true, true, true},
                    ProbeCase{"noWindowCapture", options(false, false, true, false), false, true, false},
                    ProbeCase{"microphoneOnlyNeedsNoWindow", options(false, true, false, false), false, true, true},
                    ProbeCase{"noMicrophoneAccess", options(true, true, false, false), true, false, false},
                    ProbeCase{"videoOnlyNeedsNoMicrophone", options(true, false, false, false), true, false, true}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// Input resolution. Columns: name, the setup's microphone choice, the
// primary microphone before, then the approved set and primary afterwards.
struct InputCase {
    const char* name;
    MicrophoneSelection selection;
    // The value gone stands for a primary that is not in the approved set and so has to be
    // replaced.
    std::string primaryBefore;
    std::set<std::string> approved;
    std::string primaryAfter;
    friend void PrintTo(const InputCase& value, std::ostream* out) { *out << value.name; }
};

class InputResolution : public RecorderOptions, public testing::WithParamInterface<InputCase> {};

TEST_P(InputResolution, FollowsTheSetupsMicrophone) {
    const InputCase& c = GetParam();
    auto store = makeStore();
    store->onboarding().selectMicrophone(c.selection);
    store->setPrimaryMic(c.primaryBefore);
    // No options are passed, so the microphone chosen in the setup two lines above decides. Both
    // that choice and the old primary must be in place before this call.
    store->resolveRecordingInputs(std::nullopt);
    EXPECT_EQ(store->selectedMics(), c.approved);
    EXPECT_EQ(store->primaryMic(), c.primaryAfter);
    EXPECT_EQ(defaults->string("capture.primaryMic"), c.primaryAfter);
    EXPECT_EQ(store->microphones(), store->onboarding().microphones());
}

// A primary inside the approved set stays, one outside gives way. With mic-b chosen and the
// primary gone, the system default mic-a is not approved, so the primary becomes mic-b, the
// smallest ID in the set.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputResolution,
    testing::Values(InputCase{"microphoneOff", MicrophoneSelection::off(), "mic-a", {}, ""},
                    InputCase{"primaryKept", MicrophoneSelection::device("mic-b"), "mic-b", {"mic-b"}, "mic-b"},
                    InputCase{"systemDefault", MicrophoneSelection::systemDefault(), "gone", {"mic-a"}, "mic-a"},
                    InputCase{"smallestWhenTheDefaultIsNotChosen", MicrophoneSelection::device("mic-b"), "gone",
                              {"mic-b"}, "mic-b"}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderOptions, InputResolutionWithExplicitOptionsWithoutMicrophone) {
    auto store = makeStore();
    // Here options are passed, and their microphone flag is off, which leaves the approved set
    // empty without any change to the setup.
    store->resolveRecordingInputs(options(true, false, true, false));
    EXPECT_TRUE(store->selectedMics().empty());
    EXPECT_EQ(store->primaryMic(), "");
}

TEST_F(RecorderOptions, NamesOfMicrophonesThatWentAwayAreKept) {
    auto store = makeStore();
    // The name is known before the device disappears, so the later check is about keeping it, not
    // about finding it.
    EXPECT_EQ(store->microphoneNames().at("mic-b"), "Headset");
    desktop.microphones = {{"mic-a", "Renamed desk microphone"}};
    // The setup has to look at the changed desktop before the inputs are resolved. The resolve
    // then merges names by ID: mic-a takes its new name, while mic-b, now absent, keeps the old
    // one.
    store->onboarding().updateAccess();
    store->resolveRecordingInputs(std::nullopt);
    EXPECT_EQ(store->microphoneNames().at("mic-b"), "Headset");
    EXPECT_EQ(store->microphoneNames().at("mic-a"), "Renamed desk microphone");
}

TEST_F(RecorderOptions, TheFirstManifestTakesTheSmallestApprovedMicrophoneWhenThePrimaryIsElsewhere) {
    auto store = makeStore();
    store->setSelectedMics({"mic-b", "mic-a"});
    store->setPrimaryMic("elsewhere");
    RecordingQuality quality = store->recordingQuality();
    // Changed so that the manifest can be seen to carry the store's quality, while its video flag
    // follows the chosen options.
    quality.frameRate = 30;
    store->setRecordingQuality(quality);
    const RecordingOptions chosen = options(false, true, true, true);
    const Meeting meeting = store->newRecordingManifest("Weekly sync", chosen);
    EXPECT_EQ(meeting.title(), "Weekly sync");
    // The manifest holds this label and neither of the approved device IDs.
    EXPECT_EQ(meeting.primaryMic, "microphone");
    EXPECT_EQ(meeting.hostStart, uptime);
    // The argument says whether there is a microphone to record; the next test expects false for
    // the same call.
    EXPECT_EQ(meeting.sources, chosen.sources(true));
    EXPECT_EQ(meeting.automaticMicrophones, true);
    EXPECT_EQ(meeting.recordingOptions, chosen);
    ASSERT_TRUE(meeting.quality);
    EXPECT_FALSE(meeting.quality->recordsVideo);
    EXPECT_EQ(meeting.quality->frameRate, 30);
    EXPECT_FALSE(meeting.calendarEvent);
    EXPECT_FALSE(meeting.postRecordingProcessing);
    EXPECT_EQ(meeting.state, SessionState::recording);
    // Making the manifest also changes the store: the chosen options become the active ones.
    EXPECT_EQ(store->activeRecordingOptions(), chosen);
}

TEST_F(RecorderOptions, TheFirstManifestHasNoMicrophoneWithoutApprovedMicrophones) {
    auto store = makeStore();
    store->setSelectedMics({});
    const Meeting meeting = store->newRecordingManifest("", options(true, true, false, false));
    // The microphone option is on but nothing is approved. The manifest is still made, with no
    // primary and with sources computed as if there were no microphone.
    EXPECT_EQ(meeting.primaryMic, std::nullopt);
    EXPECT_EQ(meeting.sources, options(true, true, false, false).sources(false));
}

} // namespace
} // namespace mirvak::test
