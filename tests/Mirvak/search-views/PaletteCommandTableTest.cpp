/*
 * Checks which commands the palette offers for a recorder state, with their order, titles,
 * shortcuts and actions, and how a meeting row is derived from an archive entry. The command tests
 * pass hand-built State values and a review context to PaletteCommandTable::build, so they need no
 * running recorder. The row tests edit a meeting, wrap it in an entry and read the PaletteMeeting
 * made from it. Both parts have a table of cases in which a function makes or edits the input.
 */
#include "Mirvak/search-views/PaletteCommandTable.h"
#include "Mirvak/search-views/PaletteMeeting.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using State = PaletteCommandTable::State;

// Reduces a table to its ids, so that one comparison covers both which commands are present and
// their order.
std::vector<std::string> ids(const std::vector<PaletteCommand>& table) {
    std::vector<std::string> result;
    for (const PaletteCommand& command : table) {
        result.push_back(command.id);
    }
    return result;
}

// Joins the parts in the order given and drops no duplicates, so a command offered twice would
// fail a case. For the idle state without a window, 1 leading id, the 14 of archive and 4 trailing
// ones make 19.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// These ids appear as one unbroken block in the cases that are not recording, and not at all in
// those that are. A new archive section has to be added here at its place in the order.
const std::vector<std::string> archive{"browse",
                                       "dashboard",
                                       "trash",
                                       "collections",
                                       "explore:people",
                                       "explore:topics",
                                       "explore:series",
                                       "explore:rediscover",
                                       "explore:questions",
                                       "explore:decisions",
                                       "explore:trackers",
                                       "explore:glossary",
                                       "explore:quotes",
                                       "explore:rhythm"};

// Supplies both review commands; shown is the transcript's present visibility, which decides
// between the titles Hide and Show. The closures are empty because these tests build commands
// without performing them.
PaletteReviewContext fullReview(bool shown) {
    PaletteReviewContext review;
    review.transcript = ReviewTranscriptCommand{shown, [](bool) {}, [] {}};
    review.note = ReviewNoteCommand{[] {}};
    return review;
}

// A recording in full swing, with its process present. The recording cases start from this and
// change the few fields they are about.
State recording() {
    State state;
    state.isRecording = true;
    state.hasProcess = true;
    state.phase = "Recording";
    return state;
}

// The review commands need these together: a selection, that selection being listed, and the
// archive not being presented. Two of the cases below flip one of them and lose the commands. The
// section title ends up in the text of the back command.
State reviewing() {
    State state;
    state.selection = "m1";
    state.selectionListed = true;
    state.archivePresented = false;
    state.archiveSectionTitle = "Meetings";
    return state;
}

// Columns: name, the recorder's state, the review context; the ids in table
// order.
struct TableCase {
    const char* name;
    // A function rather than a value, so a case can start from recording() or reviewing() and set
    // a few fields in place.
    std::function<State()> state;
    PaletteReviewContext review;
    std::vector<std::string> expected;
};

std::vector<TableCase> tableCases() {
    return {
        {"IdleWithoutWindow", [] { return State{}; }, {}, concat({{"new-recording"}, archive, {"setup", "welcome", "settings", "about"}})},
        {"IdleWithWindowCollectionsAndUpdates",
         [] {
             // Each field adds its own ids: windowChosen gives start-recording, canCheckForUpdates
             // gives updates between welcome and settings, and each collection gives one id right
             // after the archive block, in the order listed.
             State state;
             state.windowChosen = true;
             state.canCheckForUpdates = true;
             state.collections = {{"c1", "Design"}, {"c2", "Hiring"}};
             return state;
         },
         {},
         concat({{"new-recording", "start-recording"},
                 archive,
                 {"collection:c1", "collection:c2", "setup", "welcome", "updates", "settings", "about"}})},
        {"RecordingStopping",
         [] {
             // While stopping, neither pause nor stop is offered, though the process is still
             // there, but a moment can still be marked. The full review context adds no command
             // here.
             State state = recording();
             state.phase = "Stopping";
             state.canMarkMoment = true;
             return state;
         },
         fullReview(true),
         {"mark-moment", "settings", "about"}},
        {"RecordingPausing",
         [] {
             // Here canMarkMoment is not set either, which leaves only settings and about.
             State state = recording();
             state.phase = "Pausing";
             return state;
         },
         {},
         {"settings", "about"}},
        {"RecordingWhileQuitting",
         [] {
             // The phase still reads Recording, so it is the quitting flag alone that takes away
             // pause and stop.
             State state = recording();
             state.isQuitting = true;
             state.canMarkMoment = true;
             return state;
         },
         {},
         {"mark-moment", "settings", "about"}},
        {"RecordingRunning",
         [] {
             // The reference for the other recording cases: with a process, not paused and not
             // quitting, both pause and stop are offered.
             State state = recording();
             state.canMarkMoment = true;
             return state;
         },
         {},
         {"mark-moment", "pause", "stop", "settings", "about"}},
        {"RecordingPaused",
         [] {
             // Resume takes the place of pause and does not depend on a process being there; stop
             // stays available.
             State state = recording();
             state.isPaused = true;
             state.hasProcess = false;
             return state;
         },
         {},
         {"resume", "stop", "settings", "about"}},
        {"RecordingWithoutWorkerYet",
         [] {
             // Differs from the paused case only in isPaused. Without a process there is nothing
             // to pause, and without a pause nothing to resume, so stop alone is left of the
             // three.
             State state = recording();
             state.hasProcess = false;
             return state;
         },
         {},
         {"stop", "settings", "about"}},
        {"ReviewWithTranscriptNoteAndNeighbours",
         [] {
             // A neighbour's command appears when its title is set. The next case leaves out both
             // titles and the review context, and of the review commands only back remains.
             State state = reviewing();
             state.nextTitle = "Standup";
             state.previousTitle = "Retro";
             return state;
         },
         fullReview(false),
         concat({{"new-recording", "toggle-transcript", "add-note", "next-meeting", "previous-meeting", "back"},
                 archive,
                 {"setup", "welcome", "settings", "about"}})},
        {"ReviewWithoutContextOrNeighbours", reviewing, {}, concat({{"new-recording", "back"}, archive, {"setup", "welcome", "settings", "about"}})},
        {"ArchivePresentedHidesReviewCommands",
         [] {
             // The context is complete here, which shows that the state decides: a presented
             // archive hides even the commands whose closures are available.
             State state = reviewing();
             state.archivePresented = true;
             return state;
         },
         fullReview(true), concat({{"new-recording"}, archive, {"setup", "welcome", "settings", "about"}})},
        {"SelectionNotListedHidesReviewCommands",
         [] {
             // The selection itself stays m1; not being listed is enough to hide the review
             // commands, back included.
             State state = reviewing();
             state.selectionListed = false;
             return state;
         },
         fullReview(true), concat({{"new-recording"}, archive, {"setup", "welcome", "settings", "about"}})},
    };
}

class PaletteCommandTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(PaletteCommandTableTest, OffersTheCommandsOfTheStateInOrder) {
    const TableCase& c = GetParam();
    EXPECT_EQ(ids(PaletteCommandTable::build(c.state(), c.review)), c.expected);
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(States, PaletteCommandTableTest, testing::ValuesIn(tableCases()),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// Returns a reference into the table passed in, so the table has to outlive its use. A temporary
// table works only when the result is read within the same expression, as for Show Transcript
// below. A missing id throws with its name instead of yielding a default command that would fail
// less clearly.
const PaletteCommand& find(const std::vector<PaletteCommand>& table, const std::string& id) {
    for (const PaletteCommand& command : table) {
        if (command.id == id) {
            return command;
        }
    }
    throw std::runtime_error("no command " + id);
}

TEST(PaletteCommandTableTexts, TitlesShortcutsAndActionsFollowTheState) {
    State state = reviewing();
    state.windowChosen = true;
    state.nextTitle = "Standup";
    state.previousTitle = "Retro";
    state.momentShortcut = "Ctrl+Shift+M";
    state.collections = {{"c1", "Design"}};
    const auto shown = PaletteCommandTable::build(state, fullReview(true));
    EXPECT_EQ(find(shown, "toggle-transcript").title, "Hide Transcript");
    EXPECT_EQ(find(PaletteCommandTable::build(state, fullReview(false)), "toggle-transcript").title,
              "Show Transcript");
    EXPECT_EQ(find(shown, "next-meeting").title, "Next Meeting: Standup");
    EXPECT_EQ(find(shown, "previous-meeting").title, "Previous Meeting: Retro");
    EXPECT_EQ(find(shown, "previous-meeting").action, PaletteAction::moveReview(ReviewMeetingDirection::previous));
    // The ending is the archiveSectionTitle set by reviewing(), so the text names the section the
    // user returns to.
    EXPECT_EQ(find(shown, "back").title, "Back to Meetings");
    EXPECT_EQ(find(shown, "collection:c1").title, "Collection: Design");
    EXPECT_EQ(find(shown, "collection:c1").action,
              PaletteAction::showSection(ArchiveSection::collection("c1")));
    EXPECT_EQ(find(shown, "explore:quotes").title, "Explore: Quotes");
    EXPECT_EQ(find(shown, "explore:quotes").keywords, "explore explorar highlights soundbites citações destaques");
    // The menus' key texts.
    EXPECT_EQ(find(shown, "new-recording").shortcut, "Ctrl+N");
    EXPECT_EQ(find(shown, "start-recording").shortcut, "Ctrl+Shift+R");
    EXPECT_EQ(find(shown, "settings").shortcut, "Ctrl+,");
    EXPECT_EQ(find(shown, "toggle-transcript").shortcut, "Ctrl+Shift+T");
    EXPECT_EQ(find(shown, "back").shortcut, "Ctrl+[");
    EXPECT_EQ(find(shown, "browse").shortcut, "Ctrl+Alt+3");
    EXPECT_EQ(find(shown, "collections").shortcut, "Ctrl+Alt+6");
    EXPECT_EQ(find(shown, "add-note").shortcut, "Ctrl+Shift+M");
    // No shortcut is nullopt, not an empty text.
    EXPECT_EQ(find(shown, "welcome").shortcut, std::nullopt);

    State running = recording();
    running.canMarkMoment = true;
    // Differs from the text used above, so the check on mark-moment shows that its shortcut is
    // taken from the state and is not fixed.
    running.momentShortcut = "Ctrl+M";
    const auto table = PaletteCommandTable::build(running, {});
    EXPECT_EQ(find(table, "mark-moment").shortcut, "Ctrl+M");
    EXPECT_EQ(find(table, "stop").shortcut, "Ctrl+Alt+R");
}

TEST(PaletteCommandTableTexts, TheIdleReviewScreensEmptyQueryListsTheCommonCommands) {
    State state = reviewing();
    // Needed for start-recording to be in the table at all; isCommon can only pick from commands
    // that the state offers.
    state.windowChosen = true;
    std::vector<std::string> common;
    for (const PaletteCommand& command : PaletteCommandTable::build(state, fullReview(false))) {
        if (command.isCommon) {
            common.push_back(command.id);
        }
    }
    // The filter keeps table order. Back, trash and collections are offered in this state too, yet
    // are not common.
    EXPECT_EQ(common, (std::vector<std::string>{"new-recording", "start-recording", "toggle-transcript", "add-note",
                                                "browse", "dashboard", "settings"}));
}

// The signature writes parts of the state as plain texts, so two states can be compared position
// by position. In this example the phase is the fourth text, the selection the seventh, the
// revision 12 the tenth in decimal, and the sequence id the eleventh. Adding or moving a text
// changes what this test expects.
TEST(PaletteCommandTableTexts, TheSignatureHoldsElevenTextsInOrder) {
    State state = reviewing();
    state.isRecording = true;
    state.phase = "Recording";
    state.organizationRevision = 12;
    state.reviewSequenceID = "0F1E2D3C-0000-4000-8000-000000000000";
    EXPECT_EQ(PaletteCommandTable::signature(state),
              (std::vector<std::string>{"true", "false", "false", "Recording", "false", "false", "m1", "false",
                                        "false", "12", "0F1E2D3C-0000-4000-8000-000000000000"}));
}

// --- Meeting rows -----------------------------------------------------------

ArchiveEntry entryOf(const std::string& title, const std::function<void(Meeting&)>& edit = {}) {
    // Starts as a finished recording with a single microphone source and no detection set, which
    // is what the rows call a manual recording.
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{1709633707};
    meeting.state = SessionState::finalized;
    // An empty function tests as false, so a case can write {} for no change; calling it would
    // throw. The edit comes after the defaults so that it can override them.
    if (edit) {
        edit(meeting);
    }
    return ArchiveEntry("/tmp/library/" + meeting.id(), meeting);
}

// The cases vary only the provider, which selects the row's provider name and symbol. The other
// values are the same for each of them.
DetectionMetadata detected(MeetingProvider provider) {
    MeetingEvidence evidence;
    evidence.provider = provider;
    return DetectionMetadata("occurrence", evidence, "automatic");
}

// Columns: name, title, how the manifest differs; the row's title, provider
// name and symbol, and whether it is unfinished.
struct MeetingCase {
    const char* name;
    std::string title;
    std::function<void(Meeting&)> edit;
    std::string expectedTitle;
    std::string providerName;
    std::string providerSymbol;
    bool unfinished;
};

// Surrounding spaces, tabs and line breaks are cut from a title, and one with nothing left falls
// back to Untitled meeting. Recording and paused meetings count as unfinished, while an incomplete
// one does not, although it was not finalized.
std::vector<MeetingCase> meetingCases() {
    return {
        {"BlankTitle", " \n\t ", {}, "Untitled meeting", "Manual recording", "record.circle", false},
        {"TrimmedTitle", "  Design review \n", {}, "Design review", "Manual recording", "record.circle", false},
        {"Meet", "Sync", [](Meeting& m) { m.detection = detected(MeetingProvider::meet); }, "Sync", "Google Meet",
         "video.fill", false},
        {"Zoom", "Sync", [](Meeting& m) { m.detection = detected(MeetingProvider::zoom); }, "Sync", "Zoom",
         "video.circle.fill", false},
        {"Teams", "Sync", [](Meeting& m) { m.detection = detected(MeetingProvider::teams); }, "Sync",
         "Microsoft Teams", "person.2.fill", false},
        {"Recording", "Sync", [](Meeting& m) { m.state = SessionState::recording; }, "Sync", "Manual recording",
         "record.circle", true},
        {"Paused", "Sync", [](Meeting& m) { m.state = SessionState::paused; }, "Sync", "Manual recording",
         "record.circle", true},
        {"Incomplete", "Sync", [](Meeting& m) { m.state = SessionState::incomplete; }, "Sync", "Manual recording",
         "record.circle", false},
    };
}

class PaletteMeetingTest : public testing::TestWithParam<MeetingCase> {};

TEST_P(PaletteMeetingTest, DescribesTheEntry) {
    const MeetingCase& c = GetParam();
    const ArchiveEntry entry = entryOf(c.title, c.edit);
    const PaletteMeeting meeting(entry);
    EXPECT_EQ(meeting.id, entry.meeting.id());
    EXPECT_EQ(meeting.title, c.expectedTitle);
    EXPECT_EQ(meeting.providerName, c.providerName);
    EXPECT_EQ(meeting.providerSymbol, c.providerSymbol);
    EXPECT_EQ(meeting.isUnfinished, c.unfinished);
    // Compared with the entry rather than with a literal, so the row must agree with the archive's
    // own text whatever its format is.
    EXPECT_EQ(meeting.durationText, entry.durationText());
    EXPECT_EQ(meeting.startedAt, entry.meeting.startedAt);
}

INSTANTIATE_TEST_SUITE_P(Entries, PaletteMeetingTest, testing::ValuesIn(meetingCases()),
                         [](const testing::TestParamInfo<MeetingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
