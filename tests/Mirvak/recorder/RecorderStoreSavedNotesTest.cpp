// The saved-note search and opening a hit, with a scripted search service
// whose answers the test gives.
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Records each call and answers with a future whose promise the test holds, so a search or open
// stays pending until the test settles it. The search lists grow together: the same index in
// queries, searchedIDs, searchStops and searches means the same call.
class ScriptedSavedNotes : public SavedNoteSearchService {
public:
    using SavedNoteSearchService::SavedNoteSearchService;
    std::future<SavedNoteSearchResults> search(std::vector<ArchiveEntry> entries, std::string query,
                                               std::int64_t limit, std::stop_token stop) override {
        queries.push_back(query);
        searchedRows.push_back(entries.size());
        std::vector<std::string> ids;
        for (const ArchiveEntry& entry : entries) {
            ids.push_back(entry.id());
        }
        searchedIDs.push_back(std::move(ids));
        limits.push_back(limit);
        searchStops.push_back(stop);
        // The vector may move its promises when it grows; a moved promise keeps its shared state,
        // so futures handed out earlier stay valid.
        searches.emplace_back();
        return searches.back().get_future();
    }
    // The stop token is ignored here, so tests can observe stop requests for searches but not for
    // opens.
    std::future<SavedNoteSearchHit> open(SavedNoteSearchHit hit, std::stop_token) override {
        opened.push_back(hit);
        opens.emplace_back();
        return opens.back().get_future();
    }
    std::vector<std::string> queries;
    std::vector<std::size_t> searchedRows;
    std::vector<std::vector<std::string>> searchedIDs;
    std::vector<std::int64_t> limits;
    std::vector<std::stop_token> searchStops;
    std::vector<std::promise<SavedNoteSearchResults>> searches;
    std::vector<SavedNoteSearchHit> opened;
    std::vector<std::promise<SavedNoteSearchHit>> opens;
};

class RecorderSavedNotes : public RecorderFixture {
protected:
    // The order matters: the service must be in savedNotes and both meetings must exist before
    // makeStore, and the id must be read before hit is built from it. The hit is made up here,
    // since the scripted service never looks at the archive for it.
    RecorderSavedNotes() {
        service = std::make_shared<ScriptedSavedNotes>(libraryRoot());
        savedNotes = service;
        folder = addMeeting("Planning", SessionState::finalized);
        addMeeting("Other", SessionState::finalized, -60);
        store = makeStore();
        meetingID = Archive::read(folder).id();
        hit = SavedNoteSearchHit{meetingID, "Planning", folder, MomentMarker{"M1", 12, "", "budget idea"}, "budget"};
    }

    // Searches for `text` and answers with `hit`.
    void showHit(const std::string& text) {
        store->setSearch(text);
        const auto task = store->savedNoteSearchTask();
        // Waits for equal sizes as well as the text, so that back() below is the promise belonging
        // to this query. A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(processEventsUntil([&] { return service->searches.size() == service->queries.size()
                                                    && !service->queries.empty() && service->queries.back() == text; }));
        service->searches.back().set_value({{hit}, {}, false});
        ASSERT_TRUE(processEventsUntil([&] { return task->finished; }));
        ASSERT_EQ(store->savedNoteResults().hits.size(), 1u);
    }

    // Opens `hit` and waits until the service was asked.
    void startOpen() {
        // Taken before the call, so the wait is for one more open than before, whatever was opened
        // earlier.
        const auto asked = service->opened.size();
        store->openSavedNote(hit);
        ASSERT_TRUE(processEventsUntil([&] { return service->opened.size() == asked + 1; }));
    }

    // The same object as savedNotes, kept under its concrete type so tests can reach the recorded
    // calls and promises.
    std::shared_ptr<ScriptedSavedNotes> service;
    fs::path folder;
    std::unique_ptr<RecorderStore> store;
    std::string meetingID;
    SavedNoteSearchHit hit;
};

TEST_F(RecorderSavedNotes, TypingQuicklyRunsOneSearchForTheLastText) {
    store->setSearch("a");
    store->setSearch("ab");
    // True as soon as the text is set, before the service has been asked.
    EXPECT_TRUE(store->isSearchingSavedNotes());
    const auto task = store->savedNoteSearchTask();
    ASSERT_TRUE(processEventsUntil([&] { return !service->queries.empty(); }));
    // The list holds "ab" alone: the second write came before the pause ended, so "a" never
    // reached the service.
    EXPECT_EQ(service->queries, std::vector<std::string>{"ab"});
    EXPECT_EQ(service->searchedRows, std::vector<std::size_t>{2});
    EXPECT_EQ(service->limits, std::vector<std::int64_t>{200});

    service->searches.at(0).set_value({{hit}, {}, false});
    ASSERT_TRUE(processEventsUntil([&] { return task->finished; }));
    EXPECT_FALSE(store->isSearchingSavedNotes());
    EXPECT_EQ(store->savedNoteResults().hits, std::vector<SavedNoteSearchHit>{hit});

    // Text of spaces counts as no search: the results are emptied at once, without waiting for
    // events.
    store->setSearch("  ");
    EXPECT_FALSE(store->isSearchingSavedNotes());
    EXPECT_TRUE(store->savedNoteResults().hits.empty());
}

// The rows are chosen when the key is typed and copied for the service only
// after the pause: the service gets the rows in scope then, in the
// listing's order, and a filter set meanwhile starts a search of its own.
TEST_F(RecorderSavedNotes, TheServiceGetsTheRowsInScopeInListingOrder) {
    std::vector<std::string> listed;
    for (const ArchiveEntry& entry : store->entries()) {
        listed.push_back(entry.id());
    }
    ASSERT_EQ(listed.size(), 2u);
    store->setSearch("plan");
    ASSERT_TRUE(processEventsUntil([&] { return service->queries.size() == 1; }));
    EXPECT_EQ(service->searchedIDs.at(0), listed);

    // No meeting of this library was detected on a provider.
    store->setArchiveProvider(MeetingProvider::zoom);
    // The running search is told to stop by the write itself, before its replacement starts.
    EXPECT_TRUE(service->searchStops.at(0).stop_requested());
    ASSERT_TRUE(processEventsUntil([&] { return service->queries.size() == 2; }));
    EXPECT_EQ(service->queries.at(1), "plan");
    // The text is unchanged, but the provider leaves no rows in scope; the service is still asked,
    // with an empty list.
    EXPECT_TRUE(service->searchedIDs.at(1).empty());
}

TEST_F(RecorderSavedNotes, AnOlderSearchsAnswerIsDropped) {
    store->setSearch("budget");
    // Kept now, because after the next setSearch the store returns the newer task.
    const auto older = store->savedNoteSearchTask();
    ASSERT_TRUE(processEventsUntil([&] { return service->queries.size() == 1; }));
    store->setSearch("budget plan");
    // The superseded search is told to stop where it runs.
    EXPECT_TRUE(service->searchStops.at(0).stop_requested());
    // Answered despite the stop request, to show that the store itself discards a late result. It
    // must also leave the searching state on, which now belongs to the newer search.
    service->searches.at(0).set_value({{hit}, {}, false});
    ASSERT_TRUE(processEventsUntil([&] { return older->finished; }));
    EXPECT_TRUE(store->savedNoteResults().hits.empty());
    EXPECT_TRUE(store->isSearchingSavedNotes());

    ASSERT_TRUE(processEventsUntil([&] { return service->queries.size() == 2; }));
    // A failed search ends up as a line in the results' problems, with a prefix before the error's
    // own message, and ends the searching state.
    service->searches.at(1).set_exception(std::make_exception_ptr(CatalogError::invalid("Disk unavailable")));
    const auto newer = store->savedNoteSearchTask();
    ASSERT_TRUE(processEventsUntil([&] { return newer->finished; }));
    EXPECT_EQ(store->savedNoteResults().problems,
              std::vector<std::string>{"Saved notes could not be searched: Disk unavailable"});
    EXPECT_FALSE(store->isSearchingSavedNotes());
}

TEST_F(RecorderSavedNotes, AnOpenedNoteSelectsItsMeetingAndAsksForItsMoment) {
    showHit("budget");
    // Set beforehand so the test can show that opening a note clears a pending playback request,
    // even one for the same meeting.
    store->setPlaybackRequest(PlaybackRequest::make(meetingID, "microphone", 4));
    startOpen();
    service->opens.at(0).set_value(hit);
    ASSERT_TRUE(processEventsUntil([&] { return store->savedNoteOpenTask()->finished; }));
    EXPECT_EQ(store->selection(), meetingID);
    ASSERT_TRUE(store->momentReviewRequest());
    EXPECT_EQ(store->momentReviewRequest()->markerID, "M1");
    EXPECT_FALSE(store->playbackRequest());
    EXPECT_FALSE(store->archivePresented());
}

TEST_F(RecorderSavedNotes, AnOpenIsDroppedAfterTheSectionChanged) {
    showHit("budget");
    startOpen();
    // The section changes while the open is still pending, so the successful answer below arrives
    // too late: nothing is selected and no problem is shown.
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
    service->opens.at(0).set_value(hit);
    ASSERT_TRUE(processEventsUntil([&] { return store->savedNoteOpenTask()->finished; }));
    EXPECT_FALSE(store->selection());
    EXPECT_FALSE(store->momentReviewRequest());
    EXPECT_FALSE(store->problem());
}

TEST_F(RecorderSavedNotes, AHitNoLongerOfferedOrOpenedDuringARecordingDoesNothing) {
    // The store opens only hits among its current results, and there are none yet. The task still
    // finishes, so it can be waited for.
    store->openSavedNote(hit); // no results yet
    ASSERT_TRUE(processEventsUntil([&] { return store->savedNoteOpenTask()->finished; }));
    showHit("budget");
    // A reservation alone blocks opening, although the hit is now among the results. The final
    // check covers both attempts.
    store->reserveStart();
    store->openSavedNote(hit);
    ASSERT_TRUE(processEventsUntil([&] { return store->savedNoteOpenTask()->finished; }));
    EXPECT_TRUE(service->opened.empty());
}

TEST_F(RecorderSavedNotes, AFailedOpenIsReportedAndTheSearchRefreshed) {
    showHit("budget");
    startOpen();
    // Counted before the failure, so the last wait proves that the store searched again by itself,
    // without a new setSearch.
    const auto searches = service->queries.size();
    service->opens.at(0).set_exception(std::make_exception_ptr(
        CatalogError::invalid("This saved note was removed. Search again to see the current notes.")));
    ASSERT_TRUE(processEventsUntil([&] { return store->savedNoteOpenTask()->finished; }));
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Open Note");
    // The error's message is shown unchanged, with no prefix, unlike a failed search.
    EXPECT_EQ(store->problem()->message, "This saved note was removed. Search again to see the current notes.");
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(store->isSearchingSavedNotes());
    ASSERT_TRUE(processEventsUntil([&] { return service->queries.size() == searches + 1; }));
}

} // namespace
} // namespace mirvak::test
