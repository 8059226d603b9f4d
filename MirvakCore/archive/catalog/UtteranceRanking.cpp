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
    std::vector<std::int64_t> rowids;
    std::vector<double> lengths;
    // `phrases` values per match.
    std::vector<double> frequencies;
    std::size_t cursor = 0;
    std::string error;

    void readLengths() {
        owner->refreshLengths(*database);
        lengthsCurrent = true;
    }

    // The length of `rowid` from the table in memory, searched forward from
    // the last one found, as the index yields its matches in row id order.
    std::optional<double> knownLength(std::int64_t rowid) {
        const auto& ids = owner->rowids_;
        if (!lengthsCurrent || ids.empty()) {
            return std::nullopt;
        }
        std::size_t from = cursor < ids.size() && ids[cursor] <= rowid ? cursor : 0;
        // Galloping, then a binary search within the last step.
        std::size_t step = 1;
        std::size_t to = from;
        while (to < ids.size() && ids[to] < rowid) {
            from = to;
            to = std::min(ids.size(), to + step);
            step *= 2;
        }
        const auto found = std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                            ids.begin() + static_cast<std::ptrdiff_t>(to), rowid);
        std::size_t index = static_cast<std::size_t>(found - ids.begin());
        if (index < ids.size() && ids[index] == rowid) {
            cursor = index;
            return static_cast<double>(owner->lengths_[index]);
        }
        if (to < ids.size() && ids[to] == rowid) {
            cursor = to;
            return static_cast<double>(owner->lengths_[to]);
        }
        return std::nullopt;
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
        if (query->phrases > 1) {
            query->phraseRows.assign(static_cast<std::size_t>(query->phrases), 0);
            for (int phrase = 0; rc == SQLITE_OK && phrase < query->phrases; ++phrase) {
                rc = api->xQueryPhrase(fts, phrase, &query->phraseRows[static_cast<std::size_t>(phrase)], countRow);
            }
        }
    }
    const std::size_t base = query->frequencies.size();
    query->frequencies.resize(base + static_cast<std::size_t>(query->phrases), 0.0);
    int instances = 0;
    if (rc == SQLITE_OK) {
        rc = api->xInstCount(fts, &instances);
    }
    for (int index = 0; rc == SQLITE_OK && index < instances; ++index) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, index, &phrase, &column, &offset);
        if (rc == SQLITE_OK && phrase >= 0 && phrase < query->phrases) {
            query->frequencies[base + static_cast<std::size_t>(phrase)] += 1.0;
        }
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

std::string utteranceIndexState(SQLiteDatabase& database) {
    SQLiteStatement statement = database.prepare("SELECT hex(block) FROM utterances_data WHERE id=10");
    return statement.step() ? statement.columnText(0) : std::string();
}

UtteranceRanking::Query* UtteranceRanking::currentQuery() const {
    return query_;
}

void UtteranceRanking::registerFunction(SQLiteDatabase& database) {
    if (registeredOn_ == database.handle()) {
        return;
    }
    fts5_api* api = fullTextApi(database.handle());
    const int rc = api->xCreateFunction(api, kFunctionName, this, gatherMatch, nullptr);
    if (rc != SQLITE_OK) {
        throw SQLiteError(rc, sqlite3_errstr(rc));
    }
    registeredOn_ = database.handle();
    lengthsRead_ = false;
    rowids_.clear();
    lengths_.clear();
}

void UtteranceRanking::refreshLengths(SQLiteDatabase& database) {
    std::string state = utteranceIndexState(database);
    if (lengthsRead_ && state == lengthsState_) {
        return;
    }
    rowids_.clear();
    lengths_.clear();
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
        lengths_.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX)));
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
    // Lengths read for an earlier search serve this one only while the
    // index is unchanged.
    if (lengthsRead_) {
        query.lengthsCurrent = utteranceIndexState(database) == lengthsState_;
    }
    struct Current {
        UtteranceRanking& ranking;
        ~Current() { ranking.query_ = nullptr; }
    } current{*this};
    query_ = &query;
    {
        SQLiteStatement statement = database.prepare(std::string("SELECT ") + kFunctionName +
                                                     "(utterances) FROM utterances WHERE utterances MATCH ?");
        statement.bindText(1, expression);
        while (statement.step()) {
        }
    }

    std::vector<Scored> scored;
    if (query.rowids.empty()) {
        return scored;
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
