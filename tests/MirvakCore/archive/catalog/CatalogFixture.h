#pragma once

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A catalog file in a temporary folder, opened as the application does,
// plus a second plain connection to the same file for looking at the rows
// behind the catalog's back.
class CatalogFixture : public ::testing::Test {
protected:
    CatalogFixture();

    // A valid transcription request for meeting `meetingID`.
    static ProcessingRequest request(const std::string& meetingID = "M1", const std::string& sourceID = "mic");

    // A finished meeting started at `start` (seconds since 1970), started
    // by detection on `provider` when one is given.
    static Meeting meeting(const std::string& title, double start,
                           std::optional<MeetingProvider> provider = std::nullopt);
    // A revision of `sourceID` with one utterance per text, a second apart.
    static TranscriptDocument revision(const std::string& id, const std::string& meetingID,
                                       const std::string& sourceID, const std::vector<std::string>& texts,
                                       double created, std::optional<std::string> parent = std::nullopt);

    // Column 0 of every row of a query, as text.
    std::vector<std::string> column(const std::string& sql);

    // The stored record text of each job, by id.
    std::map<std::string, std::string> storedRecords();
    ProcessingJob storedJob(const std::string& id);
    std::int64_t count(const std::string& sql);
    // Writes a record as stored text, bypassing the catalog.
    void putRecord(const std::string& id, const std::string& record);

    TemporaryFolder folder;
    std::filesystem::path file;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<SQLiteDatabase> raw;
};

// Runs `body` and returns the CatalogError it throws (failing the test
// when it throws nothing or something else).
CatalogError catalogErrorOf(const std::function<void()>& body);

} // namespace mirvak::test
