/*
 * Runs SQLite's FTS5 tokenizer directly on text that is in no table. The constructor gets the FTS5
 * interface from the connection, looks the tokenizer up by name and creates an instance with fixed
 * arguments. Each later call feeds text to that instance, and a callback collects the words into a
 * vector.
 */
#include "MirvakCore/archive/catalog/CatalogTokenizer.h"

#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteError.h"

#include <sqlite3.h>

#include <limits>

namespace mirvak {

namespace {

// The arguments of the utterance table's `tokenize` option.
constexpr const char* kTokenizerName = "unicode61";
const char* kTokenizerArguments[] = {"remove_diacritics", "2"};

fts5_api* fullTextModule(SQLiteDatabase& database) {
    fts5_api* module = nullptr;
    SQLiteStatement statement = database.prepare("SELECT fts5(?1)");
    if (sqlite3_bind_pointer(statement.handle(), 1, static_cast<void*>(&module), "fts5_api_ptr", nullptr) !=
        SQLITE_OK) {
        throw SQLiteError(SQLITE_ERROR, database.errorMessage());
    }
    // Running the statement is what fills `module`: fts5() writes the interface's address through
    // the bound pointer, so a null afterwards means that nothing was delivered.
    statement.step();
    if (module == nullptr || module->iVersion < 2) {
        throw SQLiteError(SQLITE_ERROR, "The full-text module is unavailable");
    }
    return module;
}

// FTS5 calls this once per word. The token's bytes are copied because they are not zero-terminated
// and last only for the call, while `start` and `end` are byte offsets in the unfolded text:
// "Café" gives "cafe" with 0 and 5.
int appendToken(void* context, int /*flags*/, const char* token, int length, int start, int end) {
    auto& tokens = *static_cast<std::vector<CatalogTokenizer::Token>*>(context);
    tokens.push_back({std::string(token, static_cast<std::size_t>(length)), static_cast<std::size_t>(start),
                      static_cast<std::size_t>(end)});
    return SQLITE_OK;
}

} // namespace

// Kept out of the header so that its users need not include sqlite3.h.
struct CatalogTokenizer::Functions {
    fts5_tokenizer calls{};
};

CatalogTokenizer::CatalogTokenizer(SQLiteDatabase& database) : functions_(std::make_unique<Functions>()) {
    fts5_api* module = fullTextModule(database);
    void* context = nullptr;
    if (module->xFindTokenizer(module, kTokenizerName, &context, &functions_->calls) != SQLITE_OK) {
        throw SQLiteError(SQLITE_ERROR, "The full-text tokenizer is unavailable");
    }
    if (functions_->calls.xCreate(context, kTokenizerArguments, 2, &tokenizer_) != SQLITE_OK) {
        throw SQLiteError(SQLITE_ERROR, "The full-text tokenizer could not be made");
    }
}

CatalogTokenizer::~CatalogTokenizer() {
    if (tokenizer_ != nullptr) {
        functions_->calls.xDelete(tokenizer_);
    }
}

std::vector<CatalogTokenizer::Token> CatalogTokenizer::tokens(std::string_view text) const {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SQLiteError(SQLITE_TOOBIG, "The text is too long to tokenize");
    }
    std::vector<Token> result;
    // The document flag asks for the words as they would be indexed, not as a query would be read.
    const int code = functions_->calls.xTokenize(tokenizer_, &result, FTS5_TOKENIZE_DOCUMENT, text.data(),
                                                 static_cast<int>(text.size()), &appendToken);
    if (code != SQLITE_OK) {
        throw SQLiteError(code, sqlite3_errstr(code));
    }
    return result;
}

} // namespace mirvak
