/*
 * A settings file and a scripted desktop are prepared, a store is built, and the tests check what
 * it holds, what it writes back and how its services are wired to it. Settings are read during
 * construction, so a file or a desktop change has to come before the store is made. A second
 * reader opened on the same file then shows what was really saved. The later tests fire the
 * services' callbacks by hand, including after the store is gone, and follow them to backup,
 * trackers, detection and the archive.
 */
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "Mirvak/explore/ExploreModel.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <nlohmann/json.hpp>

#include <thread>

#include <ostream>

namespace mirvak::test {
namespace {

using Names = std::map<std::string, std::string>;

// name, the settings file before construction (absent: no file), then what
// the store holds after construction: microphone names (the stored ones and
// those of the desktop's microphones), moment shortcut, widget titles. The setup's microphone is the desktop's default, so the
// approved set always ends as {"mic-a"}.
struct ConstructionCase {
    // Also becomes the last part of the generated test's name, so it must be unique in the list
    // and, as GoogleTest requires, free of spaces and punctuation.
    const char* name;
    std::optional<std::string> settings;
    Names microphoneNames;
    MomentShortcut shortcut;
    bool widgetTitles;
    // GoogleTest finds this function by the argument's type and prints the case's name in
    // failures, in place of a dump of the struct's bytes.
    friend void PrintTo(const ConstructionCase& value, std::ostream* out) { *out << value.name; }
};

// Four booleans in a row are easy to swap. They follow the order command, control, option, shift,
// so ("k", false, true, true, false) means control and option with k.
MomentShortcut shortcut(std::string key, bool command, bool control, bool option, bool shift) {
    return {std::move(key), command, control, option, shift};
}

class RecorderConstruction : public RecorderFixture, public testing::WithParamInterface<ConstructionCase> {};

TEST_P(RecorderConstruction, ReadsTheStoredChoicesAndStartsIdle) {
    const ConstructionCase& c = GetParam();
    // No file is written when the settings are absent, which keeps a missing file distinct from
    // one with unusable content.
    if (c.settings) {
        writeFile(defaultsFile(), *c.settings);
    }
    auto store = makeStore();

    EXPECT_EQ(store->microphoneNames(), c.microphoneNames);
    EXPECT_EQ(store->momentShortcut(), c.shortcut);
    EXPECT_EQ(store->widgetShowMeetingTitles(), c.widgetTitles);
    // The same result is expected for every case, including the one that stores "zz", "mic-b" and
    // "aa" with "zz" as primary: the setup's choice replaces what was stored.
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-a"});
    EXPECT_EQ(store->primaryMic(), "mic-a");
    // Written back by the microphone setters.
    UserDefaults reread(defaultsFile());
    EXPECT_EQ(reread.stringArray("capture.approvedMics"), std::vector<std::string>{"mic-a"});
    EXPECT_EQ(reread.string("capture.primaryMic"), "mic-a");

    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_EQ(store->liveTranscriptStatus(), "Live transcription is off");
    EXPECT_TRUE(store->archivePresented());
    EXPECT_TRUE(store->allowsSetupPresentation());
    EXPECT_EQ(store->archiveSection().kind, ArchiveSection::Kind::meetings);
    EXPECT_FALSE(store->isRecording());
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(store->archiveRevision(), 1); // the first load
    ASSERT_NE(store->detection(), nullptr);
    ASSERT_NE(store->processing(), nullptr);
    EXPECT_FALSE(store->processing()->captureBusy());
}

// A default-constructed shortcut is what the store falls back to when none is stored or the stored
// one is refused.
const MomentShortcut standardShortcut;
// The setup adds the names of the desktop's microphones.
const Names desktopNames{{"mic-a", "Desk microphone"}, {"mic-b", "Headset"}};

// Unusable settings fall back instead of failing: text that is not JSON behaves like no file at
// all. One number among the stored microphone names drops the whole map, so "old" is lost together
// with "bad" and only the desktop's names remain. A stored shortcut is taken when it has a
// modifier, as with control and option, and replaced by the standard one when all four are false.
INSTANTIATE_TEST_SUITE_P(
    Settings, RecorderConstruction,
    testing::Values(
        ConstructionCase{"noFile", std::nullopt, desktopNames, standardShortcut, false},
        ConstructionCase{"notJson", "{ not json", desktopNames, standardShortcut, false},
        ConstructionCase{"unsortedApprovedMics",
                         R"({"capture.approvedMics": ["zz", "mic-b", "aa"], "capture.primaryMic": "zz"})",
                         desktopNames,
                         standardShortcut,
                         false},
        ConstructionCase{"microphoneNames",
                         R"({"capture.micNames": {"old": "Old microphone"}})",
                         {{"old", "Old microphone"}, {"mic-a", "Desk microphone"}, {"mic-b", "Headset"}},
                         standardShortcut,
                         false},
        ConstructionCase{"microphoneNamesWithOneNumberAreDropped",
                         R"({"capture.micNames": {"old": "Old microphone", "bad": 7}})",
                         desktopNames,
                         standardShortcut,
                         false},
        ConstructionCase{"storedShortcutAndWidgetTitles",
                         R"({"moments.shortcut": {"key": "k", "command": false, "control": true,
                             "option": true, "shift": false}, "widgets.showMeetingTitles": true})",
                         desktopNames,
                         shortcut("k", false, true, true, false),
                         true},
        ConstructionCase{"shortcutWithoutModifierIsRefused",
                         R"({"moments.shortcut": {"key": "k", "command": false, "control": false,
                             "option": false, "shift": false}})",
                         desktopNames,
                         standardShortcut,
                         false}),
    [](const testing::TestParamInfo<ConstructionCase>& info) { return std::string(info.param.name); });

class RecorderStartup : public RecorderFixture {};

TEST_F(RecorderStartup, MicrophonesOffEmptyTheApprovedSetAndThePrimaryMicrophone) {
    // Both microphones are approved and one is primary, yet the onboarding answer that excludes
    // the microphone outweighs them. The empty choices are saved too, so the old approvals do not
    // come back at the next start.
    writeFile(defaultsFile(), R"({"capture.approvedMics": ["mic-b", "mic-a"], "capture.primaryMic": "mic-b",
        "onboarding.v1": {"requirements": {"nativeMeetings": true, "browserMeetings": true,
        "includeMicrophone": false}, "browser": "chrome", "mode": "off", "completed": true,
        "requestedScreen": false, "requestedAccessibility": false}})");
    auto store = makeStore();
    EXPECT_TRUE(store->selectedMics().empty());
    EXPECT_EQ(store->primaryMic(), "");
    UserDefaults reread(defaultsFile());
    EXPECT_EQ(reread.stringArray("capture.approvedMics"), std::vector<std::string>{});
    EXPECT_EQ(reread.string("capture.primaryMic"), "");
}

TEST_F(RecorderStartup, EmptySettingsWithoutMicrophonesWriteBackEmptyChoices) {
    // The list and the default are both cleared, so there is neither a name to add nor a default
    // to approve. This has to happen before the store is made, because construction reads the
    // desktop.
    desktop.microphones.clear();
    desktop.defaultMicrophoneID.reset();
    auto store = makeStore();
    EXPECT_TRUE(store->selectedMics().empty());
    EXPECT_EQ(store->primaryMic(), "");
    EXPECT_TRUE(store->microphoneNames().empty());
    UserDefaults reread(defaultsFile());
    EXPECT_EQ(reread.stringArray("capture.approvedMics"), std::vector<std::string>{});
    EXPECT_EQ(reread.string("capture.primaryMic"), "");
    EXPECT_FALSE(reread.contains("capture.micNames")); // names stay in memory
}

TEST_F(RecorderStartup, ApprovedMicrophonesAreStoredSorted) {
    auto store = makeStore();
    // "zz" and "aa" are not among the desktop's microphones, but the setter stores them all the
    // same. It saves what it is given, in sorted order, without checking it against the desktop.
    store->setSelectedMics({"zz", "mic-b", "aa"});
    UserDefaults reread(defaultsFile());
    EXPECT_EQ(reread.stringArray("capture.approvedMics"), (std::vector<std::string>{"aa", "mic-b", "zz"}));
}

TEST_F(RecorderStartup, ServicesMadeOnFirstUseAreKept) {
    auto store = makeStore();
    // Building the store creates no cloud service; the first request does. The two calls further
    // down must leave the count at 1.
    EXPECT_EQ(cloudCreations, 0);
    ExploreModel& first = store->explore();
    // Addresses are compared, so an equal but newly made model would fail. Callers may hold on to
    // these references between calls.
    EXPECT_EQ(&store->explore(), &first);
    EXPECT_EQ(&store->briefs(), &store->briefs());
    EXPECT_EQ(&store->semanticSearch(), &store->semanticSearch());
    EXPECT_EQ(&store->liveAssistant(), &store->liveAssistant());
    EXPECT_EQ(&store->liveInsights(), &store->liveInsights());
    store->cloudUploads();
    store->cloudUploads();
    EXPECT_EQ(cloudCreations, 1);
}

TEST_F(RecorderStartup, SettledMeetingsGoToBackupAndTrackersEvenWhenNoneIsListed) {
    const auto listed = addMeeting("Listed", SessionState::finalized);
    auto store = makeStore();
    const std::string listedID = store->entries().at(0).id();

    // The callback is invoked directly, as processing would do on finishing. Backup receives
    // entries, so an identifier without a row leaves an empty batch, which is still delivered. The
    // tracker receives the identifiers as they came, listed or not.
    processing->processingSettled({"not-listed"});
    ASSERT_EQ(cloud->batches.size(), 1u);
    EXPECT_TRUE(cloud->batches[0].empty());
    ASSERT_EQ(tracker->notes.size(), 1u);
    EXPECT_EQ(tracker->notes[0], std::set<std::string>{"not-listed"});

    // One listed and one unknown identifier give a batch of one entry. The cloud service made for
    // the first batch is used again, so the creation count stays at 1.
    processing->processingSettled({listedID, "not-listed"});
    ASSERT_EQ(cloud->batches.size(), 2u);
    ASSERT_EQ(cloud->batches[1].size(), 1u);
    EXPECT_EQ(cloud->batches[1][0].directory, listed);
    EXPECT_EQ(cloudCreations, 1);
}

TEST_F(RecorderStartup, CallbacksDoNothingOnceTheStoreIsGone) {
    // The test keeps its own reference to the coordinator, so its callbacks can still be called
    // after the store has been destroyed.
    std::shared_ptr<OnboardingCoordinator> onboarding =
        OnboardingCoordinator::standard(defaults, environment().makePermissions());
    auto store = makeStore(onboarding);
    // Construction may already have caused scans, so the count is taken just before the store goes
    // and compared afterwards instead of being expected to be zero.
    const int scans = processing->scans;
    store.reset();
    // Each callback was connected by the store and now has no store behind it. It must return
    // without touching the destroyed object, and without handing anything to backup or trackers.
    processing->completed();
    processing->processingSettled({"x"});
    detection->openManualSetup();
    onboarding->changed();
    onboarding->finished();
    onboarding->diagnostic("name", "value");
    EXPECT_EQ(processing->scans, scans);
    EXPECT_TRUE(cloud->batches.empty());
    EXPECT_TRUE(tracker->notes.empty());
    // Detection holds the recorder weakly, so the pointer has expired and detection did not keep
    // the recorder alive.
    EXPECT_EQ(detection->recorder().lock(), nullptr);
}

TEST_F(RecorderStartup, JournalFailuresReachDetectionOnTheGuiThread) {
    auto store = makeStore();
    std::thread journalQueue([this] { detection->journal()->failure("Detection journal is full"); });
    // The reporting thread has ended before the wait starts, so the problem can reach detection
    // only through work queued for the event loop that the wait runs. A thread object destroyed
    // while still joinable would also terminate the program.
    journalQueue.join();
    ASSERT_TRUE(processEventsUntil([&] { return detection->journalProblem().has_value(); }));
    EXPECT_EQ(detection->journalProblem(), "Detection journal is full");
    EXPECT_EQ(detection->journal()->root(), folder.path() / "support" / "Detection" / "Journal");
}

TEST_F(RecorderStartup, ProcessingCompletionReloadsTheArchive) {
    auto store = makeStore();
    // Added after the first load, so the store does not know the meeting until processing reports
    // completion. The revision is read before that report, and exactly one further load is
    // expected.
    addMeeting("Processed meanwhile", SessionState::finalized);
    const auto revision = store->archiveRevision();
    processing->completed();
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveRevision() == revision + 1; }));
    EXPECT_EQ(store->entries().size(), 1u);
}

} // namespace
} // namespace mirvak::test
