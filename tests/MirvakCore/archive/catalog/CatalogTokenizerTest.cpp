// The catalog's tokenizer run outside the index gives the words the index
// holds for the same text, at the bytes they come from.
#include "MirvakCore/archive/catalog/CatalogTokenizer.h"

#include "MirvakCore/platform/SQLiteStatement.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <gmock/gmock.h>

namespace mirvak {
namespace {

using test::CatalogFixture;
using ::testing::ElementsAre;

class CatalogTokenizerTest : public CatalogFixture {};

TEST_F(CatalogTokenizerTest, GivesTheWordsTheIndexHoldsForEachUtterance) {
    // The texts mix composed and combining accents, ligatures, full-width characters and letters
    // whose case folding is unusual. Each must differ from the others, since the query below finds
    // an utterance's row by its text.
    const std::vector<std::string> texts{
        "Café au LAIT, s'il vous plaît", "Straße ẞ STRASSE", "e\u0301te\u0301 — x²y", "Ｗ２９９９ e-mail o'clock",
        "İstanbul øre ﬁne", "\u00a0x\u200by"};
    const Meeting stored = meeting("Tokens", 1'700'000'000);
    TranscriptDocument document = revision("R1", stored.id(), "mic", texts, 1'700'000'100);
    catalog->upsert(stored, "/library/Tokens");
    catalog->index(document);

    // The instance form of fts5vocab gives a row for every occurrence of a term, with its row and
    // position. It is created in temp, so the catalog's own schema stays as it is, and therefore
    // has to name main.
    raw->execute("CREATE VIRTUAL TABLE temp.words USING fts5vocab(main, utterances, instance)");
    const CatalogTokenizer tokenizer(*raw);
    for (std::size_t index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(texts[index]);
        // Ordering by offset restores the order of the words in the utterance, which the
        // tokenizer's list follows.
        SQLiteStatement rows = raw->prepare("SELECT w.term FROM temp.words w JOIN utterances_content u ON u.id=w.doc "
                                            "WHERE u.c0=? ORDER BY w.offset");
        rows.bindText(1, texts[index]);
        std::vector<std::string> indexed;
        while (rows.step()) {
            indexed.push_back(rows.columnText(0));
        }
        std::vector<std::string> tokenized;
        for (const CatalogTokenizer::Token& token : tokenizer.tokens(texts[index])) {
            tokenized.push_back(token.text);
        }
        EXPECT_EQ(tokenized, indexed);
    }
}

TEST_F(CatalogTokenizerTest, EachWordNamesTheBytesItComesFrom) {
    const CatalogTokenizer tokenizer(*raw);
    const std::string text = "Ça va? e\u0301te\u0301";
    const std::vector<CatalogTokenizer::Token> tokens = tokenizer.tokens(text);
    // Ends are exclusive and count UTF-8 bytes: the first letter takes two, so "ca" covers 0 to 3.
    // The last word spans seven bytes, 8 to 15, though its folded text has three.
    EXPECT_THAT(tokens, ElementsAre(CatalogTokenizer::Token{"ca", 0, 3}, CatalogTokenizer::Token{"va", 4, 6},
                                    CatalogTokenizer::Token{"ete", 8, 15}));
    EXPECT_TRUE(tokenizer.tokens("").empty());
    EXPECT_TRUE(tokenizer.tokens(" —?! ").empty());
}

} // namespace
} // namespace mirvak
