// The archive browser's rows, sections and window title, and the debounced
// transcript search over a real catalog with saved transcript revisions.
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/Mirvak/recorder/ScriptedCatalog.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/search/SemanticSearchValues.h"

#include <algorithm>
#include <cmath>

namespace mirvak::test {
namespace {

constexpr double day = 86400;

// Each store a test makes gets its catalog through this class, which keeps a second pointer to it.
// The test can then read the queries that reached the catalog and decide when a search is
// answered.
class RecorderSearch : public RecorderFixture {
protected:
    RecorderSearch() {
        // The hook has to be in place before a store is made. `catalog` stays null until the hook
        // runs, and a later run replaces it, so it belongs to the newest store.
        makeCatalog = [this](const Archive& archive) {
            catalog = std::make_shared<ScriptedCatalog>(archive);
            return catalog;
        };
    }

    static std::string idOf(const std::filesystem::path& folder) { return Archive::read(folder).id(); }

    // Reads the meeting from its folder, changes it and saves it back, so the change lives on disk
    // and not in a running store. The tests call it before they make their store.
    static void edit(const std::filesystem::path& folder, const std::function<void(Meeting&)>& change) {
        Meeting meeting = Archive::read(folder);
        change(meeting);
        Archive::save(meeting, folder);
    }

    static void detectedBy(const std::filesystem::path& folder, MeetingProvider provider) {
        edit(folder, [provider](Meeting& meeting) {
            MeetingEvidence evidence;
            evidence.provider = provider;
            meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
        });
    }

    // A saved revision of the meeting's microphone with one line at `start`.
    static void transcribe(const std::filesystem::path& folder, const std::string& text, double start = 2) {
        // The line lasts two seconds: the default start of 2 gives 2 to 4. The document gets a
        // random id, so a second call for the same folder does not reuse the first one's.
        TranscriptUtterance line{"u1", start, start + 2, text, std::nullopt, std::nullopt};
        TranscriptArtifacts::save(
            TranscriptDocument(Uuid::random().text(), idOf(folder), "microphone", "whisper-small", "en", {line}),
            folder);
    }

    // A store whose construction's catalog refresh has finished, so that
    // a search is the only catalog work left. (The refresh is watched from
    // before the first event is served: it may end in the same pass of the
    // event loop as the listing.)
    std::unique_ptr<RecorderStore> readyStore() {
        auto store = makeStoreWithRefreshedCatalog();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. After a timeout the store is still returned and the test goes on with a
        // recorded failure.
        EXPECT_TRUE(processEventsUntil([&] { return store->organizationLoaded(); }));
        return store;
    }

    // Saves a collection holding `folders` and loads it into the store.
    std::string collect(RecorderStore& store, const std::vector<std::filesystem::path>& folders) {
        ArchiveCollections collections = ArchiveCollections::load(libraryRoot());
        const MeetingCollection created = collections.create("Finance");
        for (const auto& folder : folders) {
            collections.setMembership(idOf(folder), created.id, true);
        }
        // The save comes before the load, since the store is to pick the new collection up from
        // the library. Loaded first, it would not know the collection.
        collections.save(libraryRoot());
        store.loadOrganization();
        // readyStore() has already seen organizationLoaded() turn true, so that would not tell
        // this load from the first one. The end of loading is awaited instead.
        EXPECT_TRUE(processEventsUntil([&] { return !store.organizationLoading(); }));
        return created.id;
    }

    // Also true when there is nothing to search for, as after a text of spaces only. It marks the
    // end of a search only once a test has asked for one.
    static bool searchDone(const RecorderStore& store) { return !store.transcriptSearchPending(); }

    // Keeps the order of the rows, so comparing the result checks the sorting as well as which
    // rows are there.
    static std::vector<std::string> titles(const std::vector<ArchiveEntry>& rows) {
        std::vector<std::string> result;
        for (const ArchiveEntry& row : rows) {
            result.push_back(row.meeting.title());
        }
        return result;
    }

    std::shared_ptr<ScriptedCatalog> catalog;
};

// The rows the browser lists. Columns: the search text, the provider
// filter, the day range (days from now, when set) and the titles listed.
struct RowsCase {
    const char* name;
    std::string search;
    std::optional<MeetingProvider> provider;
    // Both ends are offsets in seconds: pair(-3 * day, -1 * day) runs from -259200 to -86400.
    // Without a value the date filter is off.
    std::optional<std::pair<double, double>> days;
    std::vector<std::string> listed;
};

TEST_F(RecorderSearch, VisibleRowsFollowTheProviderTheDaysAndTheText) {
    // The three meetings lie at now, two days ago and five days ago, so a range from three days to
    // one day ago can hold the middle one only. The expected lists run from newest to oldest.
    const auto planning = addMeeting("Weekly Planning", SessionState::finalized, 0);
    detectedBy(planning, MeetingProvider::zoom);
    addMeeting("Café budget", SessionState::finalized, -2 * day);
    const auto sync = addMeeting("Sync", SessionState::finalized, -5 * day);
    // None of the words looked for in the calendar rows is in the title "Sync", so those rows can
    // match through the event alone. The second attendee has no name and can be found only by the
    // address.
    edit(sync, [](Meeting& meeting) {
        CalendarEvent event;
        event.title = "Roadmap";
        event.attendees = {{std::string("Zoë Lang"), std::string("zoe@example.com"), false},
                           {std::nullopt, std::string("ops@corp.test"), false}};
        meeting.calendarEvent = event;
    });
    // No event is served between here and the checks, so the rows must be available as soon as the
    // store is made.
    auto store = makeStore();

    const std::vector<RowsCase> cases = {
        {"everything", "", std::nullopt, std::nullopt, {"Weekly Planning", "Café budget", "Sync"}},
        {"provider", "", MeetingProvider::zoom, std::nullopt, {"Weekly Planning"}},
        {"provider no one used", "", MeetingProvider::teams, std::nullopt, {}},
        {"title ignoring accents", "cafe", std::nullopt, std::nullopt, {"Café budget"}},
        {"title ignoring case", "WEEKLY", std::nullopt, std::nullopt, {"Weekly Planning"}},
        {"text trimmed", "  budget \n", std::nullopt, std::nullopt, {"Café budget"}},
        {"calendar title", "roadmap", std::nullopt, std::nullopt, {"Sync"}},
        {"attendee name ignoring accents", "zoe lang", std::nullopt, std::nullopt, {"Sync"}},
        {"attendee without a name", "corp.test", std::nullopt, std::nullopt, {"Sync"}},
        {"text and provider", "budget", MeetingProvider::zoom, std::nullopt, {}},
        {"day range", "", std::nullopt, std::pair(-3 * day, -1 * day), {"Café budget"}},
        {"first day after the last", "", std::nullopt, std::pair(1 * day, -1 * day), {}},
    };
    // Read once, so both ends of a range are counted from the same moment. The meeting two days
    // back is a whole day away from either end, so the time spent since it was added cannot push
    // it out.
    const Date now = Date::now();
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store. Text, provider and date switch are therefore set in every row,
        // or a filter would carry over into the next one.
        store->setSearch(c.search);
        store->setArchiveProvider(c.provider);
        store->setArchiveDatesEnabled(c.days.has_value());
        if (c.days) {
            // The ends are passed on as they stand, even reversed. Were 1 and -1 days swapped into
            // order, the range would hold the meeting of today, but the last row expects an empty
            // list.
            store->setArchiveFrom(Date{now.secondsSince1970 + c.days->first});
            store->setArchiveThrough(Date{now.secondsSince1970 + c.days->second});
        }
        EXPECT_EQ(titles(store->visibleEntries()), c.listed);
    }
}

TEST_F(RecorderSearch, ACollectionSectionHoldsItsMembersOnly) {
    addMeeting("Weekly Planning", SessionState::finalized, 0);
    const auto budget = addMeeting("Budget", SessionState::finalized, -day);
    auto store = readyStore();
    const std::string id = collect(*store, {budget});

    store->setArchiveSection(ArchiveSection::collection(id));
    // With no text, provider or dates set, the section's rows and the visible rows have to agree.
    EXPECT_EQ(titles(store->sectionEntries()), std::vector<std::string>{"Budget"});
    EXPECT_EQ(titles(store->visibleEntries()), std::vector<std::string>{"Budget"});
    EXPECT_EQ(store->archiveSectionTitle(), "Finance");

    // An id that no collection has gives no rows and a general title. This is the state to expect
    // when the shown collection disappears.
    store->setArchiveSection(ArchiveSection::collection("gone"));
    EXPECT_TRUE(store->sectionEntries().empty());
    EXPECT_EQ(store->archiveSectionTitle(), "Collection");

    // Neither meeting was put in the trash, yet both are returned: sectionEntries() does not
    // narrow the list for this section.
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
    EXPECT_EQ(store->sectionEntries().size(), 2u);
}

// The main window's title. Columns: how the store is set up, the title.
struct TitleCase {
    const char* name;
    std::function<void(RecorderStore&, const std::string& meetingID)> arrange;
    std::string title;
};

TEST_F(RecorderSearch, TheWindowTitleSaysWhatIsShown) {
    // The title holds only white space, and such a title has to count as blank.
    const auto blank = addMeeting(" \n ", SessionState::finalized);
    const std::string blankID = idOf(blank);
    const std::vector<TitleCase> cases = {
        {"recording", [](RecorderStore& s, const std::string& id) {
             // The meeting is selected first so that two titles compete: the reserved start has to
             // win over the selection.
             s.select(id);
             s.reserveStart();
         },
         "Recording"},
        {"selected meeting with a blank title", [](RecorderStore& s, const std::string& id) { s.select(id); }, "Untitled meeting"},
        {"archive", [](RecorderStore& s, const std::string&) {
             // Nothing here brings up the archive, so the row also relies on a new store starting
             // with it on screen.
             s.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::actionItems));
         },
         "Action Items"},
        {"recording screen", [](RecorderStore& s, const std::string&) { s.setArchivePresented(false); }, "New Recording"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, because a reserved start or a selection would decide the title
        // of the rows after it.
        auto store = makeStore();
        c.arrange(*store, blankID);
        EXPECT_EQ(store->navigationTitle(), c.title);
    }
}

TEST_F(RecorderSearch, TypingQuicklyRunsOneSearchForTheWholeText) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    const auto hiring = addMeeting("Hiring", SessionState::finalized, -day);
    // Both transcripts contain "budget" but only one title does, so the second hit must come from
    // the spoken text.
    transcribe(budget, "the budget is tight");
    transcribe(hiring, "hiring budget for next year");
    auto store = readyStore();

    // Three keystrokes with no pause between them, well within the pause.
    store->setSearch("b");
    store->setSearch("budg");
    store->setSearch("budget");
    // Events are served only from here on. The three texts were set before any timer could fire,
    // so the pause runs out once, for the last text.
    ASSERT_TRUE(processEventsUntil([&] { return searchDone(*store); }));

    EXPECT_EQ(catalog->queries, std::vector<std::string>{"budget"});
    ASSERT_EQ(store->searchHits().size(), 2u);
}

TEST_F(RecorderSearch, SpacesOnlyClearTheHitsAndStartNothing) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    transcribe(budget, "the budget is tight");
    auto store = readyStore();
    store->setSearch("budget");
    // Waits for a hit as well as for the end of the search, since finding the hits empty later
    // proves nothing if there were none before.
    ASSERT_TRUE(processEventsUntil([&] { return searchDone(*store) && !store->searchHits().empty(); }));
    const auto finished = store->searchTask();

    // No event is served after this call, so the hits have to be gone by the time it returns. The
    // query count of 1 is the search for "budget".
    store->setSearch("   ");

    EXPECT_TRUE(store->searchHits().empty());
    EXPECT_EQ(store->searchTask(), finished); // no new task was made
    EXPECT_FALSE(store->transcriptSearchPending());
    EXPECT_EQ(catalog->queries.size(), 1u);
}

TEST_F(RecorderSearch, AResultForAnEarlierProviderIsDropped) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    auto store = readyStore();
    // While this is set, a search stays open until the test answers it through `waiting`, where
    // the searches stand in the order they arrived.
    catalog->searches.holding = true;
    store->setSearch("budget");
    // The first search must have reached the catalog before the filter changes. Otherwise the
    // change would fall into the typing pause and there would be no earlier result to drop.
    ASSERT_TRUE(processEventsUntil([&] { return catalog->queries.size() == 1; }));
    const auto first = store->searchTask();

    store->setArchiveProvider(MeetingProvider::meet); // same text, another filter
    TranscriptSearchHit late{idOf(budget), "Budget", budget, "R1", "microphone", "u1", 2, 4, "budget"};
    // The answer to the first search arrives when the filter it was made for is no longer set.
    catalog->searches.waiting.at(0).set_value({late});
    // Waiting for the first task itself makes the next check meaningful: the store has dealt with
    // the late hit by then, and has not merely still to see it.
    ASSERT_TRUE(processEventsUntil([&] { return first->finished; }));
    EXPECT_TRUE(store->searchHits().empty());

    ASSERT_TRUE(processEventsUntil([&] { return catalog->queries.size() == 2; }));
    // The second search is answered with nothing, so a hit found below could only come from the
    // first one.
    catalog->searches.waiting.at(1).set_value({});
    ASSERT_TRUE(processEventsUntil([&] { return searchDone(*store); }));
    EXPECT_TRUE(store->searchHits().empty());
}

TEST_F(RecorderSearch, HitsOfMeetingsOutsideTheShownCollectionAreDropped) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    const auto hiring = addMeeting("Hiring", SessionState::finalized, -day);
    transcribe(budget, "the budget is tight");
    transcribe(hiring, "hiring budget for next year");
    auto store = readyStore();
    const std::string id = collect(*store, {budget});

    store->setArchiveSection(ArchiveSection::collection(id));
    // The catalog finds the word in both transcripts. Only the section decides that the hit in
    // "Hiring" is left out.
    store->setSearch("budget");
    ASSERT_TRUE(processEventsUntil([&] { return searchDone(*store); }));
    ASSERT_EQ(store->searchHits().size(), 1u);
    EXPECT_EQ(store->searchHits()[0].meetingID, idOf(budget));

    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
    // The text has not changed, so the search is asked for again by hand. In the wider section
    // both hits are kept.
    store->scheduleSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return searchDone(*store); }));
    EXPECT_EQ(store->searchHits().size(), 2u);
}

TEST_F(RecorderSearch, AFailedSearchIsTheCatalogProblem) {
    addMeeting("Budget", SessionState::finalized, 0);
    auto store = readyStore();
    catalog->searches.holding = true;
    store->setSearch("budget");
    ASSERT_TRUE(processEventsUntil([&] { return catalog->queries.size() == 1; }));
    // The held search fails instead of returning hits. The failure must still end the pending
    // state, or the wait below would time out, and its message becomes the problem shown.
    catalog->searches.waiting.at(0).set_exception(
        std::make_exception_ptr(CatalogError::invalid("The catalog is busy")));
    ASSERT_TRUE(processEventsUntil([&] { return searchDone(*store); }));
    EXPECT_EQ(store->catalogProblem(), "The catalog is busy");
    EXPECT_TRUE(store->searchHits().empty());
}

TEST_F(RecorderSearch, AHitOpensPlaybackShortlyBeforeItAndAnItemWithoutOffsetOpensTheReview) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    const std::string id = idOf(budget);
    auto store = makeStore();

    // A hit at 2 seconds starts playback at 0, and the action item at 10 seconds further down
    // starts it at 8.
    store->openSearchHit(TranscriptSearchHit{id, "Budget", budget, "R1", "microphone", "u1", 2, 4, "budget"});
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->start, 0);
    EXPECT_EQ(store->playbackRequest()->sourceID, "microphone");
    EXPECT_EQ(store->selection(), id);
    EXPECT_FALSE(store->archivePresented());

    // Opening something leaves the archive, so it is shown again before each further step.
    store->showArchive();
    ActionItem timed;
    timed.offset = 10;
    timed.sourceID = "microphone";
    store->openActionItem(timed, store->entries().front());
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->start, 8);

    store->showArchive();
    // An item without an offset selects its meeting but must not keep the playback request of the
    // item opened before it.
    store->openActionItem(ActionItem{}, store->entries().front());
    EXPECT_EQ(store->selection(), id);
    EXPECT_FALSE(store->playbackRequest());

    store->showArchive();
    // The folder is a real one and only the id is unknown, so this checks that the id decides
    // whether a hit can be opened.
    store->openSearchHit(TranscriptSearchHit{"not-listed", "", budget, "R1", "microphone", "u1", 2, 4, ""});
    EXPECT_FALSE(store->selection());
}

TEST_F(RecorderSearch, AMeaningResultOpensPlaybackOneSecondBeforeThePassage) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    const std::string id = idOf(budget);
    auto store = makeStore();
    // passage start | playback start
    for (const auto& [start, expected] : {std::pair{0.4, 0.0}, std::pair{61.5, 60.5}}) {
        SCOPED_TRACE(start);
        store->showArchive();
        SemanticSearchResult result;
        result.meetingID = id;
        result.sourceID = "microphone";
        result.start = start;
        store->openSemanticResult(result);
        ASSERT_TRUE(store->playbackRequest());
        EXPECT_EQ(store->playbackRequest()->meetingID, id);
        EXPECT_EQ(store->playbackRequest()->sourceID, "microphone");
        EXPECT_DOUBLE_EQ(store->playbackRequest()->start, expected);
        EXPECT_EQ(store->selection(), id);
        // A result of this kind leads straight to playback, with no sequence to walk through and
        // no single moment to review.
        EXPECT_FALSE(store->reviewSequence());
        EXPECT_FALSE(store->momentReviewRequest());
    }

    store->showArchive();
    SemanticSearchResult gone;
    gone.meetingID = "not-listed";
    store->openSemanticResult(gone);
    EXPECT_FALSE(store->selection());
    EXPECT_FALSE(store->playbackRequest());
}

TEST_F(RecorderSearch, AnExploreMomentPlaysTwoSecondsEarlyOnlyInsideItsSource) {
    const auto budget = addMeeting("Budget", SessionState::finalized, 0);
    const std::string id = idOf(budget);
    auto store = makeStore();
    // source | offset | playback start (none: the review opens without one)
    const struct {
        const char* name;
        const char* source;
        double offset;
        // Two seconds before 1.5 would be -0.5 and is held at 0; 10 gives 8. Offsets of zero or
        // less, offsets that are not finite and an empty source give no start. NaN needs its own
        // row because every ordering comparison with it is false.
        std::optional<double> start;
    } rows[] = {
        {"1.5 s in", "microphone", 1.5, 0.0},
        {"10 s in", "microphone", 10, 8.0},
        {"at 0", "microphone", 0, std::nullopt},
        {"before the start", "microphone", -3, std::nullopt},
        {"not a number", "microphone", std::nan(""), std::nullopt},
        {"infinite", "microphone", INFINITY, std::nullopt},
        {"no source", "", 10, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store->showArchive();
        // Opens the meeting with a sequence of its own first, so that the moment opened next has
        // something stale to replace.
        store->openExploreMeeting(id, {id});
        ASSERT_TRUE(store->reviewSequence());
        const auto sequenceBefore = store->reviewSequence();
        store->openExploreMoment(id, row.source, row.offset);
        EXPECT_EQ(store->selection(), id);
        if (row.start) {
            ASSERT_TRUE(store->playbackRequest());
            EXPECT_DOUBLE_EQ(store->playbackRequest()->start, *row.start);
            EXPECT_EQ(store->playbackRequest()->sourceID, row.source);
            EXPECT_FALSE(store->reviewSequence()) << "the stale sequence is cleared";
        } else {
            EXPECT_FALSE(store->playbackRequest());
            // Passes when there is no sequence as well as when there is a new one; only the
            // earlier one must not survive.
            EXPECT_NE(store->reviewSequence(), sequenceBefore);
        }
    }

    store->showArchive();
    // An unknown meeting must also leave nothing behind from the last row, neither its selection
    // nor a playback request.
    store->openExploreMoment("not-listed", "microphone", 10);
    EXPECT_FALSE(store->selection());
    EXPECT_FALSE(store->playbackRequest());
}

TEST_F(RecorderSearch, AnExploreMeetingOpensWithTheListedMeetingsOfItsSequence) {
    const std::string first = idOf(addMeeting("First", SessionState::finalized, 0));
    const std::string second = idOf(addMeeting("Second", SessionState::finalized, 100));
    auto store = makeStore();
    // Reads the sequence without checking it, so it may be called only after reviewSequence() is
    // known to hold one.
    const auto walked = [&] {
        std::vector<std::string> ids;
        for (const auto& meeting : store->reviewSequence()->meetings) {
            ids.push_back(meeting.id);
        }
        return ids;
    };

    // The unlisted id is left out and the others keep the order given: {second, "not-listed",
    // first} becomes {second, first}.
    store->openExploreMeeting(first, {second, "not-listed", first});
    EXPECT_EQ(store->selection(), first);
    ASSERT_TRUE(store->reviewSequence());
    EXPECT_EQ(walked(), (std::vector<std::string>{second, first}));

    // The review keeps a sequence only when it holds the meeting opened.
    store->showArchive();
    store->openExploreMeeting(second, {"gone", "also-gone"});
    EXPECT_EQ(store->selection(), second);
    EXPECT_FALSE(store->reviewSequence());

    store->showArchive();
    store->openExploreMeeting(first, {});
    EXPECT_EQ(store->selection(), first);
    EXPECT_FALSE(store->reviewSequence());

    store->showArchive();
    // The sequence names a listed meeting, but the one to open is unknown, so nothing is selected
    // in its place.
    store->openExploreMeeting("not-listed", {first});
    EXPECT_FALSE(store->selection());
}

} // namespace
} // namespace mirvak::test
