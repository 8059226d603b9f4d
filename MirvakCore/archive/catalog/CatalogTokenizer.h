#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Fts5Tokenizer;

namespace mirvak {

class SQLiteDatabase;

// The tokenizer of the catalog's utterance index (SQLite's unicode61 with
// diacritics removed), run on any text outside the index: the same words,
// folded the same way, that the index holds for that text.
//
// It is borrowed from the connection it was made on and must not outlive
// it. Not safe for concurrent use; callers serialise it with the
// connection.
class CatalogTokenizer {
public:
    // One word of a text: its folded form and its bytes in the text.
    struct Token {
        std::string text;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Token&) const = default;
    };

    // Throws `SQLiteError` when the connection has no full-text module.
    explicit CatalogTokenizer(SQLiteDatabase& database);
    ~CatalogTokenizer();
    CatalogTokenizer(const CatalogTokenizer&) = delete;
    CatalogTokenizer& operator=(const CatalogTokenizer&) = delete;

    // The words of `text` in order. Throws `SQLiteError` when tokenizing
    // fails (text longer than 2 GiB, out of memory).
    std::vector<Token> tokens(std::string_view text) const;

private:
    struct Functions;
    std::unique_ptr<Functions> functions_;
    Fts5Tokenizer* tokenizer_ = nullptr;
};

} // namespace mirvak
