// Meeting rows and transcript revisions of `Catalog`.
#include "MirvakCore/archive/catalog/Catalog.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/Sha256.h"

#include <sqlite3.h>

#include <cmath>
#include <set>

namespace mirvak {

namespace {

// Writes meeting rows, transcript revision rows and searchable utterance text into the SQLite
// catalog. Revision rows accumulate under content fingerprints, while indexing a revision replaces
// the utterances of its whole source, so the revision indexed last supplies the text. Single
// revisions and recovery snapshots both pass through indexRevision inside a write transaction. A
// snapshot is validated in full before its transaction begins.
constexpr const char* kUpsertMeeting =
    "INSERT INTO meetings(id,title,directory,started,provider,state) VALUES(?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE "
    "SET title=excluded.title,directory=excluded.directory,started=excluded.started,provider=excluded.provider,"
    "state=excluded.state";
// Leaves an existing row entirely untouched, whereas the upsert above overwrites every column
// except the id.
constexpr const char* kEnsureMeeting =
    "INSERT INTO meetings(id,title,directory,started,provider,state) VALUES(?,?,?,?,?,?) ON CONFLICT(id) DO NOTHING";
constexpr const char* kInsertUtterance =
    "INSERT INTO utterances(text,meeting_id,source_id,transcript_id,utterance_id,start,end) VALUES(?,?,?,?,?,?,?)";

// Gives no value when the meeting has no detection, which writeMeeting stores as NULL.
std::optional<std::string> detectedProvider(const Meeting& meeting) {
    if (!meeting.detection) {
        return std::nullopt;
    }
    return std::string(toString(meeting.detection->evidence.provider));
}

} // namespace

// Both statements passed as sql must take the same six parameters in the order bound here: id,
// title, directory, started, provider, state.
void Catalog::writeMeeting(const char* sql, const Meeting& meeting, const std::filesystem::path& directory,
                           const std::optional<std::string>& provider) {
    std::lock_guard guard(lock_);
    // SQLite turns a bound NaN into NULL, so a non-finite date is refused before it reaches the
    // row.
    if (!std::isfinite(meeting.startedAt.secondsSince1970)) {
        throw CatalogError::invalid("Meeting start date is invalid");
    }
    // An explicit provider wins over the detected one. When neither exists, an upsert replaces a
    // provider stored earlier with NULL.
    std::optional<std::string> stored = provider ? provider : detectedProvider(meeting);
    execute(sql, {Value::text(meeting.id()), Value::text(meeting.title()), Value::text(directory.string()),
                  Value::number(meeting.startedAt.secondsSince1970),
                  stored ? Value::text(*stored) : Value::null(), Value::text(std::string(toString(meeting.state)))});
}

void Catalog::upsert(const Meeting& meeting, const std::filesystem::path& directory,
                     const std::optional<std::string>& provider) {
    writeMeeting(kUpsertMeeting, meeting, directory, provider);
}

void Catalog::ensureMeeting(const Meeting& meeting, const std::filesystem::path& directory) {
    writeMeeting(kEnsureMeeting, meeting, directory, std::nullopt);
}

// Hashes the compact JSON of a validated transcript. The slash style is part of the hashed bytes,
// so changing it would give unchanged revisions new fingerprints, and insertTranscriptRow would
// then reject them as reused IDs.
std::string Catalog::fingerprint(const TranscriptDocument& transcript) {
    transcript.validate();
    return sha256Hex(json::compact(nlohmann::json(transcript), json::SlashStyle::escaped));
}

// Repeating the same ID with the same fingerprint changes nothing; the same ID with another
// fingerprint throws. This keeps a catalogued revision immutable.
void Catalog::insertTranscriptRow(const TranscriptDocument& transcript, const std::string& fingerprint) {
    const std::optional<std::string> catalogued =
        lastText("SELECT fingerprint FROM transcripts WHERE id=?", {Value::text(transcript.id)});
    if (catalogued && *catalogued != fingerprint) {
        throw CatalogError::invalid("An immutable transcript revision ID was reused with different content");
    }
    execute("INSERT INTO transcripts(id,meeting_id,source_id,created,parent_id,model,language,fingerprint) "
            "VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(id) DO NOTHING",
            {Value::text(transcript.id), Value::text(transcript.meetingID), Value::text(transcript.sourceID),
             Value::number(transcript.createdAt.secondsSince1970),
             transcript.parentVersionID ? Value::text(*transcript.parentVersionID) : Value::null(),
             Value::text(transcript.model), Value::text(transcript.language), Value::text(fingerprint)});
}

void Catalog::insertUtterances(const TranscriptDocument& transcript, std::vector<std::int64_t>* rowids) {
    if (transcript.utterances.empty()) {
        return;
    }
    SQLiteDatabase& database = connection();
    try {
        // Prepared once and reused for every utterance of the revision.
        SQLiteStatement statement = database.prepare(kInsertUtterance);
        // Parameters 2 to 4 are the same for the whole revision and are bound once. The loop
        // rebinds only 1 and 5 to 7, relying on reset keeping the other bindings, as SQLite does.
        statement.bindText(2, transcript.meetingID);
        statement.bindText(3, transcript.sourceID);
        statement.bindText(4, transcript.id);
        for (const TranscriptUtterance& utterance : transcript.utterances) {
            statement.bindText(1, utterance.text);
            statement.bindText(5, utterance.id);
            statement.bindDouble(6, utterance.start);
            statement.bindDouble(7, utterance.end);
            statement.step();
            statement.reset();
            if (rowids != nullptr) {
                // The rowid must be read before another insert on this connection replaces it. The
                // vector receives rowids in utterance order, appended after whatever it already
                // holds.
                rowids->push_back(sqlite3_last_insert_rowid(database.handle()));
            }
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
}

void Catalog::insertRevision(const TranscriptDocument& transcript, const std::string& fingerprint,
                             std::vector<std::int64_t>* utteranceRowids) {
    insertTranscriptRow(transcript, fingerprint);
    if (utteranceRowids != nullptr) {
        insertUtterances(transcript, utteranceRowids);
    }
}

// Makes this revision the source's current text. The fingerprint step validates the document, and
// the row insert rejects a reused ID, both before the old utterances are deleted.
void Catalog::indexRevision(const TranscriptDocument& transcript) {
    std::lock_guard guard(lock_);
    const std::string print = fingerprint(transcript);
    connection();
    insertTranscriptRow(transcript, print);
    // Deletes by meeting and source, not by transcript, so utterances of other revisions go too
    // while their transcript rows stay. A revision without utterances leaves the source with no
    // text.
    execute("DELETE FROM utterances WHERE meeting_id=? AND source_id=?",
            {Value::text(transcript.meetingID), Value::text(transcript.sourceID)});
    insertUtterances(transcript);
}

void Catalog::index(const TranscriptDocument& transcript) {
    transcript.validate();
    inWriteTransaction([&](SQLiteDatabase&) { indexRevision(transcript); });
}

// Returns true when the whole lineage was indexed, and false, with nothing written, when the
// catalog holds a revision of this source that the snapshot lacks. An empty or badly ordered
// lineage throws.
bool Catalog::indexRecoverySnapshot(const std::vector<TranscriptDocument>& lineage) {
    if (lineage.empty()) {
        throw CatalogError::invalid("Transcript recovery snapshot is empty");
    }
    const TranscriptDocument& root = lineage.front();
    std::set<std::string> earlier;
    for (const TranscriptDocument& document : lineage) {
        document.validate();
        bool belongs = document.meetingID == root.meetingID && document.sourceID == root.sourceID;
        // Parents must precede their children: [A, B with parent A] passes, but [B with parent A,
        // A] fails at B because A has not been seen yet. A repeated ID fails as well.
        bool parentEarlier = !document.parentVersionID || earlier.contains(*document.parentVersionID);
        if (!belongs || !parentEarlier || earlier.contains(document.id)) {
            throw CatalogError::invalid("Transcript recovery snapshot has mixed sources or invalid lineage order");
        }
        earlier.insert(document.id);
    }

    bool indexed = false;
    inWriteTransaction([&](SQLiteDatabase& database) {
        // Cleared again so that the result reflects only the latest run of this body.
        indexed = false;
        try {
            SQLiteStatement statement = database.prepare("SELECT id FROM transcripts WHERE meeting_id=? AND source_id=?");
            bind({Value::text(root.meetingID), Value::text(root.sourceID)}, statement);
            while (statement.step()) {
                // By now the set holds every ID of the lineage. With A and C catalogued and a
                // snapshot of [A, B], C is not found and the indexing stops.
                if (!earlier.contains(statement.columnText(0))) {
                    // The catalog knows a revision the snapshot lacks.
                    return;
                }
            }
        } catch (const SQLiteError& error) {
            throw CatalogError::sqlite(error.description(), error.code());
        }
        // Order matters, since each pass replaces the source's utterances: after [A, B], both
        // revisions have rows but only B's text remains.
        for (const TranscriptDocument& document : lineage) {
            indexRevision(document);
        }
        indexed = true;
    });
    return indexed;
}

} // namespace mirvak
