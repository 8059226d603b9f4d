/*
 * Meeting folders are written to disk, a recorder store is opened over them, and the tests compare
 * the store's rows, problems, search hits and revision with the files. Opening the store runs the
 * first load, which repairs interrupted meetings; later reloads repair only when asked to. Loads,
 * catalog refreshes and calendar links finish on the event loop, so the tests wait on a condition
 * before they look. The later tests add a scripted calendar and follow a link into both the row
 * and the manifest. What is set up before the store is built decides what the first load sees, so
 * the order of those lines matters.
 */
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/FileContents.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

namespace mirvak::test {
namespace {

class RecorderArchive : public RecorderFixture {
protected:
    // Counts occurrences of the needle, not distinct lines, so two on one line count as two. The
    // search resumes one character after each hit and therefore counts overlapping matches too:
    // "aa" in "aaa" gives 2.
    static int countLines(const std::string& text, const std::string& needle) {
        int count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            ++count;
        }
        return count;
    }
    // Returns the archive's own description of why a folder cannot be read, so expected messages
    // need not repeat its wording. If the read succeeds, the returned text matches no real error
    // and the caller's comparison fails.
    static std::string readFailure(const std::filesystem::path& folder) {
        try {
            Archive::read(folder);
        } catch (const Error& error) {
            return error.description();
        }
        return "read unexpectedly";
    }
};

TEST_F(RecorderArchive, InterruptedRecordingsAreRepairedOnceAndHealthyManifestsStayByteIdentical) {
    // The offsets 0, -60 and -120 set the order of the rows: the list is newest first, so these
    // three land at indexes 0, 1 and 2.
    const auto interrupted = addMeeting("Interrupted", SessionState::recording, 0);
    const auto paused = addMeeting("Paused", SessionState::paused, -60);
    const auto finished = addMeeting("Finished", SessionState::finalized, -120);
    // Both files are read before the store exists, because opening it is what repairs. Taken
    // later, the bytes could already contain a change and the comparison would prove nothing.
    const std::string finishedBytes = readFile(finished / "manifest.json");
    const std::string finishedJournal = readFile(finished / "events.jsonl");

    auto store = makeStore();
    // An assertion that ends the test, since the lines below index the rows directly and a shorter
    // list would be read out of bounds.
    ASSERT_EQ(store->entries().size(), 3u);
    EXPECT_EQ(store->entries()[0].directory, interrupted); // newest first
    EXPECT_EQ(store->entries()[0].meeting.state, SessionState::incomplete);
    EXPECT_EQ(store->entries()[1].meeting.state, SessionState::incomplete);
    // Reads the manifest from disk as well, which shows that the repair was written and not just
    // applied to the row in memory.
    EXPECT_EQ(Archive::read(paused).state, SessionState::incomplete);
    EXPECT_EQ(countLines(readFile(interrupted / "events.jsonl"), "\"recovered\""), 1);
    EXPECT_EQ(readFile(finished / "manifest.json"), finishedBytes);
    EXPECT_EQ(readFile(finished / "events.jsonl"), finishedJournal);
    EXPECT_TRUE(store->archiveProblems().empty());

    // Neither a reload of the open store nor a second store may add another "recovered" entry, so
    // the count in the journal has to stay at 1.
    reloadAndWait(*store);
    auto again = makeStore(); // a second start finds nothing left to repair
    EXPECT_EQ(countLines(readFile(interrupted / "events.jsonl"), "\"recovered\""), 1);
    EXPECT_EQ(readFile(finished / "manifest.json"), finishedBytes);
}

// Opening the library removes the temporary files writers killed part way
// left in it; a fresh one may belong to a writer at work and stays.
TEST_F(RecorderArchive, OpeningTheLibraryRemovesAbandonedTemporaryFiles) {
    const auto meeting = addMeeting("Finished", SessionState::finalized);
    // The random part keeps names apart, so the stale and the fresh file can lie side by side in
    // the library root.
    const auto temporary = [](const std::filesystem::path& folder) {
        return folder / (".mirvak-" + Uuid::random().text() + ".tmp");
    };
    const std::filesystem::path stale = temporary(libraryRoot());
    const std::filesystem::path staleInMeeting = temporary(meeting);
    const std::filesystem::path fresh = temporary(libraryRoot());
    for (const auto& file : {stale, staleInMeeting, fresh}) {
        writeFile(file, "{");
    }
    // Backdating has to follow the writing, because writing a file sets its modification time to
    // now. Age is then the one thing that separates the stale file in the root from the fresh one:
    // same folder, same name pattern, same content.
    for (const auto& file : {stale, staleInMeeting}) {
        const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(file, hourAgo);
    }

    auto store = makeStore();

    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(staleInMeeting));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(store->entries().size(), 1u);
}

TEST_F(RecorderArchive, LaterReloadsDoNotRepair) {
    // The store is opened on an empty library, so its repairing first load is over before the
    // interrupted meeting appears.
    auto store = makeStore();
    const auto interrupted = addMeeting("Interrupted later", SessionState::recording);
    reloadAndWait(*store);
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries()[0].meeting.state, SessionState::recording);
    // Zero entries in the journal show that the reload left the folder alone, beyond leaving the
    // row's state as it was.
    EXPECT_EQ(countLines(readFile(interrupted / "events.jsonl"), "\"recovered\""), 0);
}

// A reload that finds the library as the last one did hands on the same
// rows; a meeting interrupted meanwhile is listed, and a repairing reload
// still repairs it although nothing changed since.
TEST_F(RecorderArchive, AnUnchangedLibraryKeepsItsRowsAndARepairStillRuns) {
    addMeeting("Finished", SessionState::finalized, -60);
    auto store = makeStore();
    reloadAndWait(*store);
    // Keeps the address of the list and not a copy. A new list with equal content at another
    // address would fail the comparison below.
    const std::vector<ArchiveEntry>* rows = &store->entries();
    reloadAndWait(*store);
    EXPECT_EQ(&store->entries(), rows);

    const auto interrupted = addMeeting("Interrupted later", SessionState::recording);
    reloadAndWait(*store);
    // The first reload picks up the new meeting; this second one finds nothing changed. The
    // repairing reload below therefore starts from an unchanged library, where a shortcut that
    // skips unchanged folders would also skip the repair.
    reloadAndWait(*store);
    ASSERT_EQ(store->entries().size(), 2u);
    EXPECT_EQ(store->entries()[0].meeting.state, SessionState::recording);

    bool landed = false;
    // True asks for a repair. The callback writes to a local variable, so the test has to wait for
    // it before that variable goes out of scope.
    store->reloadArchive(true, [&landed] { landed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return landed; }));
    ASSERT_EQ(store->entries().size(), 2u);
    EXPECT_EQ(store->entries()[0].meeting.state, SessionState::incomplete);
    EXPECT_EQ(countLines(readFile(interrupted / "events.jsonl"), "\"recovered\""), 1);
    // A plain reload after the repair must list the repaired state and not bring back rows
    // remembered from before it.
    reloadAndWait(*store);
    EXPECT_EQ(store->entries()[0].meeting.state, SessionState::incomplete);
}

TEST_F(RecorderArchive, AnUnreadableManifestCostsOnlyItsFolder) {
    addMeeting("Readable", SessionState::finalized);
    const auto broken = addMeeting("Broken", SessionState::finalized, -10);
    // This is valid JSON that lacks the rest of a manifest, so the failure comes from the content
    // and not from the parser. The expected message is built after this write because it reads the
    // broken folder itself.
    writeFile(broken / "manifest.json", "{\"schemaVersion\": 1}");
    const std::string expected = "Meeting could not be read at " + broken.string() + ": " + readFailure(broken)
                                 + ". Original files have been kept.";

    auto store = makeStore();
    countChanges(*store);
    // The broken folder gets no row, while the readable meeting beside it is still listed.
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->archiveProblems(), std::vector<std::string>{expected});

    // The same problem again does not notify for the problem list; the
    // rows and the revision always do.
    reloadAndWait(*store);
    EXPECT_EQ(store->archiveProblems(), std::vector<std::string>{expected});
}

TEST_F(RecorderArchive, AnUnreadableLibraryKeepsTheRowsTheHitsAndTheRevision) {
    const auto kept = addMeeting("Kept", SessionState::finalized);
    const auto broken = addMeeting("Broken", SessionState::finalized, -10);
    writeFile(broken / "manifest.json", "not json");
    auto store = makeStore();
    // The broken folder yields a problem of its own at first. It is kept to show at the end that
    // the library's problem has taken its place.
    const std::string folderProblem = store->archiveProblems().at(0);
    const std::string keptID = store->entries().at(0).id();
    TranscriptSearchHit hit;
    hit.meetingID = keptID;
    // The hit is planted directly and no search is run. It names a listed meeting, so if it
    // disappears, the failed reload is the cause.
    store->setSearchHits({hit});
    const auto revision = store->archiveRevision();

    // A regular file takes the place of the library folder, so the path still exists but cannot be
    // listed. That differs from an empty library, which would load successfully with no rows.
    std::filesystem::rename(libraryRoot(), folder.path() / "Moved");
    writeFile(libraryRoot(), "a file where the library was");
    // Listing the same path through a separate archive gives the exact error text the store is
    // expected to quote. The check after it makes sure that the listing really failed, as
    // otherwise the expected message would be built around an empty error.
    std::string libraryError;
    try {
        Archive(libraryRoot()).sessions();
    } catch (const Error& error) {
        libraryError = error.description();
    }
    ASSERT_FALSE(libraryError.empty());

    countChanges(*store);
    reloadAndWait(*store);
    EXPECT_EQ(savedNoteRequests, 0); // nothing new to search
    EXPECT_EQ(store->archiveProblems(),
              std::vector<std::string>{"Archive could not be read: " + libraryError
                                       + ". Previously loaded meetings have been kept."});
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries()[0].directory, kept);
    // A failed listing must not raise the revision, unlike a successful one, which raises it even
    // when the library is empty.
    EXPECT_EQ(store->archiveRevision(), revision);
    EXPECT_EQ(store->searchHits().size(), 1u);
    EXPECT_NE(folderProblem, store->archiveProblems().at(0));
}

TEST_F(RecorderArchive, AVanishedSelectionIsLeftAndHitsArePruned) {
    const auto stays = addMeeting("Stays", SessionState::finalized);
    const auto goes = addMeeting("Goes", SessionState::finalized, -10);
    // The catalog's first refresh is finished before any hits are planted, so it cannot land later
    // and clear them.
    auto store = makeStoreWithRefreshedCatalog();
    const std::string staysID = store->entries().at(0).id();
    const std::string goesID = store->entries().at(1).id();
    TranscriptSearchHit first;
    // The vanishing meeting's hit comes first and the remaining one second, so the text "two" at
    // the front later proves that the right hit was removed.
    first.meetingID = goesID;
    first.text = "one";
    TranscriptSearchHit second;
    second.meetingID = staysID;
    second.text = "two";
    store->setSearchHits({first, second});
    store->setSelection(goesID);
    store->setPlaybackRequest(PlaybackRequest::make(goesID, "microphone", 3));
    // With a meeting selected the archive is not presented. This fixes the starting point for the
    // callback, where losing the selection has to present it again.
    ASSERT_FALSE(store->archivePresented());

    removeFromLibrary(goes);
    // Read where the listing lands: the catalog's refresh that follows this
    // load too searches again, and with no search text rightly clears the
    // hits planted here.
    std::optional<std::vector<TranscriptSearchHit>> hits;
    // Selection, playback request and hits are all checked inside the callback, at the moment the
    // new list is in place. The optional does two jobs: it carries the hits out, and having a
    // value tells the wait below that the callback ran.
    store->reloadArchive(false, [&] {
        hits = store->searchHits();
        EXPECT_EQ(store->selection(), std::nullopt);
        EXPECT_EQ(store->playbackRequest(), std::nullopt);
        EXPECT_TRUE(store->archivePresented());
    });
    ASSERT_TRUE(processEventsUntil([&] { return hits.has_value(); }));
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ(hits->front().text, "two");
    (void)stays;
}

TEST_F(RecorderArchive, ASelectionSurvivesWhileRecording) {
    const auto goes = addMeeting("Goes", SessionState::finalized);
    auto store = makeStore();
    store->setSelection(store->entries().at(0).id());
    // Reserving a start before the folder goes is what protects the selection. Without it the
    // reload would clear the selection, as in the test above.
    store->reserveStart();
    removeFromLibrary(goes);
    reloadAndWait(*store);
    EXPECT_TRUE(store->selection().has_value());
}

TEST_F(RecorderArchive, AnEmptyLibraryRaisesTheRevision) {
    auto store = makeStore();
    countChanges(*store);
    const auto revision = store->archiveRevision();
    reloadAndWait(*store);
    // Even with no rows before or after, a successful load asks once for the saved-note search and
    // raises the revision by exactly one.
    EXPECT_EQ(savedNoteRequests, 1);
    EXPECT_EQ(store->archiveRevision(), revision + 1);
    EXPECT_TRUE(store->entries().empty());
    EXPECT_GT(processing->scans, 0);
}

TEST_F(RecorderArchive, AnUnusableCatalogIsReportedAndClearedByALaterRefresh) {
    addMeeting("Listed anyway", SessionState::finalized);
    // A directory at the catalog's path prevents it from being opened as a file. The meeting is
    // listed all the same, because the rows do not depend on the index.
    std::filesystem::create_directories(catalogFile());
    auto store = makeStore();
    EXPECT_EQ(store->entries().size(), 1u);
    ASSERT_TRUE(processEventsUntil([&] { return store->catalogProblem().has_value(); }));
    const std::string problem = *store->catalogProblem();
    EXPECT_TRUE(problem.starts_with("Search index unavailable: ")) << problem;
    EXPECT_TRUE(problem.ends_with(". Original recordings remain available.")) << problem;

    std::filesystem::remove_all(catalogFile());
    countChanges(*store);
    reloadAndWait(*store);
    // The reload and the catalog refresh finish separately, so the end of the reload does not yet
    // mean that the problem is gone, and a second wait is needed.
    ASSERT_TRUE(processEventsUntil([&] { return !store->catalogProblem().has_value(); }));
    EXPECT_TRUE(std::filesystem::is_regular_file(catalogFile()));
    // Cleared, then the transcript search rescheduled without restarting
    // the saved-note search a second time.
    ASSERT_TRUE(processEventsUntil([&] { return std::count(searches.begin(), searches.end(), false) == 1; }));
}

TEST_F(RecorderArchive, TheOrganisationIsLoadedAfterAReload) {
    auto store = makeStore();
    // The organisation arrives after the store is built, so the test waits for it before checking
    // that loading has ended.
    ASSERT_TRUE(processEventsUntil([&] { return store->organizationLoaded(); }));
    EXPECT_FALSE(store->organizationLoading());
    EXPECT_TRUE(store->organization().trash.empty());
}

// Calendar enrichment.
class CalendarEnrichment : public RecorderArchive {
protected:
    // Whole seconds: manifests store dates that way.
    CalendarEvent event() const {
        // The event runs from 1,800,000,000 to 1,800,001,800, which is 1,800 seconds or half an
        // hour. The tests below count on it matching a finished meeting of the fixture, so moving
        // either time can break the match.
        CalendarEvent result;
        result.id = "event-1";
        result.title = "Planning";
        result.start = Date{1'800'000'000};
        result.end = Date{1'800'001'800};
        return result;
    }
};

TEST_F(CalendarEnrichment, DoesNothingWithCalendarsOffOrForARecordingInProgress) {
    const auto finished = addMeeting("Finished", SessionState::finalized);
    // Created as finalized because opening the store would turn a paused meeting into an
    // incomplete one. It is set to paused further down, once the store is open, and a plain reload
    // then brings that state into the row unrepaired.
    const auto recording = addMeeting("Still recording", SessionState::finalized, -10);
    auto store = makeStore();
    calendars->scriptedEvents = {event()};

    calendars->enabled = false;
    store->enrichWithCalendar(finished);
    EXPECT_EQ(calendars->refreshes, 0);

    calendars->enabled = true;
    Meeting meeting = Archive::read(recording);
    meeting.state = SessionState::paused;
    Archive::save(meeting, recording);
    reloadAndWait(*store);
    store->enrichWithCalendar(recording);
    // A folder without a row is ignored as well. The refresh count below is still zero after all
    // three refused calls.
    store->enrichWithCalendar(folder.path() / "not-listed");
    EXPECT_EQ(calendars->refreshes, 0);
}

TEST_F(CalendarEnrichment, AMatchReplacesTheRow) {
    const auto finished = addMeeting("Finished", SessionState::finalized);
    auto store = makeStore();
    calendars->scriptedEvents = {event()};
    const auto revision = store->archiveRevision();
    countChanges(*store);

    store->enrichWithCalendar(finished);
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveRevision() == revision + 1; }));
    ASSERT_EQ(store->entries().size(), 1u);
    // The link is checked in the row and again in the manifest on disk, since updating one does
    // not imply the other.
    EXPECT_EQ(store->entries()[0].meeting.calendarEvent, event());
    EXPECT_EQ(Archive::read(finished).calendarEvent, event());
    // The search restarts with the saved notes (the construction's catalog
    // refresh may add its own reschedule, without them, at any time).
    EXPECT_NE(std::find(searches.begin(), searches.end(), true), searches.end());
}

// A refresh that has not ended: a meeting the listed events match is linked
// meanwhile; one they do not match waits for the refresh's events.
TEST_F(CalendarEnrichment, AMatchAmongTheListedEventsDoesNotWaitForARunningRefresh) {
    const auto finished = addMeeting("Finished", SessionState::finalized);
    auto store = makeStore();
    // The refresh counts as running until this promise is fulfilled. If an assertion ends the test
    // early, destroying the promise makes the future ready with an error, so nothing waiting on it
    // stays blocked.
    std::promise<void> refresh;
    calendars->running = refresh.get_future().share();
    calendars->scriptedEvents = {event()};
    const auto revision = store->archiveRevision();

    store->enrichWithCalendar(finished);
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveRevision() == revision + 1; }))
        << "the link waited for the refresh";
    EXPECT_EQ(store->entries().at(0).meeting.calendarEvent, event());
    EXPECT_EQ(Archive::read(finished).calendarEvent, event());
    EXPECT_EQ(calendars->refreshes, 1) << "the calendar is still refreshed";
    // Ended only after every check, so none of the results above can have come from the refresh
    // finishing.
    refresh.set_value();
}

TEST_F(CalendarEnrichment, WithNoListedMatchTheLinkWaitsForTheRunningRefresh) {
    const auto finished = addMeeting("Finished", SessionState::finalized);
    auto store = makeStore();
    std::promise<void> refresh;
    calendars->running = refresh.get_future().share();
    const auto revision = store->archiveRevision();

    store->enrichWithCalendar(finished);
    // One pass of the event loop gives a premature link the chance to show itself. No event is
    // scripted yet, so the manifest must still be without one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Archive::read(finished).calendarEvent);
    // The refresh lists the meeting's event, then ends.
    calendars->scriptedEvents = {event()};
    // The event is scripted before the refresh ends. In the other order the match could run
    // against an empty list and the wait would time out.
    refresh.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveRevision() == revision + 1; }))
        << "the refresh's events were not matched";
    EXPECT_EQ(store->entries().at(0).meeting.calendarEvent, event());
    EXPECT_EQ(Archive::read(finished).calendarEvent, event());
}

TEST_F(CalendarEnrichment, AFailedWriteBecomesTheCalendarsProblem) {
    const auto finished = addMeeting("Finished", SessionState::finalized);
    auto store = makeStore();
    calendars->scriptedEvents = {event()};
    const auto revision = store->archiveRevision();
    // The listed meeting's manifest becomes a link to its own copy, which
    // the archive refuses to write through.
    std::filesystem::rename(finished / "manifest.json", finished / "manifest-copy.json");
    // The relative target is resolved from the link's own folder, so the manifest can still be
    // read through the link. The swap comes after the store has listed the meeting, so it is the
    // write that fails and not the first load.
    std::filesystem::create_symlink("manifest-copy.json", finished / "manifest.json");
    const std::string before = readFile(finished / "manifest-copy.json");

    store->enrichWithCalendar(finished);
    ASSERT_TRUE(processEventsUntil([&] { return calendars->problem().has_value(); }));
    EXPECT_EQ(calendars->problem(), "Calendar enrichment: The meeting manifest must be a regular file.");
    // The failure belongs to the calendars alone: the revision stays, the archive reports no
    // problem, and the copy behind the link keeps its bytes.
    EXPECT_EQ(store->archiveRevision(), revision);
    EXPECT_TRUE(store->archiveProblems().empty());
    EXPECT_EQ(readFile(finished / "manifest-copy.json"), before);
}

} // namespace
} // namespace mirvak::test
