/*
 * Builds real meetings and transcript revisions on disk and reads results back for the catalog
 * service tests. Meetings go through Archive and revisions through TranscriptArtifacts, while row
 * counts come from a separate read-only SQLite connection, so they reflect what the catalog file
 * holds and not what a service remembers. A revision needs a meeting folder made earlier by
 * addMeeting, because its meeting id is read from there.
 */
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/SQLiteDatabase.h"

#include <cmath>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace mirvak::test {

namespace fs = std::filesystem;

fs::path LibraryFixture::addMeeting(const std::string& title, SessionState state) const {
    Meeting meeting(title, 100.0,
                    {Source{"meeting_view", "Meeting window", "video"},
                     Source{"application_audio", "Application audio", "audio"},
                     Source{"mic/main", "Built-in microphone", "microphone"}},
                    std::string("mic/main"));
    meeting.state = state;
    return archive().create(meeting);
}

TranscriptDocument LibraryFixture::addRevision(const fs::path& folder, const std::string& id,
                                             const std::vector<std::string>& texts) const {
    std::vector<TranscriptUtterance> utterances;
    double start = 0;
    // Passages start one second apart and last half a second: the second text becomes "u2", from
    // 1.0 to 1.5.
    for (std::size_t i = 0; i < texts.size(); ++i, start += 1) {
        utterances.push_back({"u" + std::to_string(i + 1), start, start + 0.5, texts[i], std::nullopt, std::nullopt});
    }
    TranscriptDocument document(id, meetingAt(folder).id(), "mic/main", "whisper-small", "en", utterances);
    // Drops the fraction of a second before saving, so the returned document and the saved one
    // carry the same time.
    document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
    TranscriptArtifacts::save(document, folder);
    return document;
}

std::int64_t LibraryFixture::catalogRows(const fs::path& catalog, const std::string& table,
                                         const std::string& meetingID) {
    SQLiteDatabase database(catalog, SQLITE_OPEN_READONLY);
    // The meetings table is keyed by the meeting's own id; the other tables refer to it through
    // meeting_id. Identifiers cannot be bound as parameters, so the table name is joined into the
    // text and must be a fixed name from the test.
    const std::string column = table == "meetings" ? "id" : "meeting_id";
    SQLiteStatement statement = database.prepare("SELECT count(*) FROM " + table + " WHERE " + column + " = ?");
    statement.bindText(1, meetingID);
    // An aggregate without GROUP BY yields exactly one row, so a single step is enough and an
    // unknown meeting counts as 0.
    statement.step();
    return statement.columnInt64(0);
}

std::string LibraryFixture::readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void LibraryFixture::writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

// ADD_FAILURE is used because FAIL returns without a value and cannot appear in a function that
// returns a string. After a recorded failure the caller gets an empty text and goes on.
std::string LibraryFixture::catalogMessage(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.description();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace mirvak::test
