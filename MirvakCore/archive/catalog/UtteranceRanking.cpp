#include "MirvakCore/archive/catalog/UtteranceRanking.h"

#include "MirvakCore/platform/SQLiteError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace mirvak {

namespace {

constexpr const char* kFunctionName = "mirvak_utterance_rank";
// Below this many matches the index's own size lookups cost less than
// reading every length; a search for a rare word never reads them.
constexpr std::size_t kMatchesBeforeReadingLengths = 2048;
// Phrases whose number of rows is kept between searches.
constexpr std::size_t kRememberedPhrases = 4096;
// A row id without a row in the dense table.
constexpr std::uint32_t kNoLength = UINT32_MAX;

// SQLite's variable-length integer: big-endian groups of seven bits, the
// high bit set on every byte but the last; a ninth byte carries eight.
std::optional<std::uint64_t> readVarint(const unsigned char*& at, const unsigned char* end) {
    std::uint64_t value = 0;
    for (int index = 0; index < 9; ++index) {
        if (at == end) {
            return std::nullopt;
        }
        const unsigned char byte = *at++;
        if (index == 8) {
            return (value << 8) | byte;
        }
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    return value;
}

fts5_api* fullTextApi(sqlite3* handle) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
        throw SQLiteError(sqlite3_errcode(handle), sqlite3_errmsg(handle));
    }
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (api == nullptr || api->iVersion < 2) {
        throw SQLiteError(SQLITE_ERROR, "The full-text index's extension interface is not available.");
    }
    return api;
}

// The quoted phrases of an expression that joins quoted phrases with
// AND, as the catalog writes it; empty for anything else.
std::vector<std::string> phrasesOf(const std::string& expression) {
    std::vector<std::string> phrases;
    std::size_t at = 0;
    while (at < expression.size()) {
        if (!phrases.empty()) {
            if (expression.compare(at, 5, " AND ") != 0) {
                return {};
            }
            at += 5;
        }
        if (at >= expression.size() || expression[at] != '"') {
            return {};
        }
        std::size_t end = at + 1;
        while (true) {
            end = expression.find('"', end);
            if (end == std::string::npos) {
                return {};
            }
            if (end + 1 < expression.size() && expression[end + 1] == '"') {
                end += 2;
                continue;
            }
            break;
        }
        phrases.push_back(expression.substr(at, end + 1 - at));
        at = end + 1;
    }
    return phrases;
}

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* count) {
    ++*static_cast<std::int64_t*>(count);
    return SQLITE_OK;
}

} // namespace

struct UtteranceRanking::Query {
    UtteranceRanking* owner = nullptr;
    SQLiteDatabase* database = nullptr;
    bool started = false;
    bool lengthsCurrent = false;
    int phrases = 0;
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    // Rows holding each phrase; counted only for more than one phrase,
    // since a single phrase's rows are exactly the matches.
    std::vector<std::int64_t> phraseRows;
    // The expression's phrases as written, when it could be read.
    std::vector<std::string> phraseTexts;
    std::vector<std::int64_t> rowids;
    std::vector<double> lengths;
    // `phrases` values per match.
    std::vector<double> frequencies;
    std::string error;

    // How many rows hold each phrase, remembered from earlier searches of
    // the same index where possible.
    int countPhraseRows(const Fts5ExtensionApi* api, Fts5Context* fts) {
        const bool named = phraseTexts.size() == static_cast<std::size_t>(phrases);
        phraseRows.assign(static_cast<std::size_t>(phrases), 0);
        int rc = SQLITE_OK;
        for (int phrase = 0; rc == SQLITE_OK && phrase < phrases; ++phrase) {
            const auto index = static_cast<std::size_t>(phrase);
            const auto known = named ? owner->phraseRows_.find(phraseTexts[index]) : owner->phraseRows_.end();
            if (known != owner->phraseRows_.end()) {
                phraseRows[index] = known->second;
                continue;
            }
            rc = api->xQueryPhrase(fts, phrase, &phraseRows[index], countRow);
            if (rc == SQLITE_OK && named) {
                owner->rememberPhraseRows(phraseTexts[index], phraseRows[index]);
            }
        }
        return rc;
    }

    void readLengths() {
        owner->refreshLengths(*database);
        lengthsCurrent = true;
    }

    // The length of `rowid` from the table in memory.
    std::optional<double> knownLength(std::int64_t rowid) const {
        if (!lengthsCurrent) {
            return std::nullopt;
        }
        if (!owner->denseLengths_.empty()) {
            if (rowid < owner->firstRowid_ ||
                rowid - owner->firstRowid_ >= static_cast<std::int64_t>(owner->denseLengths_.size())) {
                return std::nullopt;
            }
            const std::uint32_t length = owner->denseLengths_[static_cast<std::size_t>(rowid - owner->firstRowid_)];
            return length == kNoLength ? std::nullopt : std::optional<double>(static_cast<double>(length));
        }
        const auto& ids = owner->rowids_;
        const auto found = std::lower_bound(ids.begin(), ids.end(), rowid);
        if (found == ids.end() || *found != rowid) {
            return std::nullopt;
        }
        return static_cast<double>(owner->lengths_[static_cast<std::size_t>(found - ids.begin())]);
    }
};

namespace {

void gatherMatch(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
    auto* owner = static_cast<UtteranceRanking*>(api->xUserData(fts));
    UtteranceRanking::Query* query = owner ? owner->currentQuery() : nullptr;
    if (query == nullptr) {
        sqlite3_result_error(context, "The utterance ranking runs only inside a catalog search.", -1);
        return;
    }
    int rc = SQLITE_OK;
    if (!query->started) {
        query->started = true;
        query->phrases = api->xPhraseCount(fts);
        rc = api->xRowCount(fts, &query->rows);
        if (rc == SQLITE_OK) {
            rc = api->xColumnTotalSize(fts, -1, &query->tokens);
        }
        if (rc == SQLITE_OK && query->phrases > 1) {
            rc = query->countPhraseRows(api, fts);
        }
    }
    const std::size_t base = query->frequencies.size();
    query->frequencies.resize(base + static_cast<std::size_t>(query->phrases), 0.0);
    // Each phrase's positions in this row: the instances the index's own
    // function counts, without building its array of all of them.
    for (int phrase = 0; rc == SQLITE_OK && phrase < query->phrases; ++phrase) {
        Fts5PhraseIter iterator;
        int column = 0;
        int offset = 0;
        double count = 0.0;
        rc = api->xPhraseFirst(fts, phrase, &iterator, &column, &offset);
        while (rc == SQLITE_OK && column >= 0) {
            count += 1.0;
            api->xPhraseNext(fts, &iterator, &column, &offset);
        }
        query->frequencies[base + static_cast<std::size_t>(phrase)] = count;
    }
    const std::int64_t rowid = api->xRowid(fts);
    if (rc == SQLITE_OK && !query->lengthsCurrent && query->rowids.size() == kMatchesBeforeReadingLengths) {
        try {
            query->readLengths();
        } catch (const std::exception& error) {
            query->error = error.what();
            rc = SQLITE_ERROR;
        }
    }
    std::optional<double> length;
    if (rc == SQLITE_OK) {
        length = query->knownLength(rowid);
    }
    if (rc == SQLITE_OK && !length) {
        int tokens = 0;
        rc = api->xColumnSize(fts, -1, &tokens);
        length = static_cast<double>(tokens);
    }
    if (rc != SQLITE_OK) {
        if (query->error.empty()) {
            sqlite3_result_error_code(context, rc);
        } else {
            sqlite3_result_error(context, query->error.c_str(), -1);
        }
        return;
    }
    query->rowids.push_back(rowid);
    query->lengths.push_back(*length);
    sqlite3_result_null(context);
}

} // namespace

void UtteranceRanking::rememberPhraseRows(const std::string& phrase, std::int64_t rows) {
    // Typing asks for the same few words again and again; a bound keeps a
    // long session from growing the table.
    if (phraseRows_.size() >= kRememberedPhrases) {
        phraseRows_.clear();
    }
    phraseRows_[phrase] = rows;
}

std::string utteranceIndexState(SQLiteDatabase& database) {
    SQLiteStatement statement = database.prepare("SELECT hex(block) FROM utterances_data WHERE id=10");
    return statement.step() ? statement.columnText(0) : std::string();
}

UtteranceRanking::Query* UtteranceRanking::currentQuery() const {
    return query_;
}

UtteranceRanking::Reused::~Reused() {
    sqlite3_reset(statement_.handle());
}

SQLiteStatement& UtteranceRanking::prepared(SQLiteDatabase& database, const std::string& sql) {
    registerFunction(database);
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        found = statements_.emplace(sql, database.prepare(sql)).first;
    }
    sqlite3_reset(found->second.handle());
    sqlite3_clear_bindings(found->second.handle());
    return found->second;
}

void UtteranceRanking::forget() {
    statements_.clear();
    registeredOn_ = nullptr;
    lengthsRead_ = false;
    rowids_.clear();
    lengths_.clear();
    denseLengths_.clear();
    phraseRows_.clear();
    phraseRowsState_.clear();
}

void UtteranceRanking::registerFunction(SQLiteDatabase& database) {
    if (registeredOn_ == database.handle()) {
        return;
    }
    statements_.clear();
    fts5_api* api = fullTextApi(database.handle());
    const int rc = api->xCreateFunction(api, kFunctionName, this, gatherMatch, nullptr);
    if (rc != SQLITE_OK) {
        throw SQLiteError(rc, sqlite3_errstr(rc));
    }
    registeredOn_ = database.handle();
    lengthsRead_ = false;
    rowids_.clear();
    lengths_.clear();
    denseLengths_.clear();
}

void UtteranceRanking::refreshLengths(SQLiteDatabase& database) {
    std::string state = utteranceIndexState(database);
    if (lengthsRead_ && state == lengthsState_) {
        return;
    }
    rowids_.clear();
    lengths_.clear();
    denseLengths_.clear();
    lengthsRead_ = false;
    SQLiteStatement statement = database.prepare("SELECT id,sz FROM utterances_docsize ORDER BY id");
    while (statement.step()) {
        const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement.handle(), 1));
        const auto* end = data + sqlite3_column_bytes(statement.handle(), 1);
        std::uint64_t total = 0;
        while (data != nullptr && data != end) {
            const auto value = readVarint(data, end);
            if (!value) {
                break;
            }
            total += *value;
        }
        rowids_.push_back(statement.columnInt64(0));
        lengths_.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kNoLength - 1)));
    }
    // Row ids of a full-text table are mostly consecutive: then a table
    // indexed by row id answers each match with one read.
    if (!rowids_.empty()) {
        const std::int64_t span = rowids_.back() - rowids_.front() + 1;
        if (span <= static_cast<std::int64_t>(rowids_.size()) * 4 + 65536) {
            firstRowid_ = rowids_.front();
            denseLengths_.assign(static_cast<std::size_t>(span), kNoLength);
            for (std::size_t index = 0; index < rowids_.size(); ++index) {
                denseLengths_[static_cast<std::size_t>(rowids_[index] - firstRowid_)] = lengths_[index];
            }
            rowids_.clear();
            rowids_.shrink_to_fit();
            lengths_.clear();
            lengths_.shrink_to_fit();
        }
    }
    lengthsState_ = std::move(state);
    lengthsRead_ = true;
    ++lengthReads_;
}

std::vector<UtteranceRanking::Scored> UtteranceRanking::score(SQLiteDatabase& database, const std::string& expression) {
    registerFunction(database);
    Query query;
    query.owner = this;
    query.database = &database;
    query.phraseTexts = phrasesOf(expression);
    // What was read for earlier searches serves this one only while the
    // index is unchanged.
    const std::string state = utteranceIndexState(database);
    query.lengthsCurrent = lengthsRead_ && state == lengthsState_;
    if (state != phraseRowsState_) {
        phraseRows_.clear();
        phraseRowsState_ = state;
    }
    struct Current {
        UtteranceRanking& ranking;
        ~Current() { ranking.query_ = nullptr; }
    } current{*this};
    query_ = &query;
    {
        Reused statement(prepared(database, std::string("SELECT ") + kFunctionName +
                                                "(utterances) FROM utterances WHERE utterances MATCH ?"));
        statement->bindText(1, expression);
        while (statement->step()) {
        }
    }

    std::vector<Scored> scored;
    if (query.rowids.empty()) {
        return scored;
    }
    if (query.phrases == 1 && query.phraseTexts.size() == 1) {
        rememberPhraseRows(query.phraseTexts[0], static_cast<std::int64_t>(query.rowids.size()));
    }
    // The arithmetic and its order are those of the index's bm25, so that
    // the scores, and with them every tie, are the same to the last bit.
    const double k1 = 1.2;
    const double b = 0.75;
    const double averageLength = static_cast<double>(query.tokens) / static_cast<double>(query.rows);
    std::vector<double> inverseFrequency(static_cast<std::size_t>(query.phrases));
    for (std::size_t phrase = 0; phrase < inverseFrequency.size(); ++phrase) {
        const std::int64_t rows = query.phrases > 1 ? query.phraseRows[phrase]
                                                    : static_cast<std::int64_t>(query.rowids.size());
        double idf = std::log((query.rows - rows + 0.5) / (rows + 0.5));
        if (idf <= 0.0) {
            idf = 1e-6;
        }
        inverseFrequency[phrase] = idf;
    }
    scored.reserve(query.rowids.size());
    const std::size_t phrases = inverseFrequency.size();
    for (std::size_t match = 0; match < query.rowids.size(); ++match) {
        const double length = query.lengths[match];
        double score = 0.0;
        for (std::size_t phrase = 0; phrase < phrases; ++phrase) {
            const double frequency = query.frequencies[match * phrases + phrase];
            score += inverseFrequency[phrase] *
                     ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * length / averageLength)));
        }
        scored.push_back({-1.0 * score, query.rowids[match]});
    }
    return scored;
}

} // namespace mirvak
