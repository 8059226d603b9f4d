/*
 * Checks the text rules behind speech statistics in English and Portuguese. SpeechLexicon cuts
 * text into words, each with the text that follows it, and counts words, questions and filler
 * words; the filler rules depend on the language and on neighbouring words and marks. The language
 * comes either from a code such as "pt-BR" or from detection on the text, with English as the
 * fallback. All tests are calls on plain strings without shared state, mostly driven by tables.
 */
#include "MirvakCore/analytics/SpeechLanguage.h"
#include "MirvakCore/analytics/SpeechLexicon.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mirvak {
namespace {

using Tokens = std::vector<SpeechLexicon::Token>;

TEST(SpeechLexiconTest, TokensJoinApostrophesAndHyphensOnlyBetweenLettersAndNumbers) {
    // text, tokens (word and trailing text)
    struct Case {
        const char* name;
        std::string text;
        Tokens tokens;
    };
    // A joining mark needs a letter or number on both sides: "covid-19" is one word, but the
    // hyphen in "pre- and" goes into the trailing text. Trailing text hangs on the word before it,
    // so whatever precedes the first word has no place and is lost. Accents are kept, unlike in
    // SentimentLexicon::tokens, which turns "Não" into "nao".
    const Case cases[] = {
        {"contraction", "Don't go", {{"don't", " "}, {"go", ""}}},
        {"typographic apostrophe", "don\u2019t!", {{"don't", "!"}}},
        {"hyphenated", "Well-known covid-19", {{"well-known", " "}, {"covid-19", ""}}},
        {"leading apostrophe", "'tis", {{"tis", ""}}},
        {"trailing hyphen", "pre- and", {{"pre", "- "}, {"and", ""}}},
        {"dash between spaces", "yes - no", {{"yes", " - "}, {"no", ""}}},
        {"decimal point splits numbers", "3.5", {{"3", "."}, {"5", ""}}},
        {"text before the first word is lost", "\u2014 So, well\u2026", {{"so", ", "}, {"well", "\u2026"}}},
        {"emoji are never words", "ok \U0001F44D fine", {{"ok", " \U0001F44D "}, {"fine", ""}}},
        {"upper case folds", "\u00C9 ISSO", {{"\u00E9", " "}, {"isso", ""}}},
        {"punctuation only", " ?! ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeechLexicon::tokens(c.text), c.tokens);
        // wordCount is a separate call and has to agree with the number of tokens, including 0 for
        // a text of marks alone.
        EXPECT_EQ(SpeechLexicon::wordCount(c.text), static_cast<std::int64_t>(c.tokens.size()));
    }
}

TEST(SpeechLexiconTest, PunctuationTestLooksForSentenceMarks) {
    // One text with a sentence mark is enough for the whole list, and the full-width question mark
    // counts too. Commas and semicolons do not, and an empty list is unpunctuated.
    EXPECT_TRUE(SpeechLexicon::isPunctuated(std::vector<std::string>{"no marks", "one."}));
    EXPECT_TRUE(SpeechLexicon::isPunctuated(std::vector<std::string>{"fullwidth\uFF1F"}));
    EXPECT_FALSE(SpeechLexicon::isPunctuated(std::vector<std::string>{"commas, only; here"}));
    EXPECT_FALSE(SpeechLexicon::isPunctuated(std::vector<std::string>{}));
}

TEST(SpeechLexiconTest, QuestionsCountRunsWhenPunctuatedAndOpenersOtherwise) {
    // text, punctuated, questions
    struct Case {
        std::string text;
        bool punctuated;
        std::int64_t questions;
    };
    // In punctuated text a question is a run of marks that contains a question mark: "What?!?" is
    // one run, "? ?" is two because the space ends the first, and the lone "!" in "Wow! Great?"
    // counts for nothing. There an opening word is ignored. In unpunctuated text the opening words
    // decide instead, so "what time is it" changes from 0 to 1. "o que" opens a question, but "o"
    // alone does not.
    const Case cases[] = {
        {"Why??", true, 1},
        {"Really?!", true, 1},
        {"What?!?", true, 1},
        {"Why? How?", true, 2},
        {"? ?", true, 2},
        {"Wow! Great?", true, 1},
        {"Fullwidth\uFF1F\uFF1F", true, 1},
        {"what time is it", true, 0},
        {"what time is it", false, 1},
        {"Can't we wait", false, 1},
        {"o que houve", false, 1},
        {"Por quê isso", false, 1},
        {"e se chover", false, 1},
        {"we wait", false, 0},
        {"o", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SpeechLexicon::questionCount(c.text, c.punctuated), c.questions);
    }
}

TEST(SpeechLexiconTest, FillersFollowTheirContextRules) {
    using Counts = std::map<std::string, std::int64_t>;
    // text, language, filler counts
    struct Case {
        std::string text;
        SpeechLanguage language;
        Counts fillers;
    };
    const auto en = SpeechLanguage::english;
    const auto pt = SpeechLanguage::portuguese;
    const Case cases[] = {
        {"You know, I think so", en, {{"you know", 1}}},
        {"you know what I mean", en, {}},
        {"if you know", en, {}},
        {"you know know", en, {{"you know", 1}}},
        {"I like it", en, {}},
        {"it looks like that", en, {}},
        {"it was like, huge", en, {{"like", 1}}},
        {"A kind of magic", en, {}},
        {"what kind of", en, {}},
        {"it's kind of hard", en, {{"kind of", 1}}},
        {"it's sort of done", en, {{"sort of", 1}}},
        {"Meio que sim", pt, {{"meio que", 1}}},
        {"\u00E9 tipo assim", pt, {{"tipo", 1}, {"assim", 1}}},
        {"e assim por diante", pt, {}},
        {"um dia", pt, {}},
        {"umm", pt, {{"um", 1}}},
        {"um", en, {{"um", 1}}},
        {"uhm, uuhmm, uh, erm", en, {{"um", 2}, {"uh", 1}, {"erm", 1}}},
        {"hm", en, {}},
        {"hmm hum", en, {{"hum", 2}}},
        {"\u00E9 isso", pt, {}},
        {"\u00E9... isso", pt, {{"\u00E9\u2026", 1}}},
        {"\u00E9\u00E9 eh ehh", pt, {{"\u00E9\u2026", 3}}},
        {"basically, actually, literally", en, {{"basically", 1}, {"actually", 1}, {"literally", 1}}},
        {"N\u00E9? Ent\u00E3o", pt, {{"n\u00E9", 1}, {"ent\u00E3o", 1}}},
        {"o tipo de coisa", pt, {}},
        {"voc\u00EA sabe que sim", pt, {}},
        {"sabe, foi bom", pt, {{"sabe", 1}}},
        {"?!", en, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Whole maps are compared, so an unexpected filler, or one listed with a count of 0, fails
        // as well.
        EXPECT_EQ(SpeechLexicon::fillers(c.text, c.language), c.fillers);
    }
}

TEST(SpeechLanguageTest, CodesAreReadByTheirFirstTwoLetters) {
    // code, language
    const std::pair<std::string, std::optional<SpeechLanguage>> cases[] = {
        {"en-US", SpeechLanguage::english},
        {"EN", SpeechLanguage::english},
        {"pt-BR", SpeechLanguage::portuguese},
        {"pt_PT", SpeechLanguage::portuguese},
        {"PT-br", SpeechLanguage::portuguese},
        {"por", std::nullopt},
        // Only the first two letters count.
        {"eng", SpeechLanguage::english},
        {"e", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [code, language] : cases) {
        // What follows the first two letters has no influence, be it a hyphen, an underscore or
        // more letters. That is why "eng" is read as English while "por" gives nothing: it starts
        // with "po", not "pt".
        SCOPED_TRACE(code);
        EXPECT_EQ(speechLanguageOfCode(code), language);
    }
    // Language names, unlike codes, must match in case: "Portuguese" with a capital is not
    // recognized.
    EXPECT_EQ(parseSpeechLanguage("portuguese"), SpeechLanguage::portuguese);
    EXPECT_EQ(parseSpeechLanguage("Portuguese"), std::nullopt);
    EXPECT_EQ(toString(SpeechLanguage::english), "english");
}

TEST(SpeechLanguageTest, DetectionChoosesBetweenEnglishAndPortugueseWithEnglishAsFallback) {
    // Texts that are empty or too short to decide fall back to English.
    EXPECT_EQ(detectSpeechLanguage(""), SpeechLanguage::english);
    EXPECT_EQ(detectSpeechLanguage("ok"), SpeechLanguage::english);
    EXPECT_EQ(detectSpeechLanguage("We went through the budget and agreed to send the numbers to the team."),
              SpeechLanguage::english);
    EXPECT_EQ(detectSpeechLanguage("N\u00F3s revisamos o or\u00E7amento e combinamos de enviar os n\u00FAmeros "
                                   "para a equipe amanh\u00E3 de manh\u00E3."),
              SpeechLanguage::portuguese);
    // Only the first 20,000 characters are read.
    // Only the first 20,000 characters are read: a Portuguese opening
    // decides, however much English follows.
    std::string meeting;
    // The text is plain ASCII, so its size in bytes equals its length in characters, and the part
    // that is read is entirely Portuguese.
    while (meeting.size() < 21'000) {
        meeting += "Vamos falar sobre o projeto e o que precisamos fazer agora. ";
    }
    // Adds 72,000 characters of English, more than three times the Portuguese part. If the whole
    // text were read, English would outweigh the opening.
    for (int i = 0; i < 1'000; ++i) {
        meeting += "Then we talked about the weather and what the team should do next week. ";
    }
    EXPECT_EQ(detectSpeechLanguage(meeting), SpeechLanguage::portuguese);
}

} // namespace
} // namespace mirvak
