// The tray icon's menu: its lines in the recorder's usual situations, its
// optional items, and what "Open Mirvak" does.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/shell/TrayMenu.h"
#include "Mirvak/detection/PossibleCallSource.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace mirvak {
namespace {

// The lines between the first separator and the problem section, as
// "name" or "name (disabled)".
std::string section(const std::vector<MenuEntry>& entries) {
    // Only entries after the separator are kept; the separator itself is skipped, so an expected
    // text starts with the first real line.
    std::vector<MenuEntry> middle;
    bool inside = false;
    for (const MenuEntry& entry : entries) {
        if (entry.name == "sectionSeparator") {
            inside = true;
            continue;
        }
        // Whichever of the two comes first ends the section. Without a problem there is no problem
        // separator, and the footer's one stops the loop.
        if (entry.name == "problemSeparator" || entry.name == "footerSeparator") {
            break;
        }
        if (inside) {
            middle.push_back(entry);
        }
    }
    return describe(middle);
}

// Columns: name, recording, phase, paused, worker running, can mark;
// expected section lines.
struct SituationCase {
    const char* name;
    bool recording;
    const char* phase;
    bool paused;
    bool worker;
    bool canMark;
    const char* lines;
};

// The table feeds both the parameterised test and the pictures test. The latter picks its rows by
// the names Idle, Recording and Paused, so renaming one of these silently drops its picture. Each
// expected line ends in a newline, the last one too.
const SituationCase situationCases[] = {
    {"Idle", false, "Ready", false, false, false, "newRecording\n"},
    {"Starting", true, "Starting", false, false, false,
     "status\nmeeting\npauseRecording (disabled)\nstopRecording\naskAboutCall\nshowLiveInsights\n"
     "markMoment (disabled)\n"},
    {"Recording", true, "Recording", false, true, true,
     "status\nmeeting\npauseRecording\nstopRecording\naskAboutCall\nshowLiveInsights\nmarkMoment\n"},
    {"Pausing", true, "Pausing", false, true, false,
     "status\nmeeting\npauseRecording (disabled)\nstopRecording (disabled)\naskAboutCall\nshowLiveInsights\n"
     "markMoment (disabled)\n"},
    {"Paused", true, "Paused", true, false, false,
     "status\nmeeting\nresumeRecording\nstopRecording\naskAboutCall\nshowLiveInsights\nmarkMoment (disabled)\n"},
    {"Stopping", true, "Stopping", true, false, false,
     "status\nmeeting\nresumeRecording (disabled)\nstopRecording (disabled)\naskAboutCall\nshowLiveInsights\n"
     "markMoment (disabled)\n"},
};

// The title is set for the idle row as well, whose expected text has no meeting line: a title
// alone must not bring one up. setupCompleted keeps its default, which SectionLines relies on to
// see the recordingSetup entry first and to lose it later.
TrayMenu::Facts factsFor(const SituationCase& c) {
    TrayMenu::Facts facts;
    facts.recording = c.recording;
    facts.phase = c.phase;
    facts.paused = c.paused;
    facts.workerRunning = c.worker;
    facts.canMarkMoment = c.canMark;
    facts.meetingTitle = "Weekly sync";
    return facts;
}

class TraySituationTest : public testing::TestWithParam<SituationCase> {};

TEST_P(TraySituationTest, SectionLines) {
    const SituationCase& c = GetParam();
    TrayMenu::Facts facts = factsFor(c);
    // Empty actions are enough here, because only names, enabled states and shortcuts are compared
    // and no entry is run.
    const auto entries = TrayMenu::entries(facts, {});
    EXPECT_EQ(section(entries), c.lines);
    EXPECT_EQ(entries.front().name, "openMirvak");
    // Recording Setup… shows until setup is completed, enabled only idle.
    bool setupShown = false;
    for (const MenuEntry& entry : entries) {
        if (entry.name == "recordingSetup") {
            setupShown = true;
            EXPECT_EQ(entry.enabled, !c.recording);
        }
        if (entry.name == "askAboutCall") {
            EXPECT_EQ(entry.shortcut.toString().toStdString(), "Ctrl+Alt+A");
        }
    }
    // Without this flag the check inside the loop would pass unnoticed if the entry were missing
    // altogether.
    EXPECT_TRUE(setupShown);
    facts.setupCompleted = true;
    for (const MenuEntry& entry : TrayMenu::entries(facts, {})) {
        EXPECT_NE(entry.name, "recordingSetup");
    }
}

INSTANTIATE_TEST_SUITE_P(Situations, TraySituationTest, testing::ValuesIn(situationCases),
                         [](const testing::TestParamInfo<SituationCase>& info) { return std::string(info.param.name); });

TEST(TrayMenuTest, OptionalLinesOfTheIdleAndRecordingSections) {
    TrayMenu::Facts idle;
    idle.phase = "Ready";
    idle.briefTitle = "Design review";
    idle.detection = true;
    idle.detectionStatus = "Watching for calls";
    idle.possibleCall = PossibleCall{"zoom", "Zoom", std::nullopt};
    const auto entries = TrayMenu::entries(idle, {});
    EXPECT_EQ(section(entries), "newRecording\nbrief\ndetectionStatus\npossibleCallSeparator\npossibleCall\n"
                                "recordManually\ndismissSuggestion\n");
    // The indexes count from the top of the whole menu, not of the section: openMirvak is 0,
    // sectionSeparator 1, newRecording 2, brief 3, detectionStatus 4, possibleCallSeparator 5 and
    // possibleCall 6. An entry added above them shifts these numbers.
    EXPECT_EQ(entries[3].title, "Brief for Design review\u2026");
    EXPECT_EQ(entries[6].title, "Possible call in Zoom");

    // The moment problem wins over the last marked moment's line.
    TrayMenu::Facts recording;
    recording.recording = true;
    recording.phase = "Recording";
    recording.momentFeedback = "Marked at 1:05";
    recording.problemTitle = "Recording Failed";
    const auto withProblem = TrayMenu::entries(recording, {});
    // No meeting title was set, so the meeting line is absent here, unlike in the situation table.
    // Marking is disabled because canMarkMoment was left at its default, but the feedback of an
    // earlier mark still shows.
    EXPECT_EQ(section(withProblem), "status\npauseRecording (disabled)\nstopRecording\naskAboutCall\n"
                                    "showLiveInsights\nmarkMoment (disabled)\nmomentFeedback\n");
    std::string problem;
    bool inProblem = false;
    for (const MenuEntry& entry : withProblem) {
        // Once set, the flag stays set until the footer. It is updated before the entry is
        // collected, so the separator is part of the text and appears as "problemSeparator:" with
        // an empty title.
        inProblem = inProblem || entry.name == "problemSeparator";
        if (entry.name == "footerSeparator") {
            break;
        }
        if (inProblem) {
            problem += entry.name + ":" + entry.title + "\n";
        }
    }
    EXPECT_EQ(problem, "problemSeparator:\nproblem:Recording Failed\nshowProblemDetails:Show Details\u2026\n"
                       "dismissProblem:Dismiss\n");
}

// Possible calls the test lists; dismissing one reveals the next.
class ListedCalls : public PossibleCallSource {
public:
    std::vector<PossibleCall> calls;
    int manualSetups = 0;
    std::vector<PossibleCall> possibleCalls() const override { return calls; }
    std::string possibleCallStatus(const std::string&, const std::optional<MeetingProvider>&) const override {
        return {};
    }
    // Removes every call equal to the given one, so a list with duplicates would shrink by more
    // than one.
    void dismissPossibleCall(const PossibleCall& call) override { std::erase(calls, call); }
    std::function<void()> openManualSetup() const override {
        // The interface makes this method const, so the counter is raised through a const_cast.
        // That is well defined only while the object itself is not declared const. The returned
        // function keeps the this pointer and must not outlive the object.
        return [this] { ++const_cast<ListedCalls*>(this)->manualSetups; };
    }
};

class TrayStoreTest : public test::ShellFixture {};

TEST_F(TrayStoreTest, BriefsPossibleCallsAndOpenMirvakFromARealRecorder) {
    addMeeting("Weekly sync");
    auto store = makeStore();
    // The store has its entries only after events have run. The end of this test selects
    // entries().front(), which needs the added meeting to be there.
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));

    ListedCalls calls;
    calls.calls = {{"zoom", "Zoom", std::nullopt}, {"teams", "Teams", std::nullopt}};
    int fronted = 0;
    std::vector<std::string> briefs;
    TrayMenu::Services services;
    services.bringMainWindowToFront = [&] { ++fronted; };
    // The services hold a plain pointer to the local list and lambdas that refer to local
    // variables, so all of these must stay alive as long as the built entries are used.
    services.possibleCalls = &calls;
    CalendarEvent soon;
    soon.title = "Design review";
    services.nextEvent = [&](Date, double horizon) {
        // 43200 seconds are 12 * 60 * 60, the twelve hours within which an event gets a brief
        // line.
        EXPECT_EQ(horizon, 43200);
        return std::optional<CalendarEvent>(soon);
    };
    services.openBrief = [&](const CalendarEvent& event) { briefs.push_back(event.title); };

    auto entries = TrayMenu::build(*store, services);
    // Searches whatever entries holds at the time of the call, because the vector is captured by
    // reference. The pointer it returns leads into that vector, so it must not be kept across the
    // next assignment of entries; the test looks each entry up anew.
    auto find = [&](const std::string& name) -> const MenuEntry* {
        for (const MenuEntry& entry : entries) {
            if (entry.name == name) {
                return &entry;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(find("brief"));
    EXPECT_EQ(find("brief")->title, "Brief for Design review\u2026");
    find("brief")->action();
    EXPECT_EQ(briefs, std::vector<std::string>{"Design review"});
    ASSERT_TRUE(find("possibleCall"));
    EXPECT_EQ(find("possibleCall")->title, "Possible call in Zoom");
    // Recording manually also uses up the suggestion: nothing else runs before the next build, and
    // that one already lists Teams instead of Zoom.
    find("recordManually")->action();
    EXPECT_EQ(calls.manualSetups, 1);
    EXPECT_EQ(fronted, 1);
    entries = TrayMenu::build(*store, services);
    EXPECT_EQ(find("possibleCall")->title, "Possible call in Teams") << "dismissing reveals the next call";
    find("dismissSuggestion")->action();
    // Dismissing changes the source, not the entries already built, so the menu has to be built
    // again before the line can be seen to go.
    entries = TrayMenu::build(*store, services);
    EXPECT_FALSE(find("possibleCall"));

    // No event within 12 hours: no brief item.
    services.nextEvent = [](Date, double) { return std::optional<CalendarEvent>(); };
    entries = TrayMenu::build(*store, services);
    EXPECT_FALSE(find("brief"));

    // Idle with setup neither completed nor dismissed: setup is presented
    // instead of leaving it; during a recording it never is.
    OnboardingConfiguration unfinished = store->onboarding().configuration();
    // The configuration is changed in a copy and takes effect only through setConfiguration. Both
    // fields have to be cleared, as either a completed or a dismissed setup would keep it from
    // being presented.
    unfinished.completed = false;
    unfinished.introductionDismissed.reset();
    store->onboarding().setConfiguration(unfinished);
    store->onboarding().dismiss();
    // A reserved start is enough to make the store count as busy, so this branch is tested without
    // a real recording.
    store->reserveStart();
    entries = TrayMenu::build(*store, services);
    find("openMirvak")->action();
    // This is also the baseline for the idle run below: setup is still not presented here, so the
    // true seen later comes from the steps after the release.
    EXPECT_FALSE(store->onboarding().isPresented());
    // Releasing takes the reservation that is being given up, so the current one is read back from
    // the store first.
    const auto reservation = store->startReservation();
    store->releaseStartReservation(reservation);
    entries = TrayMenu::build(*store, services);
    find("openMirvak")->action();
    EXPECT_TRUE(store->onboarding().isPresented());
    EXPECT_TRUE(store->allowsSetupPresentation());
    find("openMirvak")->action();
    EXPECT_TRUE(store->onboarding().isPresented()) << "already on screen: only brought forward";
    // One call was counted before the setup part, and each of the three openMirvak runs adds one,
    // whether or not it presents setup: 1 + 3 = 4.
    EXPECT_EQ(fronted, 4);

    // The selected meeting's title is the meeting line while recording.
    store->setSelection(store->entries().front().id());
    store->reserveStart();
    EXPECT_EQ(TrayMenu::facts(*store, services).meetingTitle, "Weekly sync");
}

// The footer's microphone picker: the picker's own lines under a
// "Microphone" title, the recorder's choice checked, each line switching
// the microphone, all disabled while it cannot change.
TEST(TrayMenuTest, TheFooterPicksTheMicrophone) {
    MicrophonePicker::Inputs inputs;
    inputs.microphones = {{"mic-a", "Desk microphone"}, {"mic-b", "Headset"}};
    inputs.systemDefaultDevice = "mic-a";
    // The current microphone differs from the system default on purpose. If the check mark
    // followed the default, "Desk microphone" would be checked instead of "Headset".
    inputs.current = MicrophoneSelection::device("mic-b");
    TrayMenu::Facts facts;
    facts.microphones = MicrophonePicker::entries(inputs);
    facts.microphone = inputs.current;
    facts.canChangeMicrophone = true;
    std::vector<MicrophoneSelection> chosen;
    TrayMenu::Actions actions;
    actions.selectMicrophone = [&](const MicrophoneSelection& selection) { chosen.push_back(selection); };

    const auto entries = TrayMenu::entries(facts, actions);
    const auto title = std::find_if(entries.begin(), entries.end(),
                                    [](const MenuEntry& entry) { return entry.name == "microphoneTitle"; });
    // The loop below starts at title + 1, which is valid only if the title was found, so a missing
    // title has to end the test here.
    ASSERT_NE(title, entries.end());
    EXPECT_EQ(title->title, "Microphone");
    std::vector<std::string> lines;
    std::vector<std::string> checked;
    // Collects the lines between the title and the separator that closes the picker. Entries of
    // another kind in between, such as the picker's own separators, are passed over.
    for (auto it = title + 1; it != entries.end() && it->name != "microphoneSeparator"; ++it) {
        if (it->kind == MenuEntry::Kind::action) {
            lines.push_back(it->title);
            // The check state is optional; an entry without one counts as unchecked.
            if (it->checked.value_or(false)) {
                checked.push_back(it->title);
            }
            // Runs the line that is not the current choice, so the recorded selection must come
            // from the line itself and not from facts.microphone.
            if (it->title == "Desk microphone") {
                it->action();
            }
        }
    }
    std::vector<std::string> expected;
    // The expected titles come from the picker's own entries rather than from fixed text, so the
    // picker may reword its lines without breaking this test.
    for (const auto& entry : facts.microphones) {
        if (!entry.separator) {
            expected.push_back(entry.text);
        }
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(checked, std::vector<std::string>{"Headset"});
    EXPECT_EQ(chosen, std::vector<MicrophoneSelection>{MicrophoneSelection::device("mic-a")});

    facts.canChangeMicrophone = false;
    for (const MenuEntry& entry : TrayMenu::entries(facts, actions)) {
        // The hyphen in the prefix matters: it leaves out microphoneTitle and microphoneSeparator,
        // which are not choices.
        if (entry.name.starts_with("microphone-") && entry.kind == MenuEntry::Kind::action) {
            EXPECT_FALSE(entry.enabled) << entry.title;
        }
    }
}

// Writes pictures for a person to look at. Nothing compares their pixels; the test fails only if a
// file cannot be saved.
TEST(TrayMenuPictures, TrayMenuInItsUsualStates) {
    for (const SituationCase& c : situationCases) {
        const std::string name = c.name;
        if (name != "Idle" && name != "Recording" && name != "Paused") {
            continue;
        }
        TrayMenu::Facts facts = factsFor(c);
        if (c.recording) {
            facts.momentFeedback = "Marked at 12:04";
        }
        QMenu menu;
        syncMenu(menu, TrayMenu::entries(facts, {}));
        // popup returns at once, unlike exec, which would wait for a choice. Running the events
        // then lets the menu appear before it is grabbed.
        menu.popup(QPoint(0, 0));
        QApplication::processEvents();
        ASSERT_TRUE(menu.grab().save(QString::fromStdString(test::testArtifact("tray-menu-" + name + ".png").string())));
        menu.hide();
    }
    TrayMenu::Facts problem;
    problem.phase = "Ready";
    problem.problemTitle = "Screen Recording Permission Needed";
    QMenu menu;
    syncMenu(menu, TrayMenu::entries(problem, {}));
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    ASSERT_TRUE(menu.grab().save(QString::fromStdString(test::testArtifact("tray-menu-Problem.png").string())));
}

TEST(MenuEntrySync, AnOpenMenuIsUpdatedInPlaceWhileItsLinesStayTheSame) {
    QMenu menu;
    int runs = 0;
    syncMenu(menu, {MenuEntry::item("a", "A", true, [&] { ++runs; }), MenuEntry::text("b", "B")});
    QAction* first = menu.actions().front();
    // Same names in the same order, but new titles, a new enabled state and a new action: the
    // existing QAction has to be reused, which the pointer comparison shows.
    syncMenu(menu, {MenuEntry::item("a", "A again", false, [&] { runs += 10; }), MenuEntry::text("b", "B2")});
    EXPECT_EQ(menu.actions().front(), first);
    EXPECT_EQ(first->text().toStdString(), "A again");
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(menu.actions().back()->isEnabled()) << "text lines are disabled items";
    // A different list of names replaces the lines. The pointer in first is not used after this
    // call, since its action may be gone.
    syncMenu(menu, {MenuEntry::item("c", "C", true, [&] { ++runs; })});
    ASSERT_EQ(menu.actions().size(), 1);
    menu.actions().front()->trigger();
    // Only the last action has run. The steps of 1 and 10 tell the handlers apart: a leftover
    // second one would have given 10.
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace mirvak
