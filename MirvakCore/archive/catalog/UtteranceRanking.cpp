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
// What the phrases kept in memory may take together, and the least share
// of the rows a phrase must match to be kept (below it, a bit per row costs
// more than the walk through the index that it saves).
constexpr std::size_t kKeptPhraseBytes = 32u << 20;
constexpr std::int64_t kRowsPerKeptMatch = 128;
// The least share of the rows a phrase met beside others must match to be
// read alone for keeping: reading it costs a walk through all its rows,
// which the index's intersection with a rarer phrase mostly skips.
constexpr std::int64_t kRowsPerMatchReadAlone = 32;
// A count of instances that does not fit the count table's byte.
constexpr std::uint8_t kLargeCount = UINT8_MAX;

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

// The arithmetic and its order are those of the index's bm25, so that the
// scores, and with them every tie, are the same to the last bit; both ways
// of finding the matches score them here.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

std::vector<double> inverseFrequencies(std::int64_t rows, const std::vector<std::int64_t>& phraseRows) {
    std::vector<double> inverse;
    inverse.reserve(phraseRows.size());
    for (const std::int64_t holding : phraseRows) {
        double idf = std::log((static_cast<double>(rows - holding) + 0.5) / (static_cast<double>(holding) + 0.5));
        if (idf <= 0.0) {
            idf = 1e-6;
        }
        inverse.push_back(idf);
    }
    return inverse;
}

// What one phrase adds to a match's score.
double phraseScore(double inverseFrequency, double frequency, double length, double averageLength) {
    return inverseFrequency * ((frequency * (kK1 + 1.0)) / (frequency + kK1 * (1 - kB + kB * length / averageLength)));
}

double matchScore(const double* frequencies, const std::vector<double>& inverseFrequency, double length,
                  double averageLength) {
    double score = 0.0;
    for (std::size_t phrase = 0; phrase < inverseFrequency.size(); ++phrase) {
        score += phraseScore(inverseFrequency[phrase], frequencies[phrase], length, averageLength);
    }
    return -1.0 * score;
}

// What a phrase adds to the score of a match that holds it once, by the
// match's length: most matches of a common word hold it once, and their
// lengths are few. The same function computes the table and the rest, so
// that every score is the one computed without it.
class SingleInstanceScores {
public:
    static constexpr std::uint32_t kLengths = 1024;
    SingleInstanceScores(double inverseFrequency, double averageLength)
        : inverseFrequency_(inverseFrequency), averageLength_(averageLength), known_(kLengths, false),
          scores_(kLengths) {}
    double operator()(double frequency, std::uint32_t length) {
        if (frequency != 1.0 || length >= kLengths) {
            return phraseScore(inverseFrequency_, frequency, static_cast<double>(length), averageLength_);
        }
        if (!known_[length]) {
            scores_[length] = phraseScore(inverseFrequency_, 1.0, static_cast<double>(length), averageLength_);
            known_[length] = true;
        }
        return scores_[length];
    }

private:
    double inverseFrequency_;
    double averageLength_;
    std::vector<bool> known_;
    std::vector<double> scores_;
};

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
    forgetPostings();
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
    forgetPostings();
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

struct UtteranceRanking::Postings {
    // One bit per row of the dense length table, set where the phrase
    // occurs; the set bits before each word of `bits`; the number of
    // instances of each match in row id order, `kLargeCount` meaning that
    // `largeCounts` holds it.
    std::vector<std::uint64_t> bits;
    std::vector<std::uint32_t> ranks;
    std::vector<std::uint8_t> counts;
    std::unordered_map<std::int64_t, std::uint32_t> largeCounts;
    std::int64_t rows = 0;
    std::uint64_t lastUse = 0;

    std::size_t bytes() const {
        return bits.size() * sizeof(std::uint64_t) + ranks.size() * sizeof(std::uint32_t) + counts.size() +
               largeCounts.size() * 32;
    }

    // The instances of the match at bit `bit` of word `word`, which is set.
    double count(std::size_t word, unsigned bit, std::int64_t rowid) const {
        const std::uint64_t before = bit == 0 ? 0 : bits[word] & (~std::uint64_t{0} >> (64 - bit));
        const std::uint8_t small = counts[ranks[word] + static_cast<std::size_t>(__builtin_popcountll(before))];
        return small == kLargeCount ? static_cast<double>(largeCounts.at(rowid)) : static_cast<double>(small);
    }
};

UtteranceRanking::UtteranceRanking() = default;
UtteranceRanking::~UtteranceRanking() = default;

void UtteranceRanking::forgetPostings() {
    postings_.clear();
    postingsBytes_ = 0;
    postingsState_.clear();
}

bool UtteranceRanking::worthKeeping(std::int64_t rows) const {
    return !denseLengths_.empty() && rows >= static_cast<std::int64_t>(kMatchesBeforeReadingLengths) &&
           rows >= static_cast<std::int64_t>(denseLengths_.size()) / kRowsPerKeptMatch;
}

void UtteranceRanking::keepPostings(const std::string& phrase, const Query& query) {
    // Only what the dense length table describes, for the same index.
    if (!query.lengthsCurrent || query.phrases != 1 || lengthsState_ != postingsState_ ||
        !worthKeeping(static_cast<std::int64_t>(query.rowids.size()))) {
        return;
    }
    auto kept = std::make_unique<Postings>();
    const std::size_t span = denseLengths_.size();
    kept->bits.assign((span + 63) / 64, 0);
    kept->counts.reserve(query.rowids.size());
    std::int64_t previous = INT64_MIN;
    for (std::size_t match = 0; match < query.rowids.size(); ++match) {
        const std::int64_t rowid = query.rowids[match];
        // The index yields rows in ascending order; anything else is not
        // what the table below can hold.
        if (rowid <= previous || rowid < firstRowid_ || rowid - firstRowid_ >= static_cast<std::int64_t>(span) ||
            denseLengths_[static_cast<std::size_t>(rowid - firstRowid_)] == kNoLength) {
            return;
        }
        previous = rowid;
        const auto position = static_cast<std::size_t>(rowid - firstRowid_);
        kept->bits[position / 64] |= std::uint64_t{1} << (position % 64);
        const double count = query.frequencies[match];
        if (count < kLargeCount) {
            kept->counts.push_back(static_cast<std::uint8_t>(count));
        } else {
            kept->counts.push_back(kLargeCount);
            kept->largeCounts[rowid] = static_cast<std::uint32_t>(count);
        }
    }
    kept->ranks.resize(kept->bits.size());
    std::uint32_t set = 0;
    for (std::size_t word = 0; word < kept->bits.size(); ++word) {
        kept->ranks[word] = set;
        set += static_cast<std::uint32_t>(__builtin_popcountll(kept->bits[word]));
    }
    kept->rows = static_cast<std::int64_t>(query.rowids.size());
    kept->lastUse = ++postingsUses_;
    if (kept->bytes() > kKeptPhraseBytes) {
        return;
    }
    if (auto existing = postings_.find(phrase); existing != postings_.end()) {
        postingsBytes_ -= existing->second->bytes();
        postings_.erase(existing);
    }
    // The least recently used phrases make room.
    while (!postings_.empty() && postingsBytes_ + kept->bytes() > kKeptPhraseBytes) {
        auto oldest = std::min_element(postings_.begin(), postings_.end(), [](const auto& left, const auto& right) {
            return left.second->lastUse < right.second->lastUse;
        });
        postingsBytes_ -= oldest->second->bytes();
        postings_.erase(oldest);
    }
    postingsBytes_ += kept->bytes();
    keptRows_ = query.rows;
    keptTokens_ = query.tokens;
    postings_[phrase] = std::move(kept);
}

void UtteranceRanking::gather(SQLiteDatabase& database, const std::string& expression, const std::string& state,
                              Query& query) {
    query.owner = this;
    query.database = &database;
    query.phraseTexts = phrasesOf(expression);
    // What was read for earlier searches serves this one only while the
    // index is unchanged.
    query.lengthsCurrent = lengthsRead_ && state == lengthsState_;
    struct Current {
        UtteranceRanking& ranking;
        ~Current() { ranking.query_ = nullptr; }
    } current{*this};
    query_ = &query;
    Reused statement(prepared(database, std::string("SELECT ") + kFunctionName +
                                            "(utterances) FROM utterances WHERE utterances MATCH ?"));
    statement->bindText(1, expression);
    while (statement->step()) {
    }
    // One quoted phrase; its matches are the rows that hold it.
    if (query.phraseTexts.size() == 1) {
        rememberPhraseRows(query.phraseTexts[0], static_cast<std::int64_t>(query.rowids.size()));
        keepPostings(query.phraseTexts[0], query);
    }
}

std::vector<UtteranceRanking::Scored> UtteranceRanking::scoreGathered(const Query& query) {
    std::vector<Scored> scored;
    if (query.rowids.empty()) {
        return scored;
    }
    std::vector<std::int64_t> phraseRows(static_cast<std::size_t>(query.phrases));
    for (std::size_t phrase = 0; phrase < phraseRows.size(); ++phrase) {
        phraseRows[phrase] = query.phrases > 1 ? query.phraseRows[phrase] : static_cast<std::int64_t>(query.rowids.size());
    }
    const std::vector<double> inverseFrequency = inverseFrequencies(query.rows, phraseRows);
    const double averageLength = static_cast<double>(query.tokens) / static_cast<double>(query.rows);
    scored.reserve(query.rowids.size());
    const std::size_t phrases = inverseFrequency.size();
    for (std::size_t match = 0; match < query.rowids.size(); ++match) {
        scored.push_back({matchScore(&query.frequencies[match * phrases], inverseFrequency, query.lengths[match],
                                     averageLength),
                          query.rowids[match]});
    }
    return scored;
}

std::vector<UtteranceRanking::Scored> UtteranceRanking::scoreKept(const std::vector<const Postings*>& phrases,
                                                                  const std::vector<Query>& alone) {
    std::vector<std::int64_t> phraseRows;
    for (std::size_t phrase = 0; phrase < phrases.size(); ++phrase) {
        phraseRows.push_back(phrases[phrase] ? phrases[phrase]->rows
                                             : static_cast<std::int64_t>(alone[phrase].rowids.size()));
    }
    const std::vector<double> inverseFrequency = inverseFrequencies(keptRows_, phraseRows);
    const double averageLength = static_cast<double>(keptTokens_) / static_cast<double>(keptRows_);
    std::vector<SingleInstanceScores> phraseScores;
    for (const double inverse : inverseFrequency) {
        phraseScores.emplace_back(inverse, averageLength);
    }
    std::vector<Scored> scored;
    scored.reserve(static_cast<std::size_t>(*std::min_element(phraseRows.begin(), phraseRows.end())));
    const auto scoreAt = [&](std::size_t position, const std::vector<std::size_t>& matchOf) {
        const std::size_t word = position / 64;
        const auto bit = static_cast<unsigned>(position % 64);
        const std::int64_t rowid = firstRowid_ + static_cast<std::int64_t>(position);
        const std::uint32_t length = denseLengths_[position];
        double score = 0.0;
        for (std::size_t phrase = 0; phrase < phrases.size(); ++phrase) {
            const double frequency = phrases[phrase] ? phrases[phrase]->count(word, bit, rowid)
                                                     : alone[phrase].frequencies[matchOf[phrase]];
            score += phraseScores[phrase](frequency, length);
        }
        scored.push_back({-1.0 * score, rowid});
    };

    // The phrase read alone with the fewest matches leads; the others
    // follow it through their rows in ascending order.
    std::optional<std::size_t> leader;
    for (std::size_t phrase = 0; phrase < phrases.size(); ++phrase) {
        if (!phrases[phrase] && (!leader || alone[phrase].rowids.size() < alone[*leader].rowids.size())) {
            leader = phrase;
        }
    }
    if (leader) {
        std::vector<std::size_t> matchOf(phrases.size(), 0);
        const std::size_t span = denseLengths_.size();
        for (std::size_t match = 0; match < alone[*leader].rowids.size(); ++match) {
            const std::int64_t rowid = alone[*leader].rowids[match];
            if (rowid < firstRowid_ || rowid - firstRowid_ >= static_cast<std::int64_t>(span)) {
                continue; // no kept phrase holds it
            }
            const auto position = static_cast<std::size_t>(rowid - firstRowid_);
            bool everyPhrase = true;
            for (std::size_t phrase = 0; phrase < phrases.size() && everyPhrase; ++phrase) {
                if (phrases[phrase]) {
                    everyPhrase = (phrases[phrase]->bits[position / 64] >> (position % 64)) & 1u;
                } else if (phrase == *leader) {
                    matchOf[phrase] = match;
                } else {
                    const std::vector<std::int64_t>& rows = alone[phrase].rowids;
                    std::size_t& at = matchOf[phrase];
                    while (at < rows.size() && rows[at] < rowid) {
                        ++at;
                    }
                    everyPhrase = at < rows.size() && rows[at] == rowid;
                }
            }
            if (everyPhrase) {
                scoreAt(position, matchOf);
            }
        }
        return scored;
    }
    const std::vector<std::size_t> none;
    const std::size_t words = phrases.front()->bits.size();
    for (std::size_t word = 0; word < words; ++word) {
        std::uint64_t matches = phrases.front()->bits[word];
        for (std::size_t phrase = 1; phrase < phrases.size() && matches != 0; ++phrase) {
            matches &= phrases[phrase]->bits[word];
        }
        while (matches != 0) {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(matches));
            matches &= matches - 1;
            scoreAt(word * 64 + bit, none);
        }
    }
    return scored;
}

std::vector<UtteranceRanking::Scored> UtteranceRanking::score(SQLiteDatabase& database, const std::string& expression) {
    registerFunction(database);
    const std::string state = utteranceIndexState(database);
    if (state != phraseRowsState_) {
        phraseRows_.clear();
        phraseRowsState_ = state;
    }
    if (state != postingsState_) {
        forgetPostings();
        postingsState_ = state;
    }
    const std::vector<std::string> phrases = phrasesOf(expression);
    // A common phrase that an earlier query met beside others is read
    // alone now, once, so that this query and the next can be answered
    // from memory. (One not met before is left to the index, which
    // intersects rare phrases without walking the common ones' rows, and
    // counts its rows on the way.) A phrase known to be in no row ends the
    // search.
    if (phrases.size() > 1) {
        for (const std::string& phrase : phrases) {
            const auto known = phraseRows_.find(phrase);
            if (!postings_.contains(phrase) && known != phraseRows_.end() && worthKeeping(known->second) &&
                known->second >= static_cast<std::int64_t>(denseLengths_.size()) / kRowsPerMatchReadAlone) {
                Query alone;
                gather(database, phrase, state, alone);
            }
            if (const auto counted = phraseRows_.find(phrase); counted != phraseRows_.end() && counted->second == 0) {
                return {};
            }
        }
    }
    std::vector<const Postings*> kept;
    std::size_t keptCount = 0;
    for (const std::string& phrase : phrases) {
        const auto found = postings_.find(phrase);
        kept.push_back(found == postings_.end() ? nullptr : found->second.get());
        if (found != postings_.end()) {
            found->second->lastUse = ++postingsUses_;
            ++keptCount;
        }
    }
    if (!phrases.empty() && keptCount == phrases.size()) {
        return scoreKept(kept, {});
    }
    // Beside a kept phrase, the others are read alone: their matches are
    // fewer than those the index would walk to intersect them with it.
    if (keptCount > 0) {
        std::vector<Query> alone(phrases.size());
        bool ascending = true;
        for (std::size_t phrase = 0; phrase < phrases.size(); ++phrase) {
            if (kept[phrase]) {
                continue;
            }
            gather(database, phrases[phrase], state, alone[phrase]);
            if (alone[phrase].rowids.empty()) {
                return {};
            }
            ascending = ascending && alone[phrase].phrases == 1 &&
                        std::is_sorted(alone[phrase].rowids.begin(), alone[phrase].rowids.end());
        }
        // Reading may have changed what is kept (a phrase kept now, others
        // making room for it): only the pointers taken now are sure.
        for (std::size_t phrase = 0; phrase < phrases.size(); ++phrase) {
            const auto found = postings_.find(phrases[phrase]);
            if (kept[phrase] && found == postings_.end()) {
                ascending = false;
            }
            kept[phrase] = kept[phrase] && found != postings_.end() ? found->second.get() : nullptr;
        }
        if (ascending && lengthsState_ == postingsState_ && !denseLengths_.empty()) {
            return scoreKept(kept, alone);
        }
    }
    Query query;
    gather(database, expression, state, query);
    return scoreGathered(query);
}

} // namespace mirvak
