// Full-text search of `Catalog`.
#include "MirvakCore/archive/catalog/Catalog.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/catalog/CatalogText.h"
#include "MirvakCore/archive/catalog/UtteranceRanking.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace mirvak {

namespace {

constexpr std::size_t kMaximumQueryCharacters = 2000;
constexpr std::int64_t kMaximumHits = 1000;

// A quoted phrase, or a run of characters that are neither white space nor
// double quotes.
constexpr char16_t kTermPattern[] = u"\"([^\"]+)\"|([^\\s\"]+)";

bool hasAlphanumeric(const icu::UnicodeString& term) {
    for (int32_t index = 0; index < term.length();) {
        UChar32 c = term.char32At(index);
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0) {
            return true;
        }
        index += U16_LENGTH(c);
    }
    return false;
}

const icu::RegexPattern& termPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(kTermPattern), parseError, status));
        if (U_FAILURE(status)) {
            throw Error(std::string("The search pattern did not compile: ") + u_errorName(status));
        }
        return compiled;
    }();
    return *pattern;
}

} // namespace

namespace {

// One match of the query: its rowid in the full-text table and its score
// (lower is better).
using ScoredRow = UtteranceRanking::Scored;

// A function object rather than a function, so that the sort calls it
// inline: a common word's matches are compared a few million times.
constexpr auto scoredBefore = [](const ScoredRow& left, const ScoredRow& right) {
    return left.score < right.score || (left.score == right.score && left.rowid < right.rowid);
};

// A match whose score ties with others, with what orders the tie.
struct TiedRow {
    std::int64_t rowid = 0;
    double started = 0;
    std::optional<double> start;
};

// The order among equal scores: the more recent meeting, then the earlier
// utterance (a start that is not a number first, as SQLite sorts NULL),
// then the order in which the full-text table yields its rows.
bool tiedBefore(const TiedRow& left, const TiedRow& right) {
    if (left.started != right.started) {
        return left.started > right.started;
    }
    if (left.start != right.start) {
        return !left.start || (right.start && *left.start < *right.start);
    }
    return left.rowid < right.rowid;
}

// Sorts the matches lazily: only as far as the walk below reaches, which
// for a query without filters is the limit and the ties at its edge.
class RankedRows {
public:
    explicit RankedRows(std::vector<ScoredRow> rows) : rows_(std::move(rows)) {}

    std::size_t size() const { return rows_.size(); }
    const ScoredRow& operator[](std::size_t index) const { return rows_[index]; }
    std::size_t sorted() const { return sorted_; }

    // Makes at least `count` more rows (or all) sorted.
    void sortMore(std::size_t count) {
        const std::size_t end = std::min(rows_.size(), sorted_ + std::max<std::size_t>(count, 1));
        if (end < rows_.size()) {
            std::nth_element(rows_.begin() + static_cast<std::ptrdiff_t>(sorted_),
                             rows_.begin() + static_cast<std::ptrdiff_t>(end), rows_.end(), scoredBefore);
        }
        std::sort(rows_.begin() + static_cast<std::ptrdiff_t>(sorted_), rows_.begin() + static_cast<std::ptrdiff_t>(end),
                  scoredBefore);
        sorted_ = end;
    }

private:
    std::vector<ScoredRow> rows_;
    std::size_t sorted_ = 0;
};

// The filter of the meetings, after a WHERE clause, and its values.
struct MeetingFilter {
    std::string sql;
    std::vector<Catalog::Value> values;
};

MeetingFilter meetingFilter(const std::optional<std::string>& provider, const std::optional<Date>& from,
                            const std::optional<Date>& through, const std::optional<Date>& before) {
    MeetingFilter filter;
    if (provider) {
        filter.sql += " AND m.provider=?";
        filter.values.push_back(Catalog::Value::text(*provider));
    }
    if (from) {
        filter.sql += " AND m.started>=?";
        filter.values.push_back(Catalog::Value::number(from->secondsSince1970));
    }
    if (through) {
        filter.sql += " AND m.started<=?";
        filter.values.push_back(Catalog::Value::number(through->secondsSince1970));
    }
    if (before) {
        filter.sql += " AND m.started<?";
        filter.values.push_back(Catalog::Value::number(before->secondsSince1970));
    }
    return filter;
}

} // namespace

std::string Catalog::matchExpression(std::string_view query) {
    const std::string kept = prefixOfCharacters(query, kMaximumQueryCharacters);
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(kept.data(), static_cast<int32_t>(kept.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(termPattern().matcher(text, status));
    if (U_FAILURE(status)) {
        throw Error(std::string("The search pattern could not run: ") + u_errorName(status));
    }
    std::string expression;
    while (matcher->find(status) && U_SUCCESS(status)) {
        icu::UnicodeString term = matcher->start(1, status) >= 0 ? matcher->group(1, status) : matcher->group(2, status);
        if (U_FAILURE(status)) {
            break;
        }
        if (!hasAlphanumeric(term)) {
            continue;
        }
        std::string utf8;
        term.toUTF8String(utf8);
        // Inside an FTS5 string nothing is syntax; a double quote is
        // written twice. U+0000 would end the string early, so it becomes
        // a space, which the tokenizer takes as it takes any other
        // character that is not part of a word.
        std::string quoted = "\"";
        for (char c : utf8) {
            quoted += c == '\0' ? ' ' : c;
            if (c == '"') {
                quoted += '"';
            }
        }
        quoted += '"';
        if (!expression.empty()) {
            expression += " AND ";
        }
        expression += quoted;
    }
    if (U_FAILURE(status)) {
        throw Error(std::string("The search pattern could not run: ") + u_errorName(status));
    }
    return expression;
}

std::vector<TranscriptSearchHit> Catalog::search(std::string_view query, const std::optional<std::string>& provider,
                                                 const std::optional<Date>& from, const std::optional<Date>& through,
                                                 const std::optional<Date>& before, std::int64_t limit) {
    std::lock_guard guard(lock_);
    const std::string expression = matchExpression(query);
    if (expression.empty()) {
        return {};
    }
    const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kMaximumHits));
    const MeetingFilter filter = meetingFilter(provider, from, through, before);

    // Common words match a large part of the library. Scoring a match
    // reads only the full-text index; reading its utterance and meeting
    // rows costs several times more. So every match is scored first, and
    // rows are read only for the matches that can still make the list:
    // in order of score, one group of equal scores at a time, since the
    // order within a group depends on the meeting and the utterance.
    // Everything is read in one snapshot, so that scores and rows agree.
    SQLiteDatabase& database = connection();
    std::vector<TranscriptSearchHit> hits;
    try {
        database.execute("SAVEPOINT catalog_search");
        struct Release {
            SQLiteDatabase& database;
            ~Release() {
                try {
                    database.execute("RELEASE catalog_search");
                } catch (const SQLiteError&) {
                    // A read that failed leaves nothing to keep or undo.
                }
            }
        } release{database};

        RankedRows ranked(ranking_->score(database, expression));

        // The rows are read from the full-text table's own content table
        // (c0 text, c1 meeting, c2 source, c3 transcript, c4 utterance,
        // c5 start, c6 end, in the table's order of columns): the same
        // values, without a full-text cursor for every row.
        // A row that the filters or a missing meeting exclude yields nothing.
        UtteranceRanking::Reused tieKeys(ranking_->prepared(database,
                                                            "SELECT m.started,CAST(u.c5 AS REAL) FROM utterances_content u JOIN meetings m ON m.id=u.c1 "
                                                            "WHERE u.id=?" +
                                                                filter.sql));
        std::vector<Value> keyValues{Value::null()};
        keyValues.insert(keyValues.end(), filter.values.begin(), filter.values.end());
        std::vector<std::int64_t> chosen;
        std::size_t chunk = std::max<std::size_t>(wanted * 2, 64);
        ranked.sortMore(chunk);
        std::vector<TiedRow> group;
        for (std::size_t first = 0; first < ranked.size() && chosen.size() < wanted;) {
            std::size_t end = first;
            while (true) {
                while (end < ranked.sorted() && ranked[end].score == ranked[first].score) {
                    ++end;
                }
                if (end < ranked.sorted() || ranked.sorted() == ranked.size()) {
                    break;
                }
                // A filter may pass over many rows: each round sorts more.
                chunk *= 2;
                ranked.sortMore(chunk);
            }
            group.clear();
            for (std::size_t index = first; index < end; ++index) {
                tieKeys->reset();
                keyValues[0] = Value::integer(ranked[index].rowid);
                bind(keyValues, *tieKeys);
                if (tieKeys->step()) {
                    TiedRow row{ranked[index].rowid, tieKeys->columnDouble(0), std::nullopt};
                    if (!tieKeys->columnIsNull(1)) {
                        row.start = tieKeys->columnDouble(1);
                    }
                    group.push_back(row);
                }
            }
            std::sort(group.begin(), group.end(), tiedBefore);
            for (std::size_t index = 0; index < group.size() && chosen.size() < wanted; ++index) {
                chosen.push_back(group[index].rowid);
            }
            first = end;
        }

        UtteranceRanking::Reused row(ranking_->prepared(
            database, "SELECT m.id,m.title,m.directory,u.c3,u.c2,u.c4,u.c5,u.c6,u.c0 "
                      "FROM utterances_content u JOIN meetings m ON m.id=u.c1 WHERE u.id=?"));
        for (std::int64_t rowid : chosen) {
            row->reset();
            row->bindInt64(1, rowid);
            if (!row->step()) {
                continue;
            }
            TranscriptSearchHit hit;
            hit.meetingID = row->columnText(0);
            hit.title = row->columnText(1);
            hit.directory = row->columnText(2);
            hit.transcriptID = row->columnText(3);
            hit.sourceID = row->columnText(4);
            hit.utteranceID = row->columnText(5);
            hit.start = row->columnDouble(6);
            hit.end = row->columnDouble(7);
            hit.text = row->columnText(8);
            hits.push_back(std::move(hit));
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
    return hits;
}

} // namespace mirvak
