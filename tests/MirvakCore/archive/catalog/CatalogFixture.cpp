#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include "MirvakCore/platform/SQLiteStatement.h"

#include <sqlite3.h>

namespace mirvak::test {

CatalogFixture::CatalogFixture() : file(folder.path() / "support" / "catalog.sqlite") {
    catalog = std::make_unique<Catalog>(file);
    raw = std::make_unique<SQLiteDatabase>(file, SQLITE_OPEN_READWRITE);
    raw->setBusyTimeout(std::chrono::milliseconds(3000));
}

ProcessingRequest CatalogFixture::request(const std::string& meetingID, const std::string& sourceID) {
    return ProcessingRequest(ProcessingKind::transcription, meetingID, "/library/2024/03/05/20240305T101507Z_" + meetingID,
                             sourceID, "input-fingerprint", "base.en", "model-fingerprint", "en");
}

Meeting CatalogFixture::meeting(const std::string& title, double start, std::optional<MeetingProvider> provider) {
    Meeting meeting(title, 100, {Source{"mic", "Microphone", "microphone"}});
    meeting.startedAt = Date{start};
    meeting.state = SessionState::finalized;
    if (provider) {
        const std::string raw(toString(*provider));
        const MeetingEvidence evidence("browser:chrome:default:7", *provider, "meeting-1", MeetingSignal::joined, title,
                                       raw + "-dom/1.0", "in call",
                                       DetectionTarget{"com.google.Chrome", std::nullopt, std::nullopt, 7, title, std::nullopt, true},
                                       Date{start});
        meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
    }
    return meeting;
}

TranscriptDocument CatalogFixture::revision(const std::string& id, const std::string& meetingID,
                                            const std::string& sourceID, const std::vector<std::string>& texts,
                                            double created, std::optional<std::string> parent) {
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        utterances.push_back(TranscriptUtterance{"u" + std::to_string(index + 1), static_cast<double>(index),
                                                 static_cast<double>(index) + 0.5, texts[index], std::nullopt,
                                                 std::nullopt});
    }
    TranscriptDocument document(id, meetingID, sourceID, "base.en", "en", std::move(utterances));
    document.createdAt = Date{created};
    document.parentVersionID = std::move(parent);
    return document;
}

std::vector<std::string> CatalogFixture::column(const std::string& sql) {
    std::vector<std::string> values;
    SQLiteStatement statement = raw->prepare(sql);
    while (statement.step()) {
        values.push_back(statement.columnText(0));
    }
    return values;
}

std::map<std::string, std::string> CatalogFixture::storedRecords() {
    std::map<std::string, std::string> records;
    SQLiteStatement statement = raw->prepare("SELECT id,record FROM processing_jobs");
    while (statement.step()) {
        records.emplace(statement.columnText(0), statement.columnText(1));
    }
    return records;
}

ProcessingJob CatalogFixture::storedJob(const std::string& id) {
    auto records = storedRecords();
    auto found = records.find(id);
    if (found == records.end()) {
        ADD_FAILURE() << "no stored job " << id;
        return {};
    }
    return ProcessingJob::decodeRecord(found->second);
}

std::int64_t CatalogFixture::count(const std::string& sql) {
    SQLiteStatement statement = raw->prepare(sql);
    EXPECT_TRUE(statement.step());
    return statement.columnInt64(0);
}

void CatalogFixture::putRecord(const std::string& id, const std::string& record) {
    SQLiteStatement statement = raw->prepare("INSERT OR REPLACE INTO processing_jobs(id,record) VALUES(?,?)");
    statement.bindText(1, id);
    statement.bindText(2, record);
    statement.step();
}

CatalogError catalogErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "threw something else: " << other.what();
        return CatalogError::invalid("<other error>");
    }
    ADD_FAILURE() << "threw nothing";
    return CatalogError::invalid("<nothing thrown>");
}

} // namespace mirvak::test
