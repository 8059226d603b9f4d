#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

TEST(ActionItemCandidate, RuleTable) {
    // sentence | the cleaned candidate, or nullopt for no candidate
    struct Case {
        const char* name;
        const char* sentence;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"fillers stripped, commitment", "So, um, I'll send the deck by Friday...", "I'll send the deck by Friday"},
        {"fillers are the whole sentence", "Okay, so, yeah.", std::nullopt},
        {"portuguese vou + verb", "E a\xC3\xAD, vou mandar o relat\xC3\xB3rio amanh\xC3\xA3",
         "Vou mandar o relat\xC3\xB3rio amanh\xC3\xA3"},
        {"small talk removed", "Let's get started with the agenda", std::nullopt},
        {"question with request", "Can you send me the slides?", "Can you send me the slides?"},
        {"question without request", "Will we have time tomorrow?", std::nullopt},
        {"refusal beats task and deadline", "We won't need to send anything by Friday", std::nullopt},
        {"task word and deadline", "The deadline is next week for everyone", "The deadline is next week for everyone"},
        {"task word without deadline", "The deadline is tight for everyone here", std::nullopt},
        {"request word before task rule", "Submit the report by Friday please", "Submit the report by Friday please"},
        {"four words but 14 characters", "Send it to him", std::nullopt},
        {"three words", "Send the deck.", std::nullopt},
        {"curly apostrophe commitment", "I\xE2\x80\x99ll write the summary tonight", "I\xE2\x80\x99ll write the summary tonight"},
        {"portuguese refusal", "N\xC3\xA3o vamos mandar nada hoje", std::nullopt},
        {"portuguese small talk", "Vou te falar uma coisa agora mesmo", std::nullopt},
        {"we need to", "We need to fix the login page", "We need to fix the login page"},
        {"action items word", "Those are the action items for today", "Those are the action items for today"},
        {"portuguese obligation", "Precisamos revisar o contrato inteiro", "Precisamos revisar o contrato inteiro"},
        {"portuguese request", "Voc\xC3\xAA pode enviar a planilha depois", "Voc\xC3\xAA pode enviar a planilha depois"},
        {"portuguese por favor", "Por favor olhe isso com calma", "Por favor olhe isso com calma"},
        {"imperative english", "Schedule a call with the vendor", "Schedule a call with the vendor"},
        {"imperative portuguese", "Manda o arquivo pro cliente", "Manda o arquivo pro cliente"},
        {"portuguese task and deadline", "O prazo de entregar \xC3\xA9 dia 12", "O prazo de entregar \xC3\xA9 dia 12"},
        {"english month deadline", "Budget submit window ends March 3rd", "Budget submit window ends March 3rd"},
        {"portuguese deadline phrase", "Tudo pra finalizar at\xC3\xA9 sexta", "Tudo pra finalizar at\xC3\xA9 sexta"},
        {"plain statement", "The weather was lovely this weekend", std::nullopt},
        {"full-width letters fold", "\xEF\xBC\xB7\xEF\xBD\x85 need to ship the build", "\xEF\xBC\xB7\xEF\xBD\x85 need to ship the build"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::candidate(item.sentence), item.expected);
    }
}

TEST(ActionItemCleanup, Table) {
    struct Case {
        const char* name;
        std::string sentence;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"repeated ellipses", "We need to check this... ...", "We need to check this"},
        {"unicode ellipsis and dashes", "\xE2\x80\x94 we ship it \xE2\x80\xA6", "We ship it"},
        {"white space collapsed", "  a \t b\n\nc  ", "A b c"},
        {"first letter upper-cased with accent", "\xC3\xB3timo plano", "\xC3\x93timo plano"},
        {"accented filler e is stripped", "\xC3\xA9 isso a\xC3\xAD", "Isso a\xC3\xAD"},
        {"filler cut by character after folding",
         // "ß" folds to "ss": the cut must count characters, not units.
         "Bom, stra\xC3\x9F" "e fica aqui", "Stra\xC3\x9F" "e fica aqui"},
        {"filler with full-width letters", "\xEF\xBD\x93\xEF\xBD\x8F, we go", "We go"},
        {"empty", "", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::cleanedSentence(item.sentence), item.expected);
    }
}

TEST(ActionItemCleanup, LongSentenceIsCutBackToASpaceAndEllipsis) {
    std::string sentence;
    while (text::characterCount(sentence) < 300) {
        sentence += "word ";
    }
    sentence = sentence.substr(0, 300);
    const std::string cleaned = ActionItemText::cleanedSentence(sentence);
    EXPECT_TRUE(cleaned.ends_with("word\xE2\x80\xA6")) << cleaned;
    EXPECT_LE(text::characterCount(cleaned), 281);
    // 280 characters of "word " end inside a word; the cut goes back to the
    // last space.
    EXPECT_EQ(text::characterCount(cleaned), 280);
}

TEST(ActionItemCleanup, LongSentenceCountsEmojiAsOneCharacter) {
    std::string sentence;
    for (int index = 0; index < 290; ++index) {
        sentence += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // thumbs up with skin tone: one character
    }
    const std::string cleaned = ActionItemText::cleanedSentence(sentence);
    EXPECT_EQ(text::characterCount(cleaned), 281);
    EXPECT_TRUE(cleaned.ends_with("\xE2\x80\xA6"));
}

TEST(ActionItemSentences, SplitsWithUtf16Fractions) {
    // "é" is two bytes in UTF-8 but one UTF-16 unit: a byte-based fraction
    // would put the second sentence later.
    const std::string utterance = "J\xC3\xA1 \xC3\xA9 tarde. Vou mandar amanh\xC3\xA3.";
    const auto sentences = ActionItemText::sentences(utterance);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0].text, "J\xC3\xA1 \xC3\xA9 tarde.");
    EXPECT_DOUBLE_EQ(sentences[0].fraction, 0.0);
    EXPECT_EQ(sentences[1].text, "Vou mandar amanh\xC3\xA3.");
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(utterance);
    EXPECT_DOUBLE_EQ(sentences[1].fraction, 12.0 / units.length());
}

TEST(ActionItemSentences, EmptyAndUnsplittable) {
    EXPECT_TRUE(ActionItemText::sentences("").empty());
    const auto spaces = ActionItemText::sentences("   ");
    ASSERT_EQ(spaces.size(), 1u);
    EXPECT_EQ(spaces[0].text, "   ");
    EXPECT_EQ(spaces[0].fraction, 0);
}

TEST(ActionItemSentences, SplitDoesNotFollowTheUserLocale) {
    const std::string utterance = "Mr. Smith will call. We send the deck.";
    const auto before = ActionItemText::sentences(utterance);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    const auto after = ActionItemText::sentences(utterance);
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(before, after);
}

TEST(ActionItemMatchKey, Table) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"apostrophe, colon, accent, case", "Don\xE2\x80\x99t forget: send the CAF\xC3\x89 menu!",
         "don t forget send the cafe menu"},
        {"only punctuation", "!?... --", ""},
        {"digits and other scripts", "Ship v2 \xE4\xB8\xAD\xE6\x96\x87 now", "ship v2 \xE4\xB8\xAD\xE6\x96\x87 now"},
        {"full-width", "\xEF\xBC\xB3\xEF\xBC\xA5\xEF\xBC\xAE\xEF\xBC\xA4 it", "send it"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::normalizedForMatching(item.input), item.expected);
    }
}

TEST(ActionItemIdentifier, KnownDigestAndLength) {
    EXPECT_EQ(ActionItemText::extractedItemIdentifier("abc"), "x-ba7816bf8f01cfea414140de");
    EXPECT_EQ(ActionItemText::extractedItemIdentifier("").size(), 26u);
}

TEST(ActionItemMatchOperations, RemovingMatchesCollapsesSpaces) {
    const std::vector<std::string_view> patterns{R"(\bfoo\b)", R"(\bbar\b)", "(unclosed"};
    const icu::UnicodeString result =
        ActionItemText::removingMatches(patterns, icu::UnicodeString(u"a foo b  bar c foo"));
    EXPECT_EQ(result, icu::UnicodeString(u"a b c"));
    EXPECT_FALSE(ActionItemText::matchesAny(std::vector<std::string_view>{"(unclosed"}, icu::UnicodeString(u"x")));
}

TEST(RegexCacheTest, StoresCompiledPatternsOnceAndNeverABrokenOne) {
    RegexCache cache;
    const icu::RegexPattern* first = cache.regex(R"(\bcase\b)");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.regex(R"(\bcase\b)"), first);
    EXPECT_EQ(cache.regex("(broken"), nullptr);
    EXPECT_EQ(cache.regex("(broken"), nullptr);
    EXPECT_EQ(cache.size(), 1u);
    // Compiled case-insensitive.
    EXPECT_TRUE(regexFinds(R"(\bcase\b)", icu::UnicodeString(u"A CASE here")));
}

TEST(RegexCacheTest, ConcurrentSearchesAgree) {
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 200; ++round) {
                const std::string pattern = "\\bword" + std::to_string((round + thread) % 17) + "\\b";
                const bool found = regexFinds(pattern, icu::UnicodeString(u"a word3 b"));
                if (found != ((round + thread) % 17 == 3)) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace mirvak
