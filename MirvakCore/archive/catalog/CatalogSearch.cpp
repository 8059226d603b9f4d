// Full-text search of `Catalog`.
#include "MirvakCore/archive/catalog/Catalog.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/catalog/CatalogText.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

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
    std::string sql = "SELECT m.id,m.title,m.directory,u.transcript_id,u.source_id,u.utterance_id,u.start,u.end,"
                      "u.text FROM utterances u JOIN meetings m ON m.id=u.meeting_id WHERE utterances MATCH ?";
    std::vector<Value> values{Value::text(expression)};
    if (provider) {
        sql += " AND m.provider=?";
        values.push_back(Value::text(*provider));
    }
    if (from) {
        sql += " AND m.started>=?";
        values.push_back(Value::number(from->secondsSince1970));
    }
    if (through) {
        sql += " AND m.started<=?";
        values.push_back(Value::number(through->secondsSince1970));
    }
    if (before) {
        sql += " AND m.started<?";
        values.push_back(Value::number(before->secondsSince1970));
    }
    sql += " ORDER BY bm25(utterances),m.started DESC,CAST(u.start AS REAL) LIMIT ?";
    values.push_back(Value::integer(std::clamp<std::int64_t>(limit, 1, kMaximumHits)));

    SQLiteDatabase& database = connection();
    std::vector<TranscriptSearchHit> hits;
    try {
        SQLiteStatement statement = database.prepare(sql);
        bind(values, statement);
        while (statement.step()) {
            TranscriptSearchHit hit;
            hit.meetingID = statement.columnText(0);
            hit.title = statement.columnText(1);
            hit.directory = statement.columnText(2);
            hit.transcriptID = statement.columnText(3);
            hit.sourceID = statement.columnText(4);
            hit.utteranceID = statement.columnText(5);
            hit.start = statement.columnDouble(6);
            hit.end = statement.columnDouble(7);
            hit.text = statement.columnText(8);
            hits.push_back(std::move(hit));
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description());
    }
    return hits;
}

} // namespace mirvak
