// Refresh beside other writers: a caller already inside the catalog's
// lock, and other connections that change the catalog while the library
// is being read.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace mirvak::test {
namespace {

constexpr double T = 1'700'000'000;

class CatalogRefreshWriters : public CatalogFixture {
protected:
    CatalogRefreshWriters() : archive(folder.path() / "library") {}

    std::filesystem::path add(const Meeting& meeting, const std::vector<TranscriptDocument>& revisions = {}) {
        std::filesystem::path meetingFolder = archive.create(meeting);
        for (const TranscriptDocument& document : revisions) {
            TranscriptArtifacts::save(document, meetingFolder);
        }
        return meetingFolder;
    }

    std::vector<std::string> texts() {
        return column("SELECT transcript_id||':'||text FROM utterances ORDER BY transcript_id,CAST(start AS REAL)");
    }

    Archive archive;
};

// A refresh asked for by code that already holds the catalog's lock (a
// publish step, a report callback) must neither wait for itself nor start
// a nested transaction: inside a transaction it fails as a rebuild does,
// outside one it simply runs.
TEST_F(CatalogRefreshWriters, RefreshFromInsideTheCatalogNeverWaitsForItself) {
    Meeting standup = meeting("Standup", 1000);
    add(standup, {revision("s1", standup.id(), "mic", {"standing"}, 10)});
    std::string id = catalog->enqueue(request(standup.id()), T, 3);
    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);

    std::optional<CatalogError> rebuildError;
    std::optional<CatalogError> refreshError;
    EXPECT_THROW(catalog->publishJob(id, *claim->leaseToken, T + 1,
                                     [&] {
                                         rebuildError = catalogErrorOf([&] { catalog->rebuild(archive); });
                                         refreshError = catalogErrorOf([&] { catalog->refresh(archive); });
                                         throw *refreshError;
                                     }),
                 CatalogError);
    ASSERT_TRUE(rebuildError && refreshError);
    EXPECT_EQ(rebuildError->kind(), CatalogError::Kind::sqlite);
    EXPECT_EQ(rebuildError->message(), "cannot start a transaction within a transaction");
    EXPECT_EQ(refreshError->kind(), rebuildError->kind());
    EXPECT_EQ(refreshError->message(), rebuildError->message());
    EXPECT_EQ(storedJob(id).state, ProcessingJobState::running);
    EXPECT_TRUE(texts().empty());

    // A report callback runs under the lock but outside any transaction.
    putRecord(std::string(64, 'b'), "{}");
    catalog->processingJobs([&](const std::string&, const CatalogError&) { catalog->refresh(archive); });
    EXPECT_EQ(texts(), std::vector<std::string>{"s1:standing"});
}

// Another writer indexes a new revision and adds a meeting after the
// refresh has read the library but before it gets the write lock: what
// that writer added stays, and the refresh reads those meetings again
// rather than applying its older reading of them. The writer is another
// connection of this process, or another process.
TEST_F(CatalogRefreshWriters, RowsAddedAfterTheLibraryWasReadAreKept) {
    struct Case {
        const char* name;
        // Indexes everything in the folder, as a worker publishing does.
        std::function<void(const std::filesystem::path& meetingFolder)> publish;
    };
    Catalog worker(file);
    const Case cases[] = {
        {"another connection",
         [&](const std::filesystem::path& meetingFolder) {
             worker.upsert(Archive::read(meetingFolder), meetingFolder);
             for (const TranscriptDocument& document : TranscriptArtifacts::loadAll(meetingFolder)) {
                 worker.index(document);
             }
         }},
        {"another process",
         [&](const std::filesystem::path& meetingFolder) {
             ChildProcess::Options options;
             options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";
             options.arguments = {file.string(), "index", meetingFolder.string()};
             ChildProcess client(options);
             EXPECT_EQ(client.readLine(), "indexed");
             EXPECT_TRUE(client.wait().succeeded());
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = "x" + std::to_string(++round);
        Meeting standup = meeting("Standup " + n, 1000 + round);
        Meeting planning = meeting("Planning " + n, 3000 + round);
        std::filesystem::path standupFolder =
            add(standup, {revision("s1-" + n, standup.id(), "mic", {"standing"}, 10)});
        catalog->refresh(archive);

        bool held = false;
        catalog->refresh(archive, [&] {
            held = true;
            TranscriptArtifacts::save(revision("s2-" + n, standup.id(), "mic", {"corrected"}, 20, "s1-" + n),
                                      standupFolder);
            c.publish(standupFolder);
            c.publish(add(planning, {revision("p1-" + n, planning.id(), "mic", {"planned"}, 10)}));
        });
        ASSERT_TRUE(held);

        auto ofThisRound = [&](const std::string& sql) {
            std::vector<std::string> rows;
            for (std::string& row : column(sql)) {
                if (row.find(n) != std::string::npos) {
                    rows.push_back(std::move(row));
                }
            }
            return rows;
        };
        const std::vector<std::string> expected{"p1-" + n + ":planned", "s2-" + n + ":corrected"};
        EXPECT_EQ(ofThisRound("SELECT transcript_id||':'||text FROM utterances ORDER BY transcript_id"), expected);
        EXPECT_EQ(ofThisRound("SELECT id FROM transcripts ORDER BY id"),
                  (std::vector<std::string>{"p1-" + n, "s1-" + n, "s2-" + n}));
        EXPECT_EQ(ofThisRound("SELECT title FROM meetings ORDER BY title"),
                  (std::vector<std::string>{"Planning " + n, "Standup " + n}));
        catalog->refresh(archive);
        EXPECT_EQ(ofThisRound("SELECT transcript_id||':'||text FROM utterances ORDER BY transcript_id"), expected);
    }
}

// A rebuild of a large library writes in batches of whole meetings: a
// writer waiting for the lock gets it between them, what it reads there
// shows every meeting either as it was or as rebuilt, and what it changes
// there is taken into account by the batches that follow.
TEST_F(CatalogRefreshWriters, RebuildLetsOtherWritersInBetweenBatchesOfWholeMeetings) {
    constexpr int kMeetings = 40;
    const std::vector<std::string> words(1000, "word");
    std::string last; // the oldest meeting, rebuilt in the last batch
    for (int index = 0; index < kMeetings; ++index) {
        Meeting session = meeting("Meeting " + std::to_string(index), 1000 + index);
        last = index == 0 ? session.id() : last;
        catalog->upsert(session, "/old");
        catalog->index(revision("old" + std::to_string(index), session.id(), "mic", words, 10));
        add(session, {revision("new" + std::to_string(index), session.id(), "mic", words, 20)});
    }
    Meeting stale = meeting("Stale", 50);
    catalog->upsert(stale, "/nowhere");

    // Another connection takes the write lock whenever the rebuild has
    // committed more, waiting in short steps like every catalog does.
    SQLiteDatabase writer(file, SQLITE_OPEN_READWRITE);
    sqlite3_busy_handler(
        writer.handle(),
        [](void*, int) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            return 1;
        },
        nullptr);
    std::future<void> rebuilding = std::async(std::launch::async, [&] { catalog->rebuild(archive); });
    bool sawPartOfTheRebuild = false;
    bool moved = false;
    std::vector<std::string> inconsistent;
    auto rowsOf = [&](const char* sql) {
        std::vector<std::pair<std::string, std::string>> rows;
        SQLiteStatement statement = writer.prepare(sql);
        while (statement.step()) {
            rows.emplace_back(statement.columnText(0), statement.columnText(1));
        }
        return rows;
    };
    while (rebuilding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        writer.execute("BEGIN IMMEDIATE");
        std::map<std::string, std::string> directoryOf;
        for (auto& [id, directory] : rowsOf("SELECT id,directory FROM meetings WHERE title<>'Stale'")) {
            directoryOf[id] = directory;
        }
        std::map<std::string, std::string> utterancesOf;
        for (auto& [revisionID, utterances] : rowsOf("SELECT transcript_id,COUNT(*) FROM utterances GROUP BY 1")) {
            utterancesOf[revisionID] = utterances;
        }
        std::map<std::string, std::vector<std::string>> revisionsOf;
        for (auto& [meetingID, revisionID] : rowsOf("SELECT meeting_id,id FROM transcripts")) {
            revisionsOf[meetingID].push_back(revisionID);
        }
        EXPECT_EQ(directoryOf.size(), static_cast<std::size_t>(kMeetings));
        int rebuilt = 0;
        for (const auto& [id, directory] : directoryOf) {
            const bool isNew = directory != "/old";
            const auto& revisions = revisionsOf[id];
            if (revisions.size() != 1 || revisions[0].rfind(isNew ? "new" : "old", 0) != 0 ||
                utterancesOf[revisions[0]] != "1000") {
                inconsistent.push_back(directory + " " + (revisions.empty() ? "-" : revisions[0]));
            }
            rebuilt += isNew ? 1 : 0;
        }
        sawPartOfTheRebuild = sawPartOfTheRebuild || (rebuilt > 0 && rebuilt < kMeetings);
        if (sawPartOfTheRebuild && !moved && directoryOf[last] == "/old") {
            // Between two batches, the utterance rows of a meeting still to
            // come get new places, as when another writer indexes it again.
            writer.execute("CREATE TEMP TABLE moved AS SELECT text,meeting_id,source_id,transcript_id,utterance_id,"
                           "start,end FROM utterances WHERE meeting_id='" + last + "'");
            writer.execute("DELETE FROM utterances WHERE meeting_id='" + last + "'");
            writer.execute("INSERT INTO utterances(text,meeting_id,source_id,transcript_id,utterance_id,start,end) "
                           "SELECT * FROM moved");
            writer.execute("DROP TABLE moved");
            moved = true;
        }
        writer.execute("COMMIT");
        // Looks again once the rebuild has committed more.
        const std::string seen = rowsOf("SELECT 0,* FROM pragma_data_version").front().second;
        while (rebuilding.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               rowsOf("SELECT 0,* FROM pragma_data_version").front().second == seen) {
        }
    }
    rebuilding.get();
    EXPECT_TRUE(sawPartOfTheRebuild);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(inconsistent.empty()) << inconsistent.front();
    EXPECT_EQ(count("SELECT COUNT(*) FROM meetings"), kMeetings);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts WHERE id LIKE 'new%'"), kMeetings);
    EXPECT_EQ(count("SELECT COUNT(*) FROM utterances"), kMeetings * 1000);
}

} // namespace
} // namespace mirvak::test
