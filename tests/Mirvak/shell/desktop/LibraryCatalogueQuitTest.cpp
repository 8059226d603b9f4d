// Quitting the real application while it catalogues a large library for
// the first time: it ends on SIGTERM, and its next start finishes the
// catalogue, keeping what the first one wrote.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteStatement.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace mirvak {
namespace {

// Few folders (each costs its writes' flushes) of long transcripts: the
// catalogue's work is in their lines.
constexpr int kMeetings = 600;
constexpr int kLines = 500;

class LibraryCatalogueQuitTest : public test::DesktopApplicationFixture {
protected:
    std::filesystem::path library() const { return home.path() / "Videos/Mirvak"; }
    std::filesystem::path catalogFile() const { return home.path() / ".local/share/Mirvak/catalog.sqlite"; }

    // Finished meetings of one transcript each, written side by side.
    void writeLibrary() const {
        const Archive archive(library());
        std::atomic<int> next{0};
        std::vector<std::jthread> writers;
        for (int writer = 0; writer < 8; ++writer) {
            writers.emplace_back([&] {
                for (int index = next++; index < kMeetings; index = next++) {
                    Meeting meeting("Meeting " + std::to_string(index), 0,
                                    {{"microphone", "Microphone", "microphone"}}, "microphone");
                    meeting.startedAt = Date{1'700'000'000.0 + index * 3600.0};
                    meeting.state = SessionState::finalized;
                    Segment segment;
                    segment.id = "S0";
                    segment.sourceID = "microphone";
                    segment.file = "segment-0.mov";
                    segment.duration = 1800;
                    meeting.segments.push_back(segment);
                    std::vector<TranscriptUtterance> lines;
                    for (int line = 0; line < kLines; ++line) {
                        lines.push_back({"u" + std::to_string(line), line * 10.0, line * 10.0 + 8,
                                         "line " + std::to_string(line) + " of meeting " + std::to_string(index) +
                                             " about the quarterly budget",
                                         std::nullopt, std::nullopt});
                    }
                    TranscriptArtifacts::save(TranscriptDocument("r" + std::to_string(index), meeting.id(),
                                                                 "microphone", "test-model", "en", std::move(lines)),
                                              archive.create(meeting));
                }
            });
        }
    }

    // The meetings whose transcripts the catalog holds; 0 while there is
    // no catalog or it cannot be read yet.
    std::int64_t cataloguedMeetings() const {
        if (!std::filesystem::exists(catalogFile())) {
            return 0;
        }
        try {
            SQLiteDatabase database(catalogFile(), SQLITE_OPEN_READONLY);
            SQLiteStatement statement = database.prepare("SELECT COUNT(DISTINCT meeting_id) FROM transcripts");
            return statement.step() ? statement.columnInt64(0) : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }

    // The transcript lines the catalog holds; 0 while there is no catalog.
    std::int64_t storedLines() const {
        if (!std::filesystem::exists(catalogFile())) {
            return 0;
        }
        SQLiteDatabase database(catalogFile(), SQLITE_OPEN_READONLY);
        SQLiteStatement statement = database.prepare("SELECT COUNT(*) FROM utterances");
        return statement.step() ? statement.columnInt64(0) : 0;
    }
};

TEST_F(LibraryCatalogueQuitTest, AQuitDuringTheFirstCatalogueEndsAndTheNextStartFinishesIt) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    {
        // The first start prepares the library folder.
        auto preparing = startApplication();
        ASSERT_TRUE(logShows(*preparing, "Library opened at " + library().string()));
        EXPECT_TRUE(endsAfterTerm(*preparing));
        std::filesystem::remove(catalogFile());
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::remove(catalogFile().string() + suffix);
        }
    }
    writeLibrary();

    auto first = startApplication();
    ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
    // The catalogue has begun once its file is there.
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(catalogFile()); }, std::chrono::seconds(60)));
    EXPECT_TRUE(endsAfterTerm(*first));
    // Its lines take the catalogue seconds to store, far longer than a
    // quit that does not wait for them: the application ended short of the
    // whole library, with each meeting it stored whole.
    const std::int64_t afterQuit = cataloguedMeetings();
    RecordProperty("cataloguedAtTheQuit", static_cast<int>(afterQuit));
    EXPECT_LT(afterQuit, kMeetings) << "the quit waited for the whole catalogue";
    EXPECT_EQ(storedLines(), afterQuit * kLines);

    auto second = startApplication();
    ASSERT_TRUE(logShows(*second, "Library opened at " + library().string()));
    EXPECT_TRUE(test::eventually([&] { return cataloguedMeetings() == kMeetings; }, std::chrono::minutes(3)))
        << cataloguedMeetings() << " of " << kMeetings << " catalogued";
    EXPECT_TRUE(endsAfterTerm(*second));
    EXPECT_EQ(cataloguedMeetings(), kMeetings);
    EXPECT_EQ(storedLines(), std::int64_t{kMeetings} * kLines) << "a meeting's lines stored twice or in part";
}

} // namespace
} // namespace mirvak
