#pragma once

#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteStatement.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace mirvak {

// The structure record of the utterances' full-text index, which every
// write of the utterance table replaces; compared only for equality. Read
// in the caller's transaction.
std::string utteranceIndexState(SQLiteDatabase& database);

// Scores every utterance that matches a full-text expression with the
// full-text index's BM25 (k1 1.2, b 0.75, the inverse document frequency
// of each phrase floored at 1e-6, the score negated so that lower is
// better), bit for bit as `bm25(utterances)` gives it.
//
// What makes the built-in function slow on common words is not the
// arithmetic but the length of each matching utterance, which it reads
// with one lookup in the index's size table per match. Here the lengths
// of all utterances are read once into memory and kept while the index's
// structure record stays the same, so a match costs only its positions.
//
// Typing searches for the same few words again and again, and a common
// word matches a large part of the library, which the index can only walk
// row by row. So the matches of such a word or phrase (which rows hold it,
// and how often) are kept in memory while the index is unchanged, within a
// bound. A query whose phrases are all kept is answered from them; beside
// a kept phrase, the others are read alone and intersected with it in
// memory. A phrase that another query found common is read alone once, so
// that it is kept.
//
// One instance serves one connection at a time; callers serialise their
// use of it as they do the connection's.
class UtteranceRanking {
public:
    struct Scored {
        double score = 0;
        std::int64_t rowid = 0;
    };

    UtteranceRanking();
    ~UtteranceRanking();
    UtteranceRanking(const UtteranceRanking&) = delete;
    UtteranceRanking& operator=(const UtteranceRanking&) = delete;

    // Every match of `expression`, in the order the index yields them,
    // read in the caller's transaction. Throws `SQLiteError`.
    std::vector<Scored> score(SQLiteDatabase& database, const std::string& expression);

    // A statement of the search prepared once per connection, reset and
    // without bindings; `Reused` resets it again when the caller is done,
    // so that no read stays open between searches.
    SQLiteStatement& prepared(SQLiteDatabase& database, const std::string& sql);
    class Reused {
    public:
        explicit Reused(SQLiteStatement& statement) : statement_(statement) {}
        ~Reused();
        Reused(const Reused&) = delete;
        Reused& operator=(const Reused&) = delete;
        SQLiteStatement& operator*() const { return statement_; }
        SQLiteStatement* operator->() const { return &statement_; }

    private:
        SQLiteStatement& statement_;
    };
    // Drops the prepared statements before the connection closes.
    void forget();

    // How many times the lengths were read from the index (for tests).
    std::size_t lengthReads() const { return lengthReads_; }

    // What the ranking function gathers for one query; named here so that
    // the function, registered with SQLite, can reach the running one.
    struct Query;
    Query* currentQuery() const;

    // The matches of one phrase kept in memory.
    struct Postings;

private:
    // Runs `expression` through the index, gathering every match.
    void gather(SQLiteDatabase& database, const std::string& expression, const std::string& state, Query& query);
    std::vector<Scored> scoreGathered(const Query& query);
    // From phrases kept in memory and, where a phrase is not kept (null),
    // its matches read alone from the index (in the same place of `alone`).
    std::vector<Scored> scoreKept(const std::vector<const Postings*>& phrases, const std::vector<Query>& alone);
    // Whether a phrase matching `rows` rows is worth keeping.
    bool worthKeeping(std::int64_t rows) const;
    void keepPostings(const std::string& phrase, const Query& query);
    void forgetPostings();
    void registerFunction(SQLiteDatabase& database);
    void refreshLengths(SQLiteDatabase& database);
    void rememberPhraseRows(const std::string& phrase, std::int64_t rows);

    sqlite3* registeredOn_ = nullptr;
    std::string lengthsState_;
    bool lengthsRead_ = false;
    // Either a table indexed by row id from `firstRowid_`, or, for ids far
    // apart, ids in order with `lengths_[i]` belonging to `rowids_[i]`.
    std::int64_t firstRowid_ = 0;
    std::vector<std::uint32_t> denseLengths_;
    std::vector<std::int64_t> rowids_;
    std::vector<std::uint32_t> lengths_;
    std::size_t lengthReads_ = 0;
    // How many rows hold each phrase (the inverse document frequency's
    // count), for the index state `phraseRowsState_`.
    std::string phraseRowsState_;
    std::unordered_map<std::string, std::int64_t> phraseRows_;
    // Kept phrases by their text in the expression, for the index state
    // `postingsState_`, with the index's row and token totals of that state.
    std::string postingsState_;
    std::unordered_map<std::string, std::unique_ptr<Postings>> postings_;
    std::size_t postingsBytes_ = 0;
    std::uint64_t postingsUses_ = 0;
    std::int64_t keptRows_ = 0;
    std::int64_t keptTokens_ = 0;
    Query* query_ = nullptr;
    std::map<std::string, SQLiteStatement> statements_;
};

} // namespace mirvak
