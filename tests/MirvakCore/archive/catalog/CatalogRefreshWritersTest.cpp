// Refresh beside other writers: a caller already inside the catalog's
// lock, and other connections that change the catalog while the library
// is being read.
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <functional>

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

} // namespace
} // namespace mirvak::test
