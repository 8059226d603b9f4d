#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/LibraryFolders.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"
#include "tests/support/NamedPipe.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <stop_token>

namespace mirvak::test {
namespace {

class CatalogReconciliation : public CatalogFixture {
protected:
    CatalogReconciliation() : archive(folder.path() / "library") {}

    // A meeting folder in the library, with its revisions saved.
    std::filesystem::path add(const Meeting& meeting, const std::vector<TranscriptDocument>& revisions = {}) {
        std::filesystem::path meetingFolder = archive.create(meeting);
        for (const TranscriptDocument& document : revisions) {
            TranscriptArtifacts::save(document, meetingFolder);
        }
        return meetingFolder;
    }

    // Everything the library feeds into the catalog, rowids included, so
    // that a rewritten row shows even when its values are the same.
    std::vector<std::string> snapshot() {
        std::vector<std::string> rows;
        for (const char* sql : {
                 "SELECT 'm'||rowid||' '||id||' '||title||' '||directory||' '||started||' '||ifnull(provider,'-')||' '||"
                 "state FROM meetings ORDER BY id",
                 "SELECT 't'||rowid||' '||id||' '||meeting_id||' '||fingerprint FROM transcripts ORDER BY id",
                 "SELECT 'u'||rowid||' '||transcript_id||' '||utterance_id||' '||text FROM utterances ORDER BY rowid",
             }) {
            for (std::string& row : column(sql)) {
                rows.push_back(std::move(row));
            }
        }
        return rows;
    }

    std::vector<std::string> texts() {
        return column("SELECT transcript_id||':'||text FROM utterances ORDER BY transcript_id,CAST(start AS REAL)");
    }

    Archive archive;
};

TEST_F(CatalogReconciliation, RefreshCataloguesEachSourcesLastRevision) {
    Meeting standup = meeting("Standup", 1000);
    Meeting review = meeting("Review", 2000, MeetingProvider::teams);
    add(standup, {revision("s1", standup.id(), "mic", {"morning plans"}, 10),
                  revision("s2", standup.id(), "mic", {"corrected plans"}, 20, "s1"),
                  revision("a1", standup.id(), "app", {"shared screen"}, 10)});
    std::filesystem::path reviewFolder = add(review, {revision("r1", review.id(), "mic", {"quarterly numbers"}, 10)});

    catalog->refresh(archive);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meetings"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a1:shared screen", "r1:quarterly numbers", "s2:corrected plans"}));
    auto hits = catalog->search("numbers", "teams", std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].directory, reviewFolder);
    EXPECT_EQ(hits[0].title, "Review");
}

TEST_F(CatalogReconciliation, RefreshOfAnUnchangedLibraryWritesNothing) {
    Meeting standup = meeting("Standup", 1000, MeetingProvider::meet);
    add(standup, {revision("s1", standup.id(), "mic", {"one", "two"}, 10)});
    add(meeting("Empty", 500));
    catalog->refresh(archive);
    const std::vector<std::string> before = snapshot();
    ASSERT_EQ(before.size(), 2u + 1u + 2u);
    catalog->refresh(archive);
    EXPECT_EQ(snapshot(), before);
}

// A later refresh takes over what it read of folders that did not change;
// where the catalog lost rows of such a folder, the folder is read again.
TEST_F(CatalogReconciliation, RefreshRestoresRowsLostFromAnUnchangedFolder) {
    Meeting standup = meeting("Standup", 1000);
    add(standup, {revision("s1", standup.id(), "mic", {"one", "two"}, 10)});
    catalog->refresh(archive);
    const std::vector<std::string> before = texts();
    ASSERT_EQ(before.size(), 2u);

    raw->execute("DELETE FROM utterances WHERE utterance_id='u1'");
    catalog->refresh(archive);
    EXPECT_EQ(texts(), before);

    raw->execute("DELETE FROM utterances");
    raw->execute("DELETE FROM transcripts");
    catalog->refresh(archive);
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(column("SELECT id FROM transcripts"), std::vector<std::string>{"s1"});
}

TEST_F(CatalogReconciliation, RefreshFollowsChangedFolders) {
    Meeting standup = meeting("Standup", 1000);
    Meeting gone = meeting("Gone", 2000);
    std::filesystem::path standupFolder = add(standup, {revision("s1", standup.id(), "mic", {"first"}, 10),
                                                        revision("s2", standup.id(), "mic", {"second"}, 20, "s1")});
    std::filesystem::path goneFolder = add(gone, {revision("g1", gone.id(), "mic", {"bye"}, 10)});
    std::string job = catalog->enqueue(request(gone.id()), 1, 3);
    catalog->refresh(archive);
    ASSERT_EQ(texts(), (std::vector<std::string>{"g1:bye", "s2:second"}));

    // A revision folder that nothing names as parent is deleted, the title
    // is edited, and one meeting folder disappears.
    std::filesystem::remove_all(standupFolder / "transcripts" / "s2");
    Archive::save(standup.withTitle("Daily"), standupFolder);
    std::filesystem::remove_all(goneFolder);
    catalog->refresh(archive);

    EXPECT_EQ(texts(), std::vector<std::string>{"s1:first"});
    EXPECT_EQ(column("SELECT id FROM transcripts"), std::vector<std::string>{"s1"});
    EXPECT_EQ(column("SELECT title FROM meetings"), std::vector<std::string>{"Daily"});
    // Job records are never touched by reconciliation.
    EXPECT_TRUE(storedRecords().contains(job));
}

TEST_F(CatalogReconciliation, FailuresLeaveTheCatalogAsItWas) {
    Meeting standup = meeting("Standup", 1000);
    Meeting other = meeting("Other", 2000);
    std::filesystem::path standupFolder = add(standup, {revision("s1", standup.id(), "mic", {"kept"}, 10)});
    std::filesystem::path otherFolder = add(other);
    catalog->refresh(archive);
    const std::vector<std::string> before = snapshot();

    struct Case {
        const char* name;
        std::function<void()> damage;
        std::function<void()> repair;
        std::optional<std::string> message; // a CatalogError's text, else another error
    };
    const Case cases[] = {
        {"stray file among revisions",
         [&] { std::ofstream(standupFolder / "transcripts" / "stray") << "x"; },
         [&] { std::filesystem::remove(standupFolder / "transcripts" / "stray"); }, std::nullopt},
        {"revision of another meeting",
         [&] { TranscriptArtifacts::save(revision("x1", standup.id(), "mic", {"foreign"}, 10), otherFolder); },
         [&] { std::filesystem::remove_all(otherFolder / "transcripts"); }, "Transcript belongs to another meeting"},
        {"revision id reused with other content",
         [&] {
             std::filesystem::remove_all(standupFolder / "transcripts" / "s1");
             TranscriptArtifacts::save(revision("s1", standup.id(), "mic", {"rewritten"}, 10), standupFolder);
         },
         [&] {
             std::filesystem::remove_all(standupFolder / "transcripts" / "s1");
             TranscriptArtifacts::save(revision("s1", standup.id(), "mic", {"kept"}, 10), standupFolder);
         },
         "An immutable transcript revision ID was reused with different content"},
    };
    for (const Case& c : cases) {
        c.damage();
        for (bool rebuilding : {false, true}) {
            if (rebuilding && c.message && c.message->starts_with("An immutable")) {
                continue; // a rebuild forgets the old content first
            }
            try {
                rebuilding ? catalog->rebuild(archive) : catalog->refresh(archive);
                ADD_FAILURE() << c.name << " did not fail";
            } catch (const CatalogError& error) {
                EXPECT_EQ(std::optional(error.message()), c.message) << c.name;
            } catch (const Error& error) {
                EXPECT_FALSE(c.message) << c.name << ": " << error.description();
            }
            EXPECT_EQ(snapshot(), before) << c.name << (rebuilding ? " (rebuild)" : " (refresh)");
        }
        c.repair();
    }
    catalog->refresh(archive);
    EXPECT_EQ(snapshot(), before);
}

// Meetings are written a few hundred at a time, each read again just
// before; a library longer than that is catalogued whole, changes on either
// side of a boundary are followed, and a failure late in the library still
// leaves the catalog as it was.
TEST_F(CatalogReconciliation, ALibraryOfManyMeetingsIsCataloguedWhole) {
    constexpr int meetings = 600;
    std::vector<Meeting> library;
    std::vector<std::filesystem::path> folders;
    std::vector<std::string> expected;
    // Numbers of one width, so that the texts sort as the catalog lists them.
    auto number = [](int index) {
        std::string n = std::to_string(index);
        return std::string(3 - n.size(), '0') + n;
    };
    for (int index = 0; index < meetings; ++index) {
        const std::string n = number(index);
        library.push_back(meeting("Meeting " + n, 1000 + index));
        folders.push_back(add(library.back(), {revision("r" + n, library.back().id(), "mic", {"words of " + n}, 10)}));
        expected.push_back("r" + n + ":words of " + n);
    }
    std::sort(expected.begin(), expected.end());
    catalog->refresh(archive);
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), meetings);

    // New revisions on both sides of each boundary the library may be cut at.
    for (int index : {0, 255, 256, 511, 512, meetings - 1}) {
        const std::string n = number(index);
        TranscriptArtifacts::save(
            revision("later" + n, library[index].id(), "mic", {"newer words of " + n}, 20, "r" + n), folders[index]);
        std::replace(expected.begin(), expected.end(), "r" + n + ":words of " + n,
                     "later" + n + ":newer words of " + n);
    }
    std::sort(expected.begin(), expected.end());
    catalog->refresh(archive);
    EXPECT_EQ(texts(), expected);
    const std::vector<std::string> refreshed = snapshot();

    TranscriptArtifacts::save(revision("foreign", library[0].id(), "mic", {"foreign"}, 10), folders[meetings - 2]);
    for (bool rebuilding : {false, true}) {
        EXPECT_THROW(rebuilding ? catalog->rebuild(archive) : catalog->refresh(archive), CatalogError);
        EXPECT_EQ(snapshot(), refreshed) << (rebuilding ? "rebuild" : "refresh");
    }
    std::filesystem::remove_all(folders[meetings - 2] / "transcripts" / "foreign");
    catalog->rebuild(archive);
    EXPECT_EQ(texts(), expected);
    catalog->refresh(archive);
    EXPECT_EQ(texts(), expected);
}

// The system's folders, asking a stop once `lists` folders have been
// listed, and counting the folders listed after that.
class StoppingFolders final : public LibraryFolders {
public:
    StoppingFolders(std::stop_source stop, int lists) : stop_(std::move(stop)), left_(lists) {}

    int list(int folder, const std::filesystem::path& location, std::vector<std::string>& names) const override {
        if (stop_.stop_requested()) {
            ++listedAfterTheStop_;
        } else if (--left_ == 0) {
            stop_.request_stop();
        }
        return LibraryFolders::list(folder, location, names);
    }
    int listedAfterTheStop() const { return listedAfterTheStop_; }

private:
    mutable std::stop_source stop_;
    mutable std::atomic<int> left_;
    mutable std::atomic<int> listedAfterTheStop_{0};
};

// A stopped refresh ends with CancellationError. Stopped while it reads
// the library, it writes nothing; stopped once it would write, what it
// already changed is committed and every meeting is as it was or as the
// library has it. The next refresh finishes the work.
TEST_F(CatalogReconciliation, AStoppedRefreshEndsAtOnceAndTheNextOneFinishes) {
    Meeting kept = meeting("Kept", 1000);
    add(kept, {revision("k1", kept.id(), "mic", {"kept words"}, 10)});
    Meeting gone = meeting("Gone", 2000);
    const std::filesystem::path goneFolder = add(gone, {revision("g1", gone.id(), "mic", {"gone words"}, 10)});
    catalog->refresh(archive);
    std::filesystem::remove_all(goneFolder);
    for (int index = 0; index < 40; ++index) {
        Meeting late = meeting("Late " + std::to_string(index), 3000 + index);
        add(late, {revision("l" + std::to_string(index), late.id(), "app", {"late words"}, 10)});
    }
    const std::vector<std::string> before = snapshot();

    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(catalog->refresh(archive, {}, early.get_token()), CancellationError);
    EXPECT_EQ(snapshot(), before) << "stopped while reading";

    std::stop_source writing;
    EXPECT_THROW(catalog->refresh(
                     archive, [&] { writing.request_stop(); }, writing.get_token()),
                 CancellationError);
    EXPECT_EQ(texts(), (std::vector<std::string>{"k1:kept words"})) << "the meeting gone from the library went";

    // Stopped part way through the walk of the library, as a quit on a
    // later start does, the listing ends there rather than after the
    // whole library.
    std::stop_source walking;
    const auto folders = std::make_shared<StoppingFolders>(walking, 5);
    EXPECT_THROW(catalog->refresh(Archive(archive.root(), folders), {}, walking.get_token()), CancellationError);
    EXPECT_TRUE(walking.stop_requested());
    EXPECT_EQ(folders->listedAfterTheStop(), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"k1:kept words"}));

    catalog->refresh(archive, {}, std::stop_source().get_token());
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 41);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meetings"), 41);
}

TEST_F(CatalogReconciliation, RebuildStartsAfreshButKeepsJobs) {
    Meeting standup = meeting("Standup", 1000);
    add(standup, {revision("s1", standup.id(), "mic", {"first"}, 10),
                  revision("s2", standup.id(), "mic", {"second"}, 20, "s1")});
    Meeting stale = meeting("Stale", 50);
    catalog->upsert(stale, "/nowhere");
    catalog->index(revision("old", stale.id(), "mic", {"old text"}, 10));
    std::string job = catalog->enqueue(request(stale.id()), 1, 3);

    catalog->rebuild(archive);
    EXPECT_EQ(column("SELECT title FROM meetings"), std::vector<std::string>{"Standup"});
    EXPECT_EQ(column("SELECT id FROM transcripts ORDER BY id"), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(texts(), std::vector<std::string>{"s2:second"});
    EXPECT_TRUE(storedRecords().contains(job));

    // What a rebuild makes, a refresh finds unchanged.
    const std::vector<std::string> rebuilt = snapshot();
    catalog->refresh(archive);
    EXPECT_EQ(snapshot(), rebuilt);
}

// A FIFO planted in place of a revision's document fails the refresh at
// once with the file-type error, before the catalog is touched, instead of
// stalling it (and every catalog request queued behind it) for ever.
TEST_F(CatalogReconciliation, ARevisionDocumentThatIsAFIFOFailsTheRefreshAtOnce) {
    Meeting standup = meeting("Standup", 1000);
    std::filesystem::path standupFolder = add(standup, {revision("s1", standup.id(), "mic", {"kept"}, 10)});
    catalog->refresh(archive);
    const std::vector<std::string> before = snapshot();

    std::filesystem::create_directories(standupFolder / "transcripts" / "s2");
    const std::filesystem::path pipe = standupFolder / "transcripts" / "s2" / "transcript.json";
    test::makeNamedPipe(pipe);
    EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(pipe, [&] {
        try {
            catalog->refresh(archive);
            ADD_FAILURE() << "the refresh succeeded";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), "Transcript artifact has an unexpected file type or symbolic link");
        }
    }));
    EXPECT_EQ(snapshot(), before);
}

// Holds a refresh between its reading of the library and the catalog and
// its write transaction for as long as `meanwhile` runs.
class HeldRefresh : public CatalogReconciliation {
protected:
    void refreshHolding(const std::function<void()>& meanwhile) {
        bool held = false;
        catalog->refresh(archive, [&] {
            held = true;
            meanwhile();
        });
        EXPECT_TRUE(held);
    }
};

// Reading a large library takes long; while it is read, other processes
// must still get the write lock, or a worker's lease renewal times out.
TEST_F(HeldRefresh, LibraryIsReadBeforeTheWriteLockIsTaken) {
    Meeting standup = meeting("Standup", 1000);
    add(standup, {revision("s1", standup.id(), "mic", {"read before the lock"}, 10)});
    std::string job = catalog->enqueue(request(standup.id()), 1000, 3);

    refreshHolding([&] {
        // Another process claims a job once the library has been read.
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";
        options.arguments = {file.string(), "claim", "1000", "60"};
        ChildProcess client(options);
        std::string line = client.readLine().value_or("");
        EXPECT_TRUE(client.wait().succeeded()) << line;
        ASSERT_FALSE(line.starts_with("error")) << line;
        EXPECT_EQ(ProcessingJob::decodeRecord(line).id, job);
    });
    EXPECT_EQ(texts(), std::vector<std::string>{"s1:read before the lock"});
}

// What the refresh read of the catalog before its transaction may be out of
// date by the time it writes; changes made meanwhile, through another
// connection or through the same one, are not overlooked.
TEST_F(HeldRefresh, ChangesMadeWhileReadingAreSeen) {
    Meeting standup = meeting("Standup", 1000);
    Meeting review = meeting("Review", 2000);
    add(standup, {revision("s1", standup.id(), "mic", {"standing"}, 10)});
    std::filesystem::path reviewFolder = add(review);
    catalog->refresh(archive);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    int round = 0;
    const Case cases[] = {
        {"another connection", [&] { Catalog(file).removeMeeting(standup.id()); }},
        {"this catalog", [&] { catalog->removeMeeting(standup.id()); }},
    };
    for (const Case& c : cases) {
        ++round;
        TranscriptArtifacts::save(revision("r" + std::to_string(round), review.id(), "mic", {"held"}, round),
                                  reviewFolder);
        refreshHolding(c.change);
        EXPECT_EQ(column("SELECT title FROM meetings ORDER BY title"), (std::vector<std::string>{"Review", "Standup"}))
            << c.name;
        EXPECT_EQ(column("SELECT text FROM utterances WHERE transcript_id='s1'"), std::vector<std::string>{"standing"})
            << c.name;
    }
}

} // namespace
} // namespace mirvak::test
