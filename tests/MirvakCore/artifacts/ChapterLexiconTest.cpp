/*
 * Checks how passages of text become the terms and tokens of a Lexicon. Each test builds a lexicon
 * from a few sentences and looks up terms by key, the normalised form under which inflections
 * meet, or by display, the form shown to people. Tokens point to terms and passages by index, and
 * the bookkeeping test checks that these links agree in both directions. The callback given to
 * Lexicon::build can end the work by throwing.
 */
#include "MirvakCore/artifacts/Lexicon.h"
#include "MirvakCore/artifacts/StopWords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A few English sentences around each case so that the meeting's language
// is recognised as English.
const std::string englishContext =
    "We went through the quarterly plan together and agreed on the next steps for the whole team.";

// Lays the texts end to end as passages of five seconds. The empty callback means that the build
// is never interrupted.
Lexicon build(const std::vector<std::string>& texts) {
    std::vector<ChapterPassage> passages;
    double start = 0;
    for (const std::string& text : texts) {
        passages.push_back(ChapterPassage{start, start + 5, text});
        start += 5;
    }
    return Lexicon::build(passages, [] {});
}

// The pointer leads into the lexicon's own list, so the lexicon must outlive it. Call this with a
// named variable, not with a temporary.
const Lexicon::Term* termWithKey(const Lexicon& lexicon, const std::string& key) {
    for (const Lexicon::Term& term : lexicon.terms) {
        if (term.key == key) {
            return &term;
        }
    }
    return nullptr;
}

// Looks for the spelling shown to people, which can keep accents that the key has lost.
bool hasDisplay(const Lexicon& lexicon, const std::string& display) {
    for (const Lexicon::Term& term : lexicon.terms) {
        if (term.display == display) {
            return true;
        }
    }
    return false;
}

struct LexiconCase {
    const char* name;
    std::vector<std::string> texts;
    const char* key;            // the term looked for
    // Three states: true and false are the expected isProper, while no value means that the term
    // must not exist.
    std::optional<bool> proper; // nothing: the term must be absent
    const char* display;        // expected display when present
};

TEST(ChapterLexicon, Table) {
    // Capitals at a sentence start say little, so "Budget" after a full stop is an ordinary word,
    // while the same word mid sentence is proper. In "The Budget" the stop word takes the first
    // place, so Budget counts as mid sentence. With mixed spellings, three capitals to one small
    // letter make the term proper and two to two do not. The key "kubernet" is a stem, not a word
    // that occurs in the text.
    const std::vector<LexiconCase> cases = {
        // name, passages, key, proper (absent = no term), display
        {"apostrophe s", {englishContext, "We asked about Anna's forecast."}, "anna", true, "Anna"},
        {"typographic apostrophe s", {englishContext, "We asked about Anna’s forecast."}, "anna", true, "Anna"},
        {"contraction dropped", {englishContext, "They really don't know."}, "don't", std::nullopt, nullptr},
        {"typographic contraction dropped", {englishContext, "It isn’t settled."}, "isn’t", std::nullopt, nullptr},
        {"ok in capitals dropped", {englishContext, "That is OK with everybody."}, "ok", std::nullopt, nullptr},
        {"acronym API", {englishContext, "The new API ships later."}, "api", true, "API"},
        {"acronym HR shorter than three", {englishContext, "Ask HR about it."}, "hr", true, "HR"},
        {"after a full stop", {englishContext, "We stopped. Budget was fine."}, "budget", false, "budget"},
        {"after a question mark", {englishContext, "Ready? Budget was fine."}, "budget", false, "budget"},
        {"after an exclamation mark", {englishContext, "Great! Budget was fine."}, "budget", false, "budget"},
        {"after an ellipsis", {englishContext, "Well\u2026 Budget was fine."}, "budget", false, "budget"},
        {"passage start", {englishContext, "Budget was fine."}, "budget", false, "budget"},
        {"a name at the sentence start", {englishContext, "Done. Anna joined late."}, "anna", true, "Anna"},
        {"mid sentence", {englishContext, "We discussed Budget matters at length."}, "budget", true, "Budget"},
        {"stop word uses up the sentence start", {englishContext, "The Budget matters."}, "budget", true, "Budget"},
        {"proper three to one",
         {englishContext, "We moved Kubernetes forward.", "Our Kubernetes setup grew.", "The team likes Kubernetes now.",
          "we upgraded kubernetes again."},
         "kubernet",
         true,
         "Kubernetes"},
        {"proper two to two",
         {englishContext, "We moved Kubernetes forward.", "Our Kubernetes setup grew.", "we upgraded kubernetes.",
          "we patched kubernetes again."},
         "kubernet",
         false,
         "kubernetes"},
        {"numbers are never terms", {englishContext, "We shipped 2025 units."}, "2025", std::nullopt, nullptr},
        {"short words are never terms", {englishContext, "We saw an elk."}, "elk", true, nullptr},
    };
    for (const LexiconCase& item : cases) {
        SCOPED_TRACE(item.name);
        const Lexicon lexicon = build(item.texts);
        const Lexicon::Term* term = termWithKey(lexicon, item.key);
        // This row has a null display, which must not reach the string comparison at the end of
        // the loop. It is recognised by its name, so the two texts have to be changed together.
        if (std::string(item.name) == "short words are never terms") {
            // "elk" has three characters and stays; two-letter words go.
            EXPECT_NE(term, nullptr);
            EXPECT_EQ(termWithKey(lexicon, "an"), nullptr);
            continue;
        }
        // Tests whether a value is present, not whether it is true. An expected false goes on to
        // the checks below.
        if (!item.proper) {
            EXPECT_EQ(term, nullptr);
            continue;
        }
        // The lines below read through the pointer, so a missing term has to end the test here.
        ASSERT_NE(term, nullptr);
        EXPECT_EQ(term->isProper, *item.proper);
        EXPECT_EQ(term->display, item.display);
    }
}

TEST(ChapterLexicon, InflectedFormsShareOneTerm) {
    const Lexicon lexicon = build({englishContext, "The budget is tight and both budgets need cuts.",
                                   "We will send the invoices and check each invoice."});
    const Lexicon::Term* budget = termWithKey(lexicon, "budget");
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(termWithKey(lexicon, "budgets"), nullptr);
    EXPECT_NE(termWithKey(lexicon, "invoice"), nullptr);
    EXPECT_EQ(termWithKey(lexicon, "invoices"), nullptr);
    // Counts occurrences, not terms: "budget" and "budgets" are two tokens that point to the same
    // term, and the context sentence adds none.
    std::size_t budgetTokens = 0;
    for (const Lexicon::Token& token : lexicon.tokens) {
        budgetTokens += lexicon.terms[token.term].key == "budget" ? 1 : 0;
    }
    EXPECT_EQ(budgetTokens, 2u);
}

TEST(ChapterLexicon, PortugueseLemmasAndAccentedStopWords) {
    // No English context is added here, so that these sentences alone decide the language.
    const Lexicon lexicon = build({"Nós revisamos o orçamento do trimestre e também os orçamentos das equipes.",
                                   "Você acha que nao precisamos das faturas? Então vamos enviar as faturas amanhã."});
    // The key has lost both the cedilla and the plural: "orçamento" and "orçamentos" meet under
    // "orcamento".
    EXPECT_NE(termWithKey(lexicon, "orcamento"), nullptr);
    EXPECT_EQ(termWithKey(lexicon, "orcamentos"), nullptr);
    // Typed with or without the accent, a listed word is a stop word.
    EXPECT_TRUE(StopWords::contains("nao"));
    EXPECT_TRUE(StopWords::contains("voce"));
    EXPECT_EQ(termWithKey(lexicon, "nao"), nullptr);
    EXPECT_EQ(termWithKey(lexicon, "voce"), nullptr);
    EXPECT_EQ(termWithKey(lexicon, "tambem"), nullptr);
    // Searched by display because the word is written with its accent, while keys are stored
    // without accents.
    EXPECT_FALSE(hasDisplay(lexicon, "então"));
}

TEST(ChapterLexicon, AnotherLanguageStillGivesTerms) {
    const Lexicon lexicon = build({"Wir haben heute die Rechnungen des Quartals besprochen.",
                                   "Die Rechnung für den Kunden muss morgen verschickt werden."});
    // Only a lower bound, since the exact number depends on which German words are filtered out.
    // "Rechnung" itself stands in the second passage, so its key is found whether or not the
    // plural is folded into it.
    EXPECT_GE(lexicon.terms.size(), 4u);
    EXPECT_NE(termWithKey(lexicon, "rechnung"), nullptr);
}

TEST(ChapterLexicon, PassageBookkeeping) {
    // The middle passage holds nothing but filler words and gives no token. It must be missing
    // from both records, while the third passage keeps its index 2 and is not renumbered to 1.
    const Lexicon lexicon = build({"Budget planning", "uh hmm okay", "Invoices overdue"});
    EXPECT_EQ(lexicon.passagesWithTokens, (std::vector<std::size_t>{0, 2}));
    ASSERT_EQ(lexicon.firstToken.size(), 2u);
    EXPECT_EQ(lexicon.firstToken.at(0), 0u);
    // Follows the link there and back: the first token recorded for passage 2 must itself name
    // passage 2.
    EXPECT_EQ(lexicon.tokens[lexicon.firstToken.at(2)].passage, 2u);
    // The same for terms: the token that a term records as its first one must belong to that term.
    for (std::size_t i = 0; i < lexicon.terms.size(); ++i) {
        EXPECT_EQ(lexicon.tokens[lexicon.terms[i].firstToken].term, i);
    }
}

TEST(ChapterLexicon, CancellationEndsTheBuild) {
    int calls = 0;
    const std::vector<ChapterPassage> passages = {{0, 1, "budget"}, {1, 2, "invoices"}, {2, 3, "hiring"}};
    EXPECT_THROW(Lexicon::build(passages,
                                [&] {
                                    // Throws on the second of three passages. A final count of 2
                                    // shows that the exception left the build at once and that the
                                    // callback was not run again.
                                    if (++calls == 2) {
                                        throw std::runtime_error("stop");
                                    }
                                }),
                 std::runtime_error);
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace mirvak
