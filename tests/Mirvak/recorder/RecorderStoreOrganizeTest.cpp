// Organising meetings through the recorder over a real library and catalog:
// the guards, collections, rename, and the move to the Trash with its undo.
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/Mirvak/recorder/ScriptedCatalog.h"

#include "Mirvak/recorder/UndoRegistrar.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Stores the undo steps instead of running them. A test can count them, read the action name and
// call the handler itself at the moment it wants the undo to happen.
class RecordingUndo : public UndoRegistrar {
public:
    void registerUndo(std::string actionName, std::function<void()> handler) override {
        steps.emplace_back(std::move(actionName), std::move(handler));
    }
    std::vector<std::pair<std::string, std::function<void()>>> steps;
};

class RecorderOrganize : public RecorderFixture {
protected:
    RecorderOrganize() {
        // Has to be set before a store is made. The member keeps a second reference to the catalog
        // the store works with, so that tests can hold its calls, make them fail and count them. A
        // later store replaces it with a fresh one.
        makeCatalog = [this](const Archive& archive) {
            catalog = std::make_shared<ScriptedCatalog>(archive);
            return catalog;
        };
        scriptComposers();
    }

    // Waits for the first organisation load, so a test that then holds loads catches its own and
    // not the one from start-up.
    std::unique_ptr<RecorderStore> readyStore() {
        auto store = makeStore();
        EXPECT_TRUE(processEventsUntil([&] { return store->organizationLoaded(); }));
        return store;
    }

    // Looks up by folder and not by meeting ID, because two folders can hold the same meeting, as
    // in the Trash test. The result is a copy and stays valid when the list is reloaded.
    static ArchiveEntry row(const RecorderStore& store, const fs::path& folder) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.directory == folder) {
                return entry;
            }
        }
        // A nonfatal failure: the test is marked as failed but runs on with this placeholder
        // entry.
        ADD_FAILURE() << "no row for " << folder;
        return ArchiveEntry(folder, Meeting("", 0, {}));
    }

    // Works on its own copy, so the row in the store keeps its start and only the entry put to the
    // guards differs.
    static ArchiveEntry withStart(ArchiveEntry entry, double seconds) {
        entry.meeting.startedAt = Date{seconds};
        return entry;
    }

public:
    // Public because the case tables reach the fixture through a RecorderOrganize reference. The
    // test bodies are members of a derived class, and C++ does not let those use protected members
    // through a base reference.
    void holdRestores() { catalog->restores.holding = true; }
    void holdEdits() { catalog->edits.holding = true; }
    // The lookup throws when there is no composer for the ID, so the cases call noteComposer first
    // and set the flags afterwards.
    ScriptedComposer& composer(const std::string& meetingID) { return *composers.at(meetingID); }

protected:
    std::shared_ptr<ScriptedCatalog> catalog;
};

// The three guards of one entry. Columns: how the store and the entry are
// arranged, then canOrganize, canRename and canTrash.
struct GuardCase {
    const char* name;
    // May change the store, the entry or both; the entry it returns is the one the guards are
    // asked about.
    std::function<ArchiveEntry(RecorderStore&, ArchiveEntry listed, RecorderOrganize&)> arrange;
    bool organize;
    bool rename;
    bool trash;
};

TEST_F(RecorderOrganize, OrganisingRenamingAndTrashingAreGuarded) {
    // The fraction is fixed so that the sums below land where the cases need them. If now is
    // 1000.9, the base is 1000.2: adding 0.5 gives 1000.7, still the same second, and adding 1
    // gives 1001.2, the next one. With the unrounded time, adding 0.5 could cross into the next
    // second.
    const double base = std::floor(Date::now().secondsSince1970) + 0.2;
    const std::vector<GuardCase> cases = {
        {"listed and finished", [](RecorderStore&, ArchiveEntry e, RecorderOrganize&) { return e; }, true, true, true},
        {"same second, another fraction",
         [base](RecorderStore&, ArchiveEntry e, RecorderOrganize&) { return withStart(e, base + 0.5); }, true, true,
         true},
        {"start one second apart",
         [base](RecorderStore&, ArchiveEntry e, RecorderOrganize&) { return withStart(e, base + 1); }, false, true,
         true},
        {"start not finite",
         [](RecorderStore&, ArchiveEntry e, RecorderOrganize&) {
             // Not a number is unequal to everything, itself included, so the start cannot match.
             // Only organising compares it; renaming and trashing stay allowed.
             return withStart(e, std::numeric_limits<double>::quiet_NaN());
         },
         false, true, true},
        {"same id at another folder",
         [](RecorderStore&, ArchiveEntry e, RecorderOrganize&) {
             // The meeting ID is unchanged, so this shows that the ID alone does not make an entry
             // a listed one.
             e.directory = e.directory.parent_path() / "elsewhere";
             return e;
         },
         false, false, false},
        {"same folder written with dots",
         [](RecorderStore&, ArchiveEntry e, RecorderOrganize&) {
             // For a folder a this is a/../a, the same place with a different text. The guards
             // must accept it, so comparing the path strings would not do.
             e.directory = e.directory / ".." / e.directory.filename();
             return e;
         },
         true, true, true},
        {"not listed",
         [](RecorderStore&, ArchiveEntry e, RecorderOrganize&) {
             // The opposite of the moved folder: the directory is right but the meeting is
             // another, and that is refused too.
             e.meeting = Meeting("Other", 1, {});
             return e;
         },
         false, false, false},
        {"listed state recording",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize&) {
             // The state is changed on disk and reaches the store through the reload, while the
             // entry returned still says finalized. The guards therefore have to go by the listed
             // row and not by the copy handed to them.
             Meeting m = Archive::read(e.directory);
             m.state = SessionState::recording;
             Archive::save(m, e.directory);
             // Without waiting, the guards would be asked while the list still holds the old row.
             reloadAndWait(s);
             return e;
         },
         false, false, false},
        {"listed state paused",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize&) {
             // Paused counts like recording, although no start is reserved in this store.
             Meeting m = Archive::read(e.directory);
             m.state = SessionState::paused;
             Archive::save(m, e.directory);
             reloadAndWait(s);
             return e;
         },
         false, false, false},
        {"another meeting is being recorded",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize&) {
             // No active folder is set, so the recording belongs to some other meeting. That stops
             // organising, but not renaming or trashing this one.
             s.reserveStart();
             return e;
         },
         false, true, true},
        {"this meeting's folder is being recorded",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize&) {
             s.reserveStart();
             // This is the one difference from the case before, and it closes the remaining two
             // guards as well.
             s.setActiveDirectory(e.directory);
             return e;
         },
         false, false, false},
        {"a restore runs",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize& f) {
             // The hold comes before the call, so the restore is still waiting for its answer when
             // the guards are asked. The same goes for the held edit below.
             f.holdRestores();
             s.restoreFromTrash(ArchiveEntry(e.directory.parent_path() / ".trash" / "x", e.meeting));
             return e;
         },
         false, false, true},
        {"a collection change runs",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize& f) {
             f.holdEdits();
             s.updateCollections(CollectionChange::create("Finance"));
             return e;
         },
         false, true, true},
        {"its note is unsaved",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize& f) {
             s.noteComposer(e);
             // Unsaved or half-saved notes stand in the way of the Trash only; the meeting can
             // still be renamed and organised.
             f.composer(e.id()).unsaved = true;
             return e;
         },
         true, true, false},
        {"its note is being saved",
         [](RecorderStore& s, ArchiveEntry e, RecorderOrganize& f) {
             s.noteComposer(e);
             f.composer(e.id()).saving = true;
             return e;
         },
         true, true, false},
    };
    int index = 0;
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = addMeeting("Guarded " + std::to_string(index++), SessionState::finalized);
        Meeting meeting = Archive::read(folder);
        meeting.startedAt = Date{base};
        // Written before the store is made, so the listed row starts at the base time that the
        // cases shift from.
        Archive::save(meeting, folder);
        // Flags set on a composer by the previous case must not reach this one. Held calls need no
        // such reset, because the new store gets a new catalog.
        composers.clear();
        auto store = readyStore();
        const ArchiveEntry entry = c.arrange(*store, row(*store, folder), *this);
        EXPECT_EQ(store->canOrganize(entry), c.organize);
        EXPECT_EQ(store->canRename(entry), c.rename);
        EXPECT_EQ(store->canTrash(entry), c.trash);
        // The store goes before its library does, and the next case then begins with an empty
        // library and a single meeting.
        store.reset();
        removeLibrary();
    }
}

// Whether the review selection may move. Columns: the arrangement and the
// answer.
struct SelectionCase {
    const char* name;
    // Receives the selected meeting and a second one, so that a case can tell a hold on the shown
    // meeting from work on another.
    std::function<void(RecorderStore&, const ArchiveEntry& shown, const ArchiveEntry& other, RecorderOrganize&)> arrange;
    bool allowed;
};

TEST_F(RecorderOrganize, TheSelectionMovesOnlyWhenNothingHoldsIt) {
    const std::vector<SelectionCase> cases = {
        {"idle", [](RecorderStore&, const ArchiveEntry&, const ArchiveEntry&, RecorderOrganize&) {}, true},
        {"recording", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry&, RecorderOrganize&) { s.reserveStart(); },
         false},
        {"quitting", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry&, RecorderOrganize&) { s.setIsQuitting(true); },
         false},
        {"collection change", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry&, RecorderOrganize& f) {
             f.holdEdits();
             s.updateCollections(CollectionChange::create("Finance"));
         }, false},
        {"restore", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry& o, RecorderOrganize& f) {
             f.holdRestores();
             s.restoreFromTrash(o);
         }, false},
        {"rename form open", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry& o, RecorderOrganize&) {
             // Opening the form is enough to hold the selection; no rename has been started.
             s.beginRename(o);
         }, false},
        {"new collection form open", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry& o, RecorderOrganize&) {
             s.beginNewCollection(o);
         }, false},
        {"selected meeting's note unsaved", [](RecorderStore& s, const ArchiveEntry& shown, const ArchiveEntry&, RecorderOrganize& f) {
             s.noteComposer(shown);
             f.composer(shown.id()).unsaved = true;
         }, false},
        {"selected meeting's note saving", [](RecorderStore& s, const ArchiveEntry& shown, const ArchiveEntry&, RecorderOrganize& f) {
             s.noteComposer(shown);
             f.composer(shown.id()).saving = true;
         }, false},
        {"another meeting's note unsaved", [](RecorderStore& s, const ArchiveEntry&, const ArchiveEntry& o, RecorderOrganize& f) {
             // The counterpart of the two cases above: the same unsaved flag on a meeting that is
             // not selected holds nothing.
             s.noteComposer(o);
             f.composer(o.id()).unsaved = true;
         }, true},
    };
    const fs::path shownFolder = addMeeting("Shown", SessionState::finalized);
    const fs::path otherFolder = addMeeting("Other", SessionState::finalized, -60);
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        composers.clear();
        auto store = readyStore();
        const ArchiveEntry shown = row(*store, shownFolder);
        // Selected before the case is arranged, so that the note cases act on the meeting the
        // selection really points to.
        store->select(shown.id());
        c.arrange(*store, shown, row(*store, otherFolder), *this);
        EXPECT_EQ(store->canChangeSelection(), c.allowed);
    }
}

TEST_F(RecorderOrganize, MovingToTheTrashClearsWhatShowedTheMeetingAndUndoBringsItBack) {
    const fs::path folder = addMeeting("Quarterly", SessionState::finalized);
    // A second folder with the same manifest gives two rows with one meeting ID. With the meeting
    // that stays, that makes the three entries expected below.
    const fs::path copy = libraryRoot() / "copy-of-quarterly";
    fs::copy(folder, copy, fs::copy_options::recursive);
    addMeeting("Stays", SessionState::finalized, -60);
    auto store = readyStore();
    ASSERT_EQ(store->entries().size(), 3u);
    const ArchiveEntry entry = row(*store, folder);
    const std::string id = entry.id();
    // The search hit, the selection and the playback request all point at the meeting, so that
    // each can be seen to be cleared by the move.
    store->setSearchHits({TranscriptSearchHit{id, "Quarterly", folder, "R", "microphone", "u", 1, 2, "x"}});
    store->select(id);
    store->setPlaybackRequest(PlaybackRequest::make(id, "microphone", 5));
    std::vector<std::size_t> rowsOfMeeting;
    // Notes at every change how many rows the meeting has. The final count would not do: the copy
    // is still on disk, where a later reload can find it again, so the test looks for a moment
    // with zero rows.
    QObject::connect(store.get(), &RecorderStore::changed, [&] {
        rowsOfMeeting.push_back(static_cast<std::size_t>(std::count_if(
            store->entries().begin(), store->entries().end(), [&](const ArchiveEntry& e) { return e.id() == id; })));
    });

    RecordingUndo undo;
    bool done = false;
    store->moveToTrash(entry, &undo, [&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));

    EXPECT_FALSE(fs::exists(folder));
    EXPECT_NE(std::find(rowsOfMeeting.begin(), rowsOfMeeting.end(), 0u), rowsOfMeeting.end())
        << "both rows of the meeting leave the list";
    EXPECT_TRUE(store->searchHits().empty());
    EXPECT_FALSE(store->selection());
    EXPECT_FALSE(store->playbackRequest());
    EXPECT_TRUE(store->archivePresented());
    EXPECT_FALSE(store->isTrashingMeeting());
    // Processing is told twice, before the move and after it. The ID in the second call means the
    // meeting went; the failed move below reports no ID.
    EXPECT_EQ(processing->preparedTrash, std::vector<std::string>{id});
    EXPECT_EQ(processing->finishedTrash, std::vector<std::optional<std::string>>{id});
    ASSERT_EQ(undo.steps.size(), 1u);
    EXPECT_EQ(undo.steps[0].first, "Move to Trash");
    const std::vector<fs::path> trashed = [&] {
        std::vector<fs::path> found;
        // Searched by manifest and meeting ID, so the test does not depend on how folders inside
        // the Trash are named. Exactly one match shows that the copy was not moved along.
        for (const auto& item : fs::recursive_directory_iterator(libraryRoot() / ".trash")) {
            if (item.path().filename() == "manifest.json" && Archive::read(item.path().parent_path()).id() == id) {
                found.push_back(item.path().parent_path());
            }
        }
        return found;
    }();
    EXPECT_EQ(trashed.size(), 1u);

    removeFromLibrary(copy); // the library may hold the meeting only once
    undo.steps[0].second();
    // Both parts are needed: the call count alone is reached while the restore still runs, and the
    // cleared ID alone also holds before it has begun.
    ASSERT_TRUE(processEventsUntil([&] { return catalog->restoreCalls == 1 && !store->restoringMeetingID(); }));
    EXPECT_TRUE(fs::exists(folder / "manifest.json"));
    EXPECT_EQ(row(*store, folder).id(), id);
    EXPECT_EQ(undo.steps.size(), 1u) << "a restore registers no redo";
    EXPECT_FALSE(store->problem());
}

TEST_F(RecorderOrganize, AFailedMoveIsReportedAndTheMeetingStays) {
    const fs::path folder = addMeeting("Quarterly", SessionState::finalized);
    auto store = readyStore();
    // Makes the catalog's move fail with this text, which must reach the problem's message
    // unchanged.
    catalog->trashFailure = "The library is read-only";
    RecordingUndo undo;
    bool done = false;
    store->moveToTrash(row(*store, folder), &undo, [&] { done = true; });
    // The completion runs after a failure as well, so a caller waiting for it is not left hanging.
    ASSERT_TRUE(processEventsUntil([&] { return done; }));

    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Move to Trash");
    EXPECT_EQ(store->problem()->message, "The library is read-only");
    EXPECT_TRUE(fs::exists(folder / "manifest.json"));
    EXPECT_EQ(store->entries().size(), 1u);
    // Nothing was moved, so there must be no step that would try to bring it back.
    EXPECT_TRUE(undo.steps.empty());
    EXPECT_FALSE(store->isTrashingMeeting());
    EXPECT_EQ(processing->finishedTrash, std::vector<std::optional<std::string>>{std::nullopt});
}

TEST_F(RecorderOrganize, ARestoreIsIgnoredWhileRecordingOrRestoring) {
    const fs::path folder = addMeeting("Quarterly", SessionState::finalized);
    auto store = readyStore();
    // The folder need not exist: the first call is ignored and the later one is held and then
    // failed by the test.
    const ArchiveEntry trashed(libraryRoot() / ".trash" / "gone", row(*store, folder).meeting);

    store->reserveStart();
    store->restoreFromTrash(trashed);
    EXPECT_EQ(catalog->restoreCalls, 0);
    // Without this release the second half would still be refused for the recording, not for the
    // running restore.
    store->releaseStartReservation(store->startReservation());

    catalog->restores.holding = true;
    store->restoreFromTrash(trashed);
    // Comes while the first restore is waiting, so the count below stays at one.
    store->restoreFromTrash(trashed);
    EXPECT_EQ(catalog->restoreCalls, 1);
    // Despite the method's name, the value is the path of the entry's folder in the Trash, not the
    // meeting's ID.
    EXPECT_EQ(store->restoringMeetingID(), trashed.directory.string());
    // Answers the held restore with an error. The store has to leave its restoring state on this
    // path too, or no later restore could start.
    catalog->restores.waiting.at(0).set_exception(std::make_exception_ptr(CatalogError::invalid("Nothing to restore")));
    ASSERT_TRUE(processEventsUntil([&] { return !store->restoringMeetingID(); }));
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Restore Meeting");
}

TEST_F(RecorderOrganize, AStaleOrganisationLoadDoesNotUndoANewerEdit) {
    addMeeting("Quarterly", SessionState::finalized);
    auto store = readyStore();
    // Holds the second load, not the one readyStore waited for, so an old answer is outstanding
    // while the edit goes through.
    catalog->loads.holding = true;
    store->loadOrganization();
    ASSERT_TRUE(store->organizationLoading());

    bool applied = false;
    store->updateCollections(CollectionChange::create("Finance"), [&](bool ok) { applied = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    // The edit's result replaces what the load would have brought, so the store stops counting as
    // loading although that load is unanswered.
    EXPECT_FALSE(store->organizationLoading());

    catalog->loads.waiting.at(0).set_value({}); // read before the edit: no collections
    // A search goes through the pause and the catalog's queue: the stale
    // answer, ready long before, has been served by then.
    store->setSearch("anything");
    ASSERT_TRUE(processEventsUntil([&] { return !store->transcriptSearchPending(); }));
    EXPECT_FALSE(store->organizationLoading());
    // The stale answer is empty; had it been applied, the list would hold no collection instead of
    // one.
    ASSERT_EQ(store->organization().collections.collections.size(), 1u);
    EXPECT_EQ(store->organization().collections.collections[0].name, "Finance");
}

TEST_F(RecorderOrganize, RemovingTheShownCollectionGoesBackToCollectionsOnlyWhenIdle) {
    addMeeting("Quarterly", SessionState::finalized);
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        auto store = readyStore();
        bool applied = false;
        store->updateCollections(CollectionChange::create(recording ? "During" : "Before"),
                                 [&](bool ok) { applied = ok; });
        ASSERT_TRUE(processEventsUntil([&] { return applied; }));
        // The new collection is taken from the end of the list; its ID is needed both to show it
        // and to remove it.
        const std::string id = store->organization().collections.collections.back().id;
        const ArchiveSection shown{ArchiveSection::Kind::collection, id};
        store->setArchiveSection(shown);
        // Hidden on purpose, so that the check for a presented archive can tell whether the
        // removal brought it back.
        store->setArchivePresented(false);
        if (recording) {
            // Reserved after the collection was created. The removal itself still succeeds during
            // a recording; only the jump back to the collections is left out.
            store->reserveStart();
        }
        // Still true from the creation; without the reset the next wait would end at once, before
        // the removal is done.
        applied = false;
        store->updateCollections(CollectionChange::remove(id), [&](bool ok) { applied = ok; });
        ASSERT_TRUE(processEventsUntil([&] { return applied; }));
        if (recording) {
            EXPECT_EQ(store->archiveSection(), shown);
            EXPECT_FALSE(store->archivePresented());
        } else {
            EXPECT_EQ(store->archiveSection(), (ArchiveSection::of(ArchiveSection::Kind::collections)));
            EXPECT_TRUE(store->archivePresented());
        }
    }
}

TEST_F(RecorderOrganize, ASecondUpdateWhileOneRunsIsRefusedSilently) {
    addMeeting("Quarterly", SessionState::finalized);
    auto store = readyStore();
    catalog->edits.holding = true;
    store->updateCollections(CollectionChange::create("Finance"));
    std::optional<bool> second;
    store->updateCollections(CollectionChange::create("Travel"), [&](bool ok) { second = ok; });
    // No events are processed in between, so the refusal must arrive within the call itself. It
    // comes only through the callback: no problem is set, and the first change stays pending.
    EXPECT_EQ(second, false);
    EXPECT_FALSE(store->problem());
    EXPECT_TRUE(store->collectionMutationPending());

    // Ends the first change with an error. Unlike the refusal above, a failure from the catalog is
    // shown as a problem.
    catalog->edits.waiting.at(0).set_exception(
        std::make_exception_ptr(CatalogError::invalid("A collection with that name already exists")));
    ASSERT_TRUE(processEventsUntil([&] { return !store->collectionMutationPending(); }));
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Update Collection");
    EXPECT_EQ(store->problem()->message, "A collection with that name already exists");
}

TEST_F(RecorderOrganize, ANewCollectionHoldsTheMeetingAndIsRefusedDuringARecording) {
    const fs::path folder = addMeeting("Quarterly", SessionState::finalized);
    auto store = readyStore();
    const ArchiveEntry entry = row(*store, folder);

    store->reserveStart();
    std::exception_ptr refused;
    // The refusal is handed to the callback before the call returns, so it can be checked without
    // waiting.
    store->createCollection("Finance", entry, [&](std::exception_ptr failure) { refused = failure; });
    ASSERT_TRUE(refused);
    try {
        std::rethrow_exception(refused);
    } catch (const Error& error) {
        EXPECT_EQ(error.description(),
                  "Finish recording and other archive changes before creating a collection for this meeting.");
    }
    // The refusal comes before anything is written, so not even an empty collections file may
    // appear.
    EXPECT_FALSE(fs::exists(libraryRoot() / "collections.json"));
    store->releaseStartReservation(store->startReservation());

    bool done = false;
    store->createCollection("Finance", entry, [&](std::exception_ptr failure) {
        // A null exception pointer means success.
        EXPECT_FALSE(failure);
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    // Read afresh from the library, then compared with what the store shows, so file and memory
    // must agree on the one collection and its member.
    const auto saved = ArchiveCollections::load(libraryRoot()).collections;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].meetingIDs, std::set<std::string>{entry.id()});
    EXPECT_EQ(store->organization().collections.collections, saved);
    EXPECT_FALSE(store->collectionMutationPending());
}

TEST_F(RecorderOrganize, ARenameReplacesTheRowAndRaisesTheTitleRevision) {
    const fs::path folder = addMeeting("Quarterly", SessionState::finalized);
    auto store = readyStore();
    // Taken before the rename, because the test expects the revision to rise by exactly one from
    // wherever it stood.
    const auto titleRevision = store->archiveTitleRevision();
    bool done = false;
    store->rename(row(*store, folder), "Quarterly review", [&](std::optional<std::string> warning, std::exception_ptr failure) {
        EXPECT_FALSE(warning);
        EXPECT_FALSE(failure);
        done = true;
    });
    // Asked before any event is processed: the flag is already set when rename returns and is
    // cleared again by the time the completion has run.
    EXPECT_TRUE(store->isRenamingMeeting());
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(row(*store, folder).meeting.title(), "Quarterly review");
    // The title must change in both places, in the listed row above and in the manifest on disk.
    EXPECT_EQ(Archive::read(folder).title(), "Quarterly review");
    EXPECT_EQ(store->archiveTitleRevision(), titleRevision + 1);
    EXPECT_FALSE(store->isRenamingMeeting());
}

} // namespace
} // namespace mirvak::test
