/*
 * Checks two word-list scorers on short texts. SentimentLexicon folds a text into tokens, looks
 * for its phrases among them, drops those with a negator shortly before, and adds the rest up into
 * one score per signal, capped at 1. ToneScorer picks word lists by language code, gives a text a
 * signed valence and squeezes that into a tone between -1 and 1. Most tests are tables of texts
 * with their expected results; one compares the lexicon's quick paths with slower reference paths
 * over generated texts.
 */
#include "MirvakCore/analytics/SentimentLexicon.h"
#include "MirvakCore/analytics/ToneScorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using enum SentimentSignal;

// These counts pin the built-in list, so adding or dropping an entry or negator fails here. The
// version string is also the tail of the model fingerprint that SentimentPlannerTest expects, so a
// new version has to be changed in both tests.
TEST(SentimentLexiconTest, BuiltInHasItsFixedSize) {
    const SentimentLexicon& lexicon = SentimentLexicon::builtIn();
    EXPECT_EQ(lexicon.version, "builtin-1");
    EXPECT_EQ(lexicon.entries.size(), 97u);
    EXPECT_EQ(lexicon.negators.size(), 15u);
    EXPECT_EQ(lexicon.negationWindow, 3);
}

TEST(SentimentLexiconTest, TokensFoldCaseDiacriticsWidthAndApostrophes) {
    EXPECT_EQ(SentimentLexicon::tokens("Don\u2019t worry"), (std::vector<std::string>{"don't", "worry"}));
    // An apostrophe stays only between letters: those around 'quoted' and after students' are
    // dropped, while the curly one in the line above is kept and made straight.
    EXPECT_EQ(SentimentLexicon::tokens("the students' 'quoted' Não"),
              (std::vector<std::string>{"the", "students", "quoted", "nao"}));
    EXPECT_EQ(SentimentLexicon::tokens("ＧＲＥＡＴ 2024!"), (std::vector<std::string>{"great", "2024"}));
    EXPECT_TRUE(SentimentLexicon::tokens("…, !?").empty());
}

// Text, the phrases matched in order, and the scores they give
// (concern, frustration, excitement, confusion).
struct MatchCase {
    const char* name;
    const char* text;
    std::vector<std::string> phrases;
    SentimentSignalScores scores;
};

TEST(SentimentLexiconTest, MatchesAndScores) {
    // The negation window counts tokens back from the phrase. In "No, we are really worried" the
    // negator is four tokens before "worried", outside the window of 3, so the match stands. A
    // negator that belongs to the phrase, as in "not sure what", does not cancel it. In "worried,
    // fed up and worried" the longer entry is listed first although it comes later in the text,
    // and concern is 0.8 + 0.8, capped at 1.0.
    const std::vector<MatchCase> cases = {
        {"negatedWithinWindow", "I'm not worried", {}, {}},
        {"negatorOutsideWindow", "No, we are really worried", {"worried"}, {0.8, 0, 0, 0}},
        {"curlyApostrophe", "I don\u2019t understand", {"don't understand"}, {0, 0, 0, 0.8}},
        {"portugueseWithDiacritics", "Não entendi nada", {"nao entendi"}, {0, 0, 0, 0.8}},
        {"portugueseNoun", "Estou com preocupação", {"preocupacao"}, {0.7, 0, 0, 0}},
        {"cappedAtOne", "great, great, great", {"great", "great", "great"}, {0, 0, 1.0, 0}},
        {"phraseStartingWithNegator", "not sure what you mean", {"not sure what"}, {0, 0, 0, 0.5}},
        {"longestFirst", "This is a waste of time", {"waste of time"}, {0, 0.8, 0, 0}},
        {"groupedByEntryLongestFirst", "worried, fed up and worried", {"fed up", "worried", "worried"}, {1.0, 0.9, 0, 0}},
        {"empty", "", {}, {}},
        {"punctuationOnly", "?!… --", {}, {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto matches = SentimentLexicon::builtIn().matches(c.text);
        std::vector<std::string> phrases;
        for (const auto& match : matches) {
            phrases.push_back(match.phrase);
        }
        EXPECT_EQ(phrases, c.phrases);
        // Scores are computed from the matches checked above, not from the text again, so a wrong
        // score with correct phrases points to the weights or the cap.
        const SentimentSignalScores scores = SentimentLexicon::scores(matches);
        for (const SentimentSignal signal : allSentimentSignals) {
            EXPECT_NEAR(scores[signal], c.scores[signal], 1e-9) << toString(signal);
        }
    }
}

// ASCII is cut into tokens byte by byte, and matching tries only the
// entries whose first token a text holds: over texts strung together from
// the lexicon's own phrases, its negators and other words, the tokens must
// be those of the full rules (a trailing accented word sends a text
// through them and adds one token), and the matches those of trying every
// entry.
TEST(SentimentLexiconTest, ShortcutsGiveTheFullRulesAnswers) {
    const SentimentLexicon& lexicon = SentimentLexicon::builtIn();
    const SentimentLexicon::Prepared indexed = SentimentLexicon::prepare(lexicon.entries, lexicon.negators);
    SentimentLexicon::Prepared everyEntry = indexed;
    // Without the first-token index, match has to try the entries one after another, which makes
    // this copy the reference for the indexed one.
    everyEntry.byFirstToken.clear();
    // The fixed pieces cover upper case, apostrophes at either end of a word, a word with a digit,
    // and marks that give no token at all.
    std::vector<std::string> pieces{"We", "really", "the", "plan", "IT'S", "ok'", "'tis", "x1", "--", ",", "."};
    for (const SentimentLexicon::Entry& entry : lexicon.entries) {
        pieces.push_back(entry.phrase);
    }
    pieces.insert(pieces.end(), lexicon.negators.begin(), lexicon.negators.end());
    // A fixed seed gives the same 3000 texts on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the shift drops the lowest bits, which repeat after very
    // few steps in a generator of this kind.
    std::uint32_t state = 11;
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
    std::size_t matched = 0;
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        // A text has 1 to 9 pieces. About one in four is followed by a comma with no space, so
        // phrases also meet across bare punctuation.
        for (std::size_t n = 1 + next() % 9; n > 0; --n) {
            text += pieces[next() % pieces.size()];
            text += next() % 4 == 0 ? "," : " ";
        }
        SCOPED_TRACE(text);
        // The leading space keeps the accented letter a word of its own. It folds to "e", which is
        // checked and then removed, leaving the tokens of the text itself.
        std::vector<std::string> expected = SentimentLexicon::tokens(text + " \u00E9");
        ASSERT_EQ(expected.back(), "e");
        expected.pop_back();
        ASSERT_EQ(SentimentLexicon::tokens(text), expected);
        const auto found = SentimentLexicon::match(indexed, text, lexicon.negationWindow);
        ASSERT_EQ(found, SentimentLexicon::match(everyEntry, text, lexicon.negationWindow));
        matched += found.size();
    }
    // Guards against an empty comparison: if the generated texts hardly matched anything, the two
    // paths would agree without proving much.
    EXPECT_GT(matched, 1000u);
}

TEST(SentimentLexiconTest, PunctuationOnlyEntryNeverMatches) {
    // "?!" yields no tokens, so prepare leaves that entry out and one of the two remains. The same
    // marks in a text neither match nor disturb the match of "late".
    const SentimentLexicon lexicon("test", {{"?!", concern, 1}, {"late", concern, 0.5}}, {"not"});
    EXPECT_EQ(SentimentLexicon::prepare(lexicon.entries, lexicon.negators).entries.size(), 1u);
    EXPECT_TRUE(lexicon.matches("?! what ?!").empty());
    EXPECT_EQ(lexicon.matches("late ?!").size(), 1u);
}

TEST(SentimentLexiconTest, DominantPrefersTheFirstOfEqualScores) {
    // Ties go to the signal that comes first in the order concern, frustration, excitement,
    // confusion. With all scores at zero there is no dominant signal. The extra parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((SentimentSignalScores{0.6, 0.6, 0, 0}.dominant()), std::make_pair(concern, 0.6));
    EXPECT_EQ((SentimentSignalScores{0, 0.3, 0.3, 0.3}.dominant()), std::make_pair(frustration, 0.3));
    EXPECT_FALSE(SentimentSignalScores{}.dominant());
}

// Language code, text and the expected tone: its sign, and whether its
// magnitude exceeds 0.5.
struct ToneCase {
    const char* name;
    const char* language;
    const char* text;
    int sign;
    bool strong;
};

TEST(ToneScorerTest, ScoresTheWordValenceLists) {
    const std::vector<ToneCase> cases = {
        {"positive", "en", "This is a wonderful, excellent and happy result", 1, true},
        {"negative", "en", "This is a terrible, awful and horrible disaster", -1, true},
        {"neutral", "en", "The meeting starts at ten in room four", 0, false},
        {"negatedFlipsSign", "en", "They are not very happy", -1, true},
        {"portuguese", "pt-BR", "Foi um resultado excelente e maravilhoso", 1, true},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double tone = ToneScorer::forLanguage(c.language).tone(c.text);
        EXPECT_GE(tone, -1);
        EXPECT_LE(tone, 1);
        if (c.sign == 0) {
            // Exact equality holds here because a valence of 0 divided by the square root of 15 is
            // exactly 0.
            EXPECT_EQ(tone, 0);
        } else {
            EXPECT_EQ(tone > 0 ? 1 : -1, c.sign) << tone;
        }
        // By the formula tested below, a tone passes 0.5 once the valence exceeds the square root
        // of 5, about 2.24, in size. A valence of -2 gives about -0.46 and would not count as
        // strong, while 3 gives about 0.61.
        EXPECT_EQ(std::abs(tone) > 0.5, c.strong) << tone;
    }
    const double good = ToneScorer::forLanguage("en").valence("This is good");
    EXPECT_GT(good, 0);
    // A negator flips the sign and leaves the size alone, even with "very" standing between it and
    // the word.
    EXPECT_EQ(ToneScorer::forLanguage("en").valence("They are not very happy"),
              -ToneScorer::forLanguage("en").valence("They are very happy"));
    // A listed phrase wins over its words: "not good" is an entry of its own.
    EXPECT_EQ(ToneScorer::forLanguage("en").valence("This is not good"), -2);
    // The formula: s / sqrt(s² + 15).
    EXPECT_NEAR(ToneScorer::forLanguage("en").tone("This is good"), good / std::sqrt(good * good + 15), 1e-12);
    // English lists for codes other than Portuguese ones.
    EXPECT_EQ(ToneScorer::forLanguage("de").tone("excellent"), ToneScorer::forLanguage("en").tone("excellent"));
    // A Portuguese word scores nothing under "en", so the lists of the two languages are kept
    // apart.
    EXPECT_EQ(ToneScorer::forLanguage("en").tone("maravilhoso"), 0);
}

} // namespace
} // namespace mirvak
