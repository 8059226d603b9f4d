// The rules of the find, View, Go and Meeting menus, as plain functions
// over what they read, and the precedence of the Find command over the
// focused values of one window.
#include "Mirvak/archive/ArchiveCommandKeys.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/archive/ArchiveSearchCommands.h"
#include "Mirvak/archive/ArchiveViewModeCommands.h"
#include "Mirvak/archive/GoCommands.h"
#include "Mirvak/archive/MeetingCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mirvak {
namespace {

// Indexing the result with a name that is not there yields false. The rows that expect true are
// therefore the ones that show an entry exists under that name. If two entries shared a name, the
// later would win.
std::map<std::string, bool> enabling(const std::vector<MenuEntry>& entries) {
    std::map<std::string, bool> result;
    for (const MenuEntry& entry : entries) {
        if (entry.kind != MenuEntry::Kind::separator) {
            result[entry.name] = entry.enabled;
        }
    }
    return result;
}

// The pointer leads into `entries`, so the vector must outlive it; don't pass a temporary and keep
// the result. Null means that no entry has the name.
const MenuEntry* named(const std::vector<MenuEntry>& entries, const std::string& name) {
    for (const MenuEntry& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Columns: name; the search field offers its focus, a transcript panel
// takes finds, its find has matches, the review's transcript (absent,
// shown, hidden); then the Find title, Find enabled, Next/Previous
// enabled, the toggle's title and whether it is enabled.
struct FindCase {
    const char* name;
    bool searchFocus;
    bool transcriptFind;
    bool findCanMove;
    // Empty means there is no review transcript, which disables the toggle. Otherwise the toggle
    // is enabled and its title names the opposite of the present state.
    std::optional<bool> transcriptShown;
    const char* findTitle;
    bool findEnabled;
    bool moveEnabled;
    const char* toggleTitle;
    bool toggleEnabled;
};

// Find aims at the transcript when a panel takes finds or when the transcript is hidden, since it
// can then be revealed. HiddenTranscript thus has Find enabled with neither a field nor a panel.
// Next and Previous need both a panel and matches: MatchesWithoutPanelDoNotMove has `findCanMove`
// set and still leaves them disabled.
const FindCase findCases[] = {
    {"NothingInFront", false, false, false, std::nullopt, "Find in Meetings", false, false, "Hide Transcript", false},
    {"ArchiveField", true, false, false, std::nullopt, "Find in Meetings", true, false, "Hide Transcript", false},
    {"ShownTranscriptPanel", false, true, false, true, "Find in Transcript", true, false, "Hide Transcript", true},
    {"PanelWithMatches", false, true, true, true, "Find in Transcript", true, true, "Hide Transcript", true},
    {"HiddenTranscript", false, false, false, false, "Find in Transcript", true, false, "Show Transcript", true},
    {"ShownTranscriptWithoutRevision", false, false, false, true, "Find in Meetings", false, false, "Hide Transcript",
     true},
    {"MatchesWithoutPanelDoNotMove", false, false, true, true, "Find in Meetings", false, false, "Hide Transcript",
     true},
};

class FindCommandsTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindCommandsTest, TitlesAndEnabling) {
    const FindCase& c = GetParam();
    ArchiveSearchCommands::Facts facts;
    facts.searchFocus = c.searchFocus;
    facts.transcriptFind = c.transcriptFind;
    facts.findCanMove = c.findCanMove;
    facts.reviewTranscriptShown = c.transcriptShown;
    // No focused values are passed, because titles and enabling follow from the facts alone and no
    // action is run here.
    const auto edit = ArchiveSearchCommands::editEntries(facts, nullptr);
    const auto view = ArchiveSearchCommands::viewEntries(facts, nullptr);
    EXPECT_EQ(named(edit, "find")->title, c.findTitle);
    auto enabled = enabling(edit);
    EXPECT_EQ(enabled["find"], c.findEnabled);
    EXPECT_EQ(enabled["nextMatchingPassage"], c.moveEnabled);
    EXPECT_EQ(enabled["previousMatchingPassage"], c.moveEnabled);
    EXPECT_EQ(view[0].title, c.toggleTitle);
    EXPECT_EQ(view[0].enabled, c.toggleEnabled);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FindCommandsTest, testing::ValuesIn(findCases),
                         [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(FindCommandsShortcutsTest, TheLinuxKeys) {
    // With default facts nothing is in front, and the entries carry their shortcuts all the same.
    const auto edit = ArchiveSearchCommands::editEntries({}, nullptr);
    EXPECT_EQ(named(edit, "find")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(named(edit, "nextMatchingPassage")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(named(edit, "previousMatchingPassage")->shortcut, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    EXPECT_EQ(ArchiveSearchCommands::viewEntries({}, nullptr)[0].shortcut,
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
}

// A hidden transcript is revealed before the archive field takes the
// focus; without anything in front Find does nothing.
TEST(FindCommandPrecedenceTest, RevealBeforeTheArchiveField) {
    FocusedValues focused;
    // The addresses of these integers serve as the owners that publish and withdraw values; their
    // contents are never read.
    int field = 0;
    int review = 0;
    int focusRequests = 0;
    int reveals = 0;
    // Nothing is published yet. The count of exactly one after the next call also confirms that
    // this one requested no focus.
    ArchiveSearchCommands::findCommand(focused);
    focused.publish(ArchiveKeys::searchFocus, &field, ArchiveSearchFocus{[] { return false; }, [&](bool on) {
                                                                     EXPECT_TRUE(on);
                                                                     ++focusRequests; }});
    ArchiveSearchCommands::findCommand(focused);
    EXPECT_EQ(focusRequests, 1);
    ReviewTranscriptCommand transcript;
    transcript.isShown = false;
    transcript.revealFind = [&] { ++reveals; };
    // Both the archive field and a hidden transcript are now on offer. Find must reveal the
    // transcript and leave the field alone, so the focus count stays at 1.
    focused.publish(ReviewKeys::transcript, &review, transcript);
    ArchiveSearchCommands::findCommand(focused);
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(focusRequests, 1);
    transcript.isShown = true;
    // Publishing again under the same owner and key replaces the earlier value, so Find now sees a
    // shown transcript.
    focused.publish(ReviewKeys::transcript, &review, transcript);
    ArchiveSearchCommands::findCommand(focused);
    EXPECT_EQ(focusRequests, 2) << "a shown transcript without a panel leaves Find to the field";
    EXPECT_EQ(reveals, 1);
    // A withdrawal by someone else leaves the field's value in place.
    focused.withdraw(&review);
    int stranger = 0;
    focused.withdraw(&stranger);
    EXPECT_TRUE(focused.value(ArchiveKeys::searchFocus).has_value());
}

// Columns: name, then the facts (store, review, canRename, canTrash,
// canExportClip, trashing, renaming, collection change pending, recording),
// then the enabled state of Back, Rename…, Add to Collection, Show in File
// Manager, Export Meeting…, Export Clip…, Move to Trash.
struct MeetingCase {
    // The rows fill these fields by position, so a field added or moved here changes the meaning
    // of every row. The facts are written as true and false, the expected outcomes as 1 and 0.
    const char* name;
    bool store, review, canRename, canTrash, canExportClip, trashing, renaming, collectionPending, recording;
    bool back, rename, addToCollection, show, exportMeeting, exportClip, trash;
};

// Without a review everything is off, even with a store. Without a store, Back, Show in File
// Manager and the exports still work. In the Renaming row `canTrash` is true and Move to Trash is
// nevertheless off, so the renaming flag blocks it by itself. A pending collection change blocks
// Add to Collection and nothing else.
const MeetingCase meetingCases[] = {
    {"Everything", true, true, true, true, true, false, false, false, false, 1, 1, 1, 1, 1, 1, 1},
    {"NoStore", false, true, false, false, true, false, false, false, false, 1, 0, 0, 1, 1, 1, 0},
    {"NoReview", true, false, false, false, false, false, false, false, false, 0, 0, 0, 0, 0, 0, 0},
    {"CannotRename", true, true, false, true, true, false, false, false, false, 1, 0, 1, 1, 1, 1, 1},
    {"Trashing", true, true, false, false, true, true, false, false, false, 1, 0, 1, 1, 1, 1, 0},
    {"Renaming", true, true, false, true, true, false, true, false, false, 1, 0, 1, 1, 1, 1, 0},
    {"CollectionChangePending", true, true, true, true, true, false, false, true, false, 1, 1, 0, 1, 1, 1, 1},
    {"NoClip", true, true, true, true, false, false, false, false, false, 1, 1, 1, 1, 1, 0, 1},
    {"Recording", true, true, false, false, true, false, false, false, true, 1, 0, 1, 1, 1, 1, 0},
};

class MeetingCommandsTest : public testing::TestWithParam<MeetingCase> {};

TEST_P(MeetingCommandsTest, Enabling) {
    const MeetingCase& c = GetParam();
    MeetingCommands::Facts facts;
    facts.hasStore = c.store;
    facts.hasReview = c.review;
    facts.canRename = c.canRename;
    facts.canTrash = c.canTrash;
    facts.canExportClip = c.canExportClip;
    facts.trashing = c.trashing;
    facts.renaming = c.renaming;
    facts.collectionMutationPending = c.collectionPending;
    facts.recording = c.recording;
    facts.sectionTitle = "Meetings";
    auto enabled = enabling(MeetingCommands::entries(facts, {}, nullptr));
    EXPECT_EQ(enabled["backToArchive"], c.back);
    EXPECT_EQ(enabled["renameMeeting"], c.rename);
    EXPECT_EQ(enabled["addToCollection"], c.addToCollection);
    EXPECT_EQ(enabled["showInFileManager"], c.show);
    EXPECT_EQ(enabled["exportMeeting"], c.exportMeeting);
    EXPECT_EQ(enabled["exportClip"], c.exportClip);
    EXPECT_EQ(enabled["moveToTrash"], c.trash);
}

// Row names must be unique here too, as they end up in the test names.
INSTANTIATE_TEST_SUITE_P(Cases, MeetingCommandsTest, testing::ValuesIn(meetingCases),
                         [](const testing::TestParamInfo<MeetingCase>& info) { return std::string(info.param.name); });

TEST(MeetingCommandsTitlesTest, BackNamesTheSectionAndItemsCarryTheirTexts) {
    MeetingCommands::Facts facts;
    // With default facts there is no section to name, so the title is the bare word. Once a store
    // and a section title are set, the title is appended as it stands, be it a fixed section or a
    // collection-like name such as "Q3 planning".
    EXPECT_EQ(MeetingCommands::backTitle(facts), "Back");
    facts.hasStore = true;
    facts.sectionTitle = "Meetings";
    EXPECT_EQ(MeetingCommands::backTitle(facts), "Back to Meetings");
    facts.sectionTitle = "Q3 planning";
    EXPECT_EQ(MeetingCommands::backTitle(facts), "Back to Q3 planning");
    const auto entries = MeetingCommands::entries(facts, {}, nullptr);
    std::vector<std::string> titles;
    // Separators are recorded as "-", so the comparison covers the grouping as well: seven
    // commands in four groups.
    for (const MenuEntry& entry : entries) {
        titles.push_back(entry.kind == MenuEntry::Kind::separator ? "-" : entry.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Back to Q3 planning", "-", "Rename\u2026", "Add to Collection",
                                                "Show in File Manager", "-", "Export Meeting\u2026",
                                                "Export Clip\u2026", "-", "Move to Trash"}));
    EXPECT_EQ(named(entries, "backToArchive")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    EXPECT_EQ(named(entries, "moveToTrash")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(named(entries, "addToCollection")->kind, MenuEntry::Kind::submenu);
}

TEST(GoCommandsTest, SectionsWithTheirKeysDisabledWhileRecording) {
    // The sections are enabled only with a store and no recording. The second and third rows each
    // break one of these conditions.
    for (const auto& [hasStore, recording, on] :
         {std::tuple{true, false, true}, std::tuple{true, true, false}, std::tuple{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "store " << hasStore << " recording " << recording);
        const auto entries = GoCommands::entries(hasStore, recording, {});
        std::vector<std::string> titles;
        for (const MenuEntry& entry : entries) {
            if (entry.kind != MenuEntry::Kind::separator) {
                titles.push_back(entry.title);
                EXPECT_EQ(entry.enabled, on) << entry.title;
            }
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"Dashboard", "Weekly Digest", "Browse Meetings", "Action Items",
                                                    "Trash", "Collections", "Explore"}));
        // This indexes the raw entries, where separators count, unlike in `titles`. A separator
        // inserted further up would shift it.
        EXPECT_EQ(entries[4].shortcut, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_5));
        const auto explore = GoCommands::exploreEntries(hasStore, recording, {});
        // Asserted rather than expected, because `front()` and `back()` on an empty vector are
        // undefined.
        ASSERT_EQ(explore.size(), 10u);
        EXPECT_EQ(explore.front().title, "People");
        EXPECT_EQ(explore.back().title, "Rhythm");
        EXPECT_EQ(explore.front().enabled, on);
    }
}

TEST(ArchiveViewModeCommandsTest, TogglesFollowTheBindingAndKeepTheTickedMode) {
    // No mode means no browser to switch: the four modes stay listed with their titles and
    // shortcuts, but disabled and unticked.
    const auto none = ArchiveViewModeCommands::entries(std::nullopt, nullptr);
    ASSERT_EQ(none.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(none[i].enabled) << none[i].title;
        EXPECT_EQ(none[i].checked, false);
    }
    EXPECT_EQ(none[0].title, "as Calendar");
    EXPECT_EQ(none[3].title, "as Table");
    EXPECT_EQ(none[2].shortcut, QKeySequence(Qt::CTRL | Qt::Key_3));

    FocusedValues focused;
    ArchiveViewMode mode = ArchiveViewMode::timeline;
    std::vector<ArchiveViewMode> writes;
    int browser = 0;
    // The binding reads and writes the local `mode` and records each write, so a write that
    // repeats the current mode is visible too.
    focused.publish(ArchiveKeys::viewMode, &browser, ArchiveViewModeBinding{[&] { return mode; }, [&](ArchiveViewMode m) {
                                                                        writes.push_back(m);
                                                                        mode = m; }});
    // The mode passed in decides which entry is ticked, here the second for the timeline. The
    // action writes through the binding published in `focused`, which must therefore still exist
    // when the action runs.
    auto entries = ArchiveViewModeCommands::entries(mode, &focused);
    EXPECT_TRUE(entries[3].enabled);
    EXPECT_EQ(entries[1].checked, true);
    entries[3].action();
    EXPECT_EQ(mode, ArchiveViewMode::table);
    // Entries describe the mode they were built with, so they are made again to have the table
    // ticked before it is chosen a second time.
    entries = ArchiveViewModeCommands::entries(mode, &focused);
    entries[3].action();
    EXPECT_EQ(mode, ArchiveViewMode::table) << "choosing the ticked mode keeps it";
    // The second choice writes the table mode again instead of being skipped or clearing the tick,
    // hence two equal writes.
    EXPECT_EQ(writes, (std::vector<ArchiveViewMode>{ArchiveViewMode::table, ArchiveViewMode::table}));
}

} // namespace
} // namespace mirvak
