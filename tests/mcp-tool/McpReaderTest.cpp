// The MCP server's read-only view of a library: which meetings a client
// sees, their analysed form and its cache, action items, search tokens,
// and how the in-memory view follows the disk between two calls.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "MirvakCore/surfaces/MCPArchiveReader.h"
#include "tests/mcp-tool/McpLibrary.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

namespace mirvak {
namespace {

using test::McpLibrary;
using test::TemporaryFolder;

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> ids(const std::vector<MCPMeetingEntry>& entries) {
    std::vector<std::string> result;
    for (const MCPMeetingEntry& entry : entries) {
        result.push_back(entry.meeting().id());
    }
    return result;
}

// Collections are held through pointers. The names come out in the order the reader gives them, so
// the sorting by name can be checked.
std::vector<std::string> collectionNames(const MCPMeetingEntry& entry) {
    std::vector<std::string> result;
    for (const auto& collection : entry.collections) {
        result.push_back(collection->name);
    }
    return result;
}

// Access on and nothing excluded. The second member lists ids of collections, not their names.
const MCPSettings open{true, {}};

// Recording and paused meetings are left out although they are the newest, while an incomplete one
// is shown like a finalized one.
TEST(McpReader, ShowsFinishedMeetingsNewestFirstAndSkipsBrokenManifests) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    library.add({.id = "old", .startedAt = "2026-10-01T09:00:00Z"});
    library.add({.id = "new", .startedAt = "2026-10-03T09:00:00Z", .state = SessionState::incomplete});
    library.add({.id = "live", .startedAt = "2026-10-04T09:00:00Z", .state = SessionState::recording});
    library.add({.id = "held", .startedAt = "2026-10-04T10:00:00Z", .state = SessionState::paused});
    const auto broken = library.add({.id = "broken", .startedAt = "2026-10-02T09:00:00Z"});
    // Cuts the manifest off in the middle of the JSON. The meeting must drop out of the list
    // without an exception that would hide the others.
    test::writeFile(broken / "manifest.json", "{\"id\":");
    MCPArchiveReader reader(folder.path());
    EXPECT_EQ(ids(reader.entries(open)), (std::vector<std::string>{"new", "old"}));
}

TEST(McpReader, HidesExcludedCollectionsAndSortsTheRestByName) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    library.add({.id = "a", .startedAt = "2026-10-03T09:00:00Z"});
    library.add({.id = "b", .startedAt = "2026-10-02T09:00:00Z"});
    library.add({.id = "c", .startedAt = "2026-10-01T09:00:00Z"});
    // Each collection is given as id, name and meeting ids. So "a" is in P and W, "b" is in W and
    // Z, and "c" is in none.
    library.collections({{"P", "private", {"a"}}, {"W", "work", {"a", "b"}}, {"Z", "Alpha", {"b"}}});
    MCPArchiveReader reader(folder.path());

    const auto all = reader.entries(open);
    ASSERT_EQ(ids(all), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(collectionNames(all[0]), (std::vector<std::string>{"private", "work"}));
    // The order follows the names, not the ids, as W would come before Z. The comparison is by
    // character code, where "A" (65) is less than "w" (119).
    EXPECT_EQ(collectionNames(all[1]), (std::vector<std::string>{"Alpha", "work"})) << "capitals first";
    EXPECT_TRUE(all[2].collections.empty());

    // One excluded collection is enough to hide a meeting: "a" goes because of P although W stays
    // visible. "c", which is in no collection, is not affected.
    EXPECT_EQ(ids(reader.entries({true, {"P"}})), (std::vector<std::string>{"b", "c"}))
        << "also hidden while in a visible collection";
    // An excluded id that no collection has hides nothing and is no error.
    EXPECT_EQ(ids(reader.entries({true, {"nothing"}})), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(McpReader, AnUnreadableCollectionsFileFailsOnlyWhileSomethingIsExcluded) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    library.add({.id = "a"});
    test::writeFile(folder.path() / "collections.json", "[{\"id\":");
    MCPArchiveReader reader(folder.path());
    // With nothing excluded, the collections only add names to the entries, so the meetings are
    // still listed, just without any.
    const auto entries = reader.entries(open);
    ASSERT_EQ(ids(entries), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(entries[0].collections.empty());
    // While P is excluded, an unreadable file leaves it unknown which meetings must be hidden. The
    // call therefore throws instead of showing a meeting that might belong to P.
    EXPECT_THROW(reader.entries({true, {"P"}}), std::exception);
    // Two collections with one id are as unreadable.
    library.collections({{"P", "one", {"a"}}, {"P", "two", {}}});
    // The same reader is used after the file was rewritten, so the duplicate id must be found in
    // the new contents. The file is valid JSON this time, and the call still throws.
    EXPECT_THROW(reader.entries({true, {"P"}}), std::exception);
}

// Folding removes case, accents and full-width forms, so "AÇÃO" becomes "acao". A quoted phrase
// stays one token with its outer spaces trimmed, a quote without a partner only separates words,
// and a repeated word is kept twice.
TEST(McpReader, QueryTokensAreFoldedWordsAndQuotedPhrases) {
    // Columns: the text, the tokens.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {}},
        {"    ", {}},
        {"-- !! ...", {}},
        {"AÇÃO", {"acao"}},
        {"budget \"next quarter\" -- Q3", {"budget", "next quarter", "q3"}},
        {"\"unpaired quote", {"unpaired", "quote"}},
        {"Ｆｕｌｌ width", {"full", "width"}},
        {"again again", {"again", "again"}},
        {"\"  padded phrase \"", {"padded phrase"}},
    };
    for (const auto& [text, tokens] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MCPArchiveReader::queryTokens(text), tokens);
    }
    // Only the first 500 characters count: a word crossing the cut is cut.
    const std::string text = std::string(495, ' ') + "abcdefghij klm";
    // 495 spaces and the first five letters make up the 500 characters, so "abcdefghij" is cut to
    // "abcde" and "klm" is never seen.
    EXPECT_EQ(MCPArchiveReader::queryTokens(text), (std::vector<std::string>{"abcde"}));
}

TEST(McpReader, VisibleNamesLeaveOutDotNamesAndSort) {
    TemporaryFolder folder;
    test::writeFile(folder.path() / ".hidden", "");
    test::writeFile(folder.path() / "b", "");
    std::filesystem::create_directory(folder.path() / "a");
    // Files and folders are listed alike.
    EXPECT_EQ(MCPArchiveReader::visibleNames(folder.path()), (std::vector<std::string>{"a", "b"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(MCPArchiveReader::visibleNames(folder.path() / "missing").empty());
}

TEST(McpReader, TheAnalysedMeetingIsBuiltAgainOnlyWhenItsFilesChange) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    const auto meetingFolder = library.add({.id = "m", .title = "Budget"});
    McpLibrary::transcript(meetingFolder, "m", "app", "r1", {McpLibrary::line("u1", 1, 2, "first words", "Ana")});
    MCPArchiveReader reader(folder.path());
    // Asks the reader for the entry each time. An entry kept from before a change would not show
    // the new state of the disk.
    auto entry = [&] { return reader.entries(open).at(0); };

    EXPECT_EQ(reader.exploreMeeting(entry())->meeting.utterances.size(), 1u);
    reader.exploreMeeting(entry());
    // The first call loads the meeting and the second is served from the cache, so two calls count
    // as one load.
    EXPECT_EQ(reader.exploreLoadCount(), 1) << "nothing changed";

    // Columns: what changes in the folder.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"a new transcript revision",
         [&] {
             // Adds a second revision for the same source and leaves r1 in place. The two
             // utterances expected at the end are those of r2 alone, not three from both
             // revisions.
             McpLibrary::transcript(meetingFolder, "m", "app", "r2",
                                    {McpLibrary::line("u1", 1, 2, "first words", "Ana"),
                                     McpLibrary::line("u2", 3, 4, "more words", "Ana")});
         }},
        {"a rename", [&] { Archive(folder.path()).renameMeeting(meetingFolder, "m", "Budget", "Budget review"); }},
        {"saved action items",
         [&] { McpLibrary::saveActionItems(meetingFolder, "m", {McpLibrary::item("i1", "Send it", "Ana")}); }},
        {"action items rewritten",
         [&] {
             // A moment later, so that the modification time differs even on a
             // file system with coarse time stamps.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             McpLibrary::saveActionItems(meetingFolder, "m", {McpLibrary::item("i2", "Book it", "Bo")});
         }},
    };
    // Starts at 1 and grows by one for each of the four changes, so it ends at 5.
    std::int64_t loads = reader.exploreLoadCount();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        reader.exploreMeeting(entry());
        // Exactly one more load: none would mean stale data, and two would mean that a single
        // change was analysed twice.
        EXPECT_EQ(reader.exploreLoadCount(), ++loads);
        reader.exploreMeeting(entry());
        EXPECT_EQ(reader.exploreLoadCount(), loads) << "kept once read";
    }
    // Checks the contents after all four changes together, since the load count alone does not
    // show that the new data was used.
    const auto analysed = reader.exploreMeeting(entry());
    EXPECT_EQ(analysed->meeting.title, "Budget review");
    EXPECT_EQ(analysed->meeting.utterances.size(), 2u);
    ASSERT_EQ(analysed->meeting.actionItems.size(), 1u);
    // Item i2 replaced i1, as saving writes the whole list and does not add to it.
    EXPECT_EQ(analysed->meeting.actionItems[0].text, "Book it");
    // One folded line for each utterance, in transcript order.
    EXPECT_EQ(analysed->foldedLines, (std::vector<std::string>{"first words", "more words"}));
}

TEST(McpReader, TheViewFollowsTheDiskBetweenTwoCalls) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    const auto first = library.add({.id = "first", .title = "Kickoff", .startedAt = "2026-10-01T09:00:00Z"});
    const auto live = library.add({.id = "live", .title = "Standup", .startedAt = "2026-10-02T09:00:00Z", .state = SessionState::recording});
    MCPArchiveReader reader(folder.path());
    ASSERT_EQ(ids(reader.entries(open)), (std::vector<std::string>{"first"}));
    // The walk counts compared below mean something only while the view is watching, so the test
    // stops here if it is not.
    ASSERT_TRUE(reader.view().isWatching());
    // The starting point for the checks below: the changes that follow must be picked up without
    // raising this number.
    const std::int64_t walks = reader.view().fullWalkCount();

    // The recording finishes.
    Meeting finished = Archive::read(live);
    finished.state = SessionState::finalized;
    // Saved into the same folder, so nothing is created or moved: a rewritten manifest alone must
    // bring the meeting into the list, ahead of "first", which is a day older.
    Archive::save(finished, live);
    EXPECT_EQ(ids(reader.entries(open)), (std::vector<std::string>{"live", "first"}));

    // A rename.
    Archive(folder.path()).renameMeeting(first, "first", "Kickoff", "Kickoff v2");
    EXPECT_EQ(reader.entries(open).at(1).meeting().title(), "Kickoff v2");
    // The folded form of the title must follow the rename too, not only the title itself.
    EXPECT_EQ(reader.entries(open).at(1).foldedTitle(), "kickoff v2");

    // Added to a collection, which is then excluded.
    library.collections({{"C", "Clients", {"live"}}});
    EXPECT_EQ(collectionNames(reader.entries(open).at(0)), (std::vector<std::string>{"Clients"}));
    // The exclusion is passed with the call, so it takes effect at once on the same reader.
    EXPECT_EQ(ids(reader.entries({true, {"C"}})), (std::vector<std::string>{"first"}));

    // A new meeting several folders deep, then one moved to the Trash.
    library.add({.id = "later", .startedAt = "2027-01-05T09:00:00Z"});
    EXPECT_EQ(ids(reader.entries(open)), (std::vector<std::string>{"later", "live", "first"}));
    Archive(folder.path()).moveToTrash(first, "first");
    EXPECT_EQ(ids(reader.entries(open)), (std::vector<std::string>{"later", "live"}));
    EXPECT_EQ(reader.view().fullWalkCount(), walks) << "followed by its watches alone";

    // A lost event queue gives one full walk, with the same answer.
    reader.view().simulateOverflow();
    EXPECT_EQ(ids(reader.entries(open)), (std::vector<std::string>{"later", "live"}));
    // Exactly one walk for the lost events; afterwards the view is expected to go on from its
    // watches.
    EXPECT_EQ(reader.view().fullWalkCount(), walks + 1);
    // A new reader knows nothing of the earlier changes, so an equal list shows that the view kept
    // up to date matches one read from scratch.
    EXPECT_EQ(ids(MCPArchiveReader(folder.path()).entries(open)), ids(reader.entries(open)));
}

TEST(McpReader, WithoutEnoughWatchesEveryCallWalksTheLibrary) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    const auto first = library.add({.id = "first", .title = "Kickoff", .startedAt = "2026-10-01T09:00:00Z"});
    library.add({.id = "second", .startedAt = "2026-10-02T09:00:00Z"});
    // Three watches are too few for the folders of this library, so the view must give up
    // watching.
    MCPLibraryView view(folder.path(), 3);
    // Refreshes the view before each look, as this test uses the view directly and not through a
    // reader.
    auto titles = [&] {
        view.refresh();
        std::vector<std::string> result;
        for (const auto& stored : view.meetings()) {
            result.push_back(stored->meeting.title());
        }
        return result;
    };
    // "Weekly sync" is the default title of a MeetingSpec, here that of "second", which is the
    // newer meeting.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Weekly sync", "Kickoff"}));
    EXPECT_FALSE(view.isWatching());
    Archive(folder.path()).renameMeeting(first, "first", "Kickoff", "Kickoff v2");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Weekly sync", "Kickoff v2"}));
    // Two calls of `titles`, two walks: without watches the rename can be found only by reading
    // the library again.
    EXPECT_EQ(view.fullWalkCount(), 2);
}

// A library of many day folders is walked on several threads: whatever
// the watch limit, the view lists what the archive lists, and with watches
// it follows a change in any of those folders without walking again.
TEST(McpReader, AWalkOverManyFoldersListsWhatTheArchiveLists) {
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    std::vector<std::filesystem::path> folders;
    for (int day = 0; day < 48; ++day) {
        // Adds whole days of 86,400 seconds in UTC, so the 48 meetings fall on 48 different dates,
        // from 1 August to 17 September 2026.
        const Date start{Date::parseISO8601("2026-08-01T09:00:00Z").secondsSince1970 + day * 86'400.0};
        folders.push_back(library.add({.id = "m" + std::to_string(day),
                                       .title = "Meeting " + std::to_string(day),
                                       .startedAt = start.iso8601(),
                                       .state = day % 11 == 5 ? SessionState::recording : SessionState::finalized}));
    }
    // Day 7 is one of the finalized meetings, so it is missing from the list only because of its
    // manifest.
    test::writeFile(folders[7] / "manifest.json", "{ not a manifest");
    std::vector<std::string> expected;
    const auto passOver = [](const std::filesystem::path&, const Error&) {}; // the broken manifest
    for (const Archive::Session& session : Archive(folder.path()).sessions(passOver)) {
        expected.push_back(session.second.id());
    }
    // 48 less the broken one. The four meetings still recording (days 5, 16, 27 and 38) are
    // counted, since neither the archive nor the view filters by state; the reader does that.
    ASSERT_EQ(expected.size(), 47U) << "the broken manifest is no meeting";

    const struct {
        const char* name;
        std::size_t maximumWatches;
        bool watching;
    } cases[] = {
        {"with watches", std::numeric_limits<std::size_t>::max(), true},
        {"out of watches half-way", 60, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A new view for each case, so its walk count starts from zero.
        MCPLibraryView view(folder.path(), item.maximumWatches);
        const auto listed = [&] {
            view.refresh();
            std::vector<std::string> result;
            for (const auto& stored : view.meetings()) {
                result.push_back(stored->meeting.id());
            }
            // Both lists are sorted as text, where "m10" comes before "m2". Only the set of
            // meetings is compared here, not its order.
            std::sort(result.begin(), result.end());
            return result;
        };
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(listed(), sorted);
        EXPECT_EQ(view.isWatching(), item.watching);

        // The current title is read from disk because the second case finds the folder already
        // renamed by the first: "Meeting 30" becomes "Renamed with watches" and then "Renamed out
        // of watches half-way".
        Archive(folder.path())
            .renameMeeting(folders[30], "m30", Archive::read(folders[30]).title(), "Renamed " + std::string(item.name));
        view.refresh();
        const auto renamed = std::find_if(view.meetings().begin(), view.meetings().end(),
                                          [](const auto& stored) { return stored->meeting.id() == "m30"; });
        ASSERT_NE(renamed, view.meetings().end());
        EXPECT_EQ((*renamed)->meeting.title(), "Renamed " + std::string(item.name));
        // The view was refreshed twice. With watches only the first refresh walks, without them
        // both do.
        EXPECT_EQ(view.fullWalkCount(), item.watching ? 1 : 2);
    }
}

TEST(McpReader, ActionItemsAreTheSavedListOrExtractedWithoutWritingAnything) {
    // Fixes the time zone so that the due date expected below does not depend on the machine
    // running the test.
    test::ScopedTimeZone zone("Europe/Lisbon");
    TemporaryFolder folder;
    McpLibrary library(folder.path());
    // A Wednesday meeting; asked about weeks later.
    const auto extracted = library.add({.id = "wed", .startedAt = "2026-10-21T09:00:00Z"});
    McpLibrary::transcript(extracted, "wed", "mic", "r1",
                           {McpLibrary::line("u1", 30, 34, "I will send the slides by Friday.")});
    const auto saved = library.add({.id = "saved", .startedAt = "2026-10-20T09:00:00Z"});
    // A dismissed item is saved along with the other one but must not be returned, so one item is
    // expected from a list of two.
    auto hidden = McpLibrary::item("i2", "Dismissed", "Bo");
    hidden.isDismissed = true;
    McpLibrary::saveActionItems(saved, "saved", {McpLibrary::item("i1", "Book the room", "Ana"), hidden});

    MCPArchiveReader reader(folder.path());
    const auto entries = reader.entries(open);
    // Newest first puts "wed" (21 October) at 0 and "saved" (20 October) at 1.
    const auto fromSaved = MCPArchiveReader::actionItems(entries.at(1), Date::now());
    EXPECT_TRUE(fromSaved.isSaved);
    ASSERT_EQ(fromSaved.items.size(), 1u);
    EXPECT_EQ(fromSaved.items[0].text, "Book the room");

    // The date given is five weeks after the meeting. Counting from it, "by Friday" would mean 27
    // November; counting from the meeting day, it means 23 October.
    const auto fromTranscript =
        MCPArchiveReader::actionItems(entries.at(0), Date::parseISO8601("2026-11-25T12:00:00Z"));
    EXPECT_FALSE(fromTranscript.isSaved);
    ASSERT_EQ(fromTranscript.items.size(), 1u);
    ASSERT_TRUE(fromTranscript.items[0].dueDate.has_value());
    EXPECT_EQ(fromTranscript.items[0].dueDate->iso8601().substr(0, 10), "2026-10-23") << "that week's Friday";
    // The extracted items must not be stored. A saved file would also turn a later answer for this
    // meeting into a saved list.
    EXPECT_FALSE(std::filesystem::exists(extracted / ActionItemArtifacts::fileName));
}

} // namespace
} // namespace mirvak
