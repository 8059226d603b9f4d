// What a result of the desktop's search opens in the recorder, over a real
// library.
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "MirvakCore/platform/Uuid.h"

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

using Route = DesktopSearchActivityRoute;

// The text is taken by value, so the caller's id keeps its own case and can still be compared with
// the selection afterwards.
std::string lowered(std::string text) {
    for (char& c : text) {
        // The inner cast matters because std::tolower is undefined for negative values other than
        // EOF, which a plain char may hold for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

class RecorderDesktopSearch : public RecorderFixture {
protected:
    // Reads the meeting back from the archive to get its id, so the tests compare with the id as
    // stored on disk.
    std::string addFinished(const std::string& title) {
        return Archive::read(addMeeting(title, SessionState::finalized)).id();
    }
};

TEST_F(RecorderDesktopSearch, APickedMeetingOpensInTheReviewWhateverItsCase) {
    const std::string id = addFinished("Budget review");
    auto store = makeStore();
    EXPECT_TRUE(store->openDesktopSearchRoute({Route::Kind::meeting, lowered(id)}));
    // The route carried the lowered id, yet the selection must equal the stored one. The lookup
    // therefore ignores case and selects the archive's spelling, not the route's.
    EXPECT_EQ(store->selection(), id);
    EXPECT_FALSE(store->problem());
}

// A result picked while Mirvak was closed reaches the store before its
// first listing has landed.
TEST_F(RecorderDesktopSearch, AMeetingPickedBeforeTheLibraryIsListedOpensOnceItIs) {
    const std::string id = addFinished("Budget review");
    // Built directly instead of through makeStore, because the test needs a store whose first
    // listing has not landed. The assertion on the next line guards that precondition.
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment());
    ASSERT_FALSE(store->archiveLoaded());
    EXPECT_TRUE(store->openDesktopSearchRoute({Route::Kind::meeting, id}));
    // The route is accepted without an alert even though no listing can confirm the meeting yet. A
    // missing meeting may be reported only once the library is known.
    EXPECT_FALSE(store->problem());
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    EXPECT_EQ(store->selection(), id);
    EXPECT_FALSE(store->problem()) << store->problem()->message;
}

TEST_F(RecorderDesktopSearch, EachRefusalAlertsAndChangesNothingElse) {
    // Columns: case name, indexing on, recording, the route (a known
    // meeting's id when empty), the alert's title and message, whether the
    // stale item's removal was queued.
    struct Case {
        const char* name;
        bool indexing;
        bool recording;
        std::optional<Route> route;
        std::string title;
        std::string message;
        bool removal;
    };
    const std::string goneID = "0D5E2E44-7A1C-4C3F-9B7E-00000000DEAD";
    const std::string notFound = "This meeting is no longer in Mirvak\u2019s archive. It may have been moved to Trash.";
    const Case cases[] = {
        {"a meeting that is gone, indexing on", true, false, Route{Route::Kind::meeting, goneID}, "Meeting Not Found",
         notFound, true},
        {"a meeting that is gone, indexing off", false, false, Route{Route::Kind::meeting, goneID},
         "Meeting Not Found", notFound, false},
        {"gone, during a recording: the lookup comes first", true, true, Route{Route::Kind::meeting, goneID},
         "Meeting Not Found", notFound, true},
        {"a meeting during a recording", false, true, std::nullopt, "Can\u2019t Open Meeting",
         "Finish the current recording before opening \u201cBudget review\u201d from the desktop search.", false},
        {"a search during a recording", false, true, Route{Route::Kind::search, "budget"}, "Can\u2019t Search Meetings",
         "Finish the current recording before searching your meetings.", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Written before the store is made, so the store has the row's setting from its
        // construction on.
        defaults->setBoolean("spotlight.enabled", item.indexing);
        // The rows share one library, so each pass adds another meeting titled "Budget review".
        // The id is taken anew each time and belongs to this pass's meeting.
        const std::string id = addFinished("Budget review");
        auto store = makeStore();
        // Leaves text in the search field so that a refused route, above all the refused search
        // for "budget", can be shown not to overwrite it.
        store->setSearch("earlier words");
        if (item.recording) {
            // A start reservation alone counts as a recording here, so no worker has to be
            // launched.
            store->setStartReservation(Uuid::random());
        }
        const Route route = item.route.value_or(Route{Route::Kind::meeting, id});
        EXPECT_FALSE(store->openDesktopSearchRoute(route));
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, item.title);
        EXPECT_EQ(store->problem()->message, item.message);
        EXPECT_EQ(store->selection(), std::nullopt);
        EXPECT_EQ(store->search(), "earlier words");
        // Checked before any events are served, because the wait at the end of the pass drains the
        // queue. Only a missing meeting with indexing on leaves work here; a meeting refused
        // because of a recording keeps its item.
        EXPECT_EQ(store->desktopSearch().hasPendingWork(), item.removal);
        if (item.recording) {
            store->setStartReservation(std::nullopt);
        }
        // Lets a queued removal finish before the store is destroyed at the end of the pass. Rows
        // that queued nothing meet the condition at once.
        ASSERT_TRUE(processEventsUntil([&] { return !store->desktopSearch().hasPendingWork(); }));
    }
}

TEST_F(RecorderDesktopSearch, AContinuedSearchShowsTheMeetingsSearchingForIt) {
    const std::string id = addFinished("Budget review");
    auto store = makeStore();
    // Selecting a meeting and then moving to the trash gives the search something to undo: it must
    // switch the section back and clear the selection as well as set the words.
    ASSERT_TRUE(store->openDesktopSearchRoute({Route::Kind::meeting, id}));
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
    EXPECT_TRUE(store->openDesktopSearchRoute({Route::Kind::search, "budget q3"}));
    EXPECT_EQ(store->archiveSection(), ArchiveSection::of(ArchiveSection::Kind::meetings));
    EXPECT_EQ(store->search(), "budget q3");
    EXPECT_EQ(store->selection(), std::nullopt);
    EXPECT_FALSE(store->problem());
}

} // namespace
} // namespace mirvak::test
