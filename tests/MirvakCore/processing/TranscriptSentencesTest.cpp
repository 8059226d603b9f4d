#include "MirvakCore/processing/TranscriptSentences.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace mirvak {
namespace {

using Word = TranscriptSentences::Word;
using Passage = TranscriptSentences::Passage;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Columns: name, words, duration, expected passages, with the recogniser's
// grouping (`sentencePause` 0.6 s, `longestPassage` 15 s).
struct GroupCase {
    const char* name;
    std::vector<Word> words;
    double duration;
    std::vector<Passage> expected;
};

// Words of `count` × 0.5 s with `gap` seconds between them from `start`,
// named w<first>, w<first + 1>, …
std::vector<Word> evenWords(int first, int count, double start, double gap) {
    std::vector<Word> words;
    for (int index = 0; index < count; ++index) {
        const double from = start + index * (0.5 + gap);
        words.push_back({"w" + std::to_string(first + index), from, from + 0.5});
    }
    return words;
}

std::string joined(int first, int count) {
    std::string text;
    for (int index = first; index < first + count; ++index) {
        text += (text.empty() ? "w" : " w") + std::to_string(index);
    }
    return text;
}

std::vector<Word> concatenated(std::vector<Word> a, const std::vector<Word>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TranscriptSentencesTest, GroupsWordsIntoPassages) {
    // 30 words of 0.5 s with 0.1 s between them span 17.9 s; a 0.3 s
    // silence after the tenth word is the longest inside the run.
    const auto longRun = concatenated(evenWords(0, 10, 0, 0.1), evenWords(10, 20, 6.2, 0.1));
    // 60 words without any silence (36 s): split in the middle, then each
    // half (18 s) in its middle again.
    const auto seamless = evenWords(0, 60, 0, 0.1);
    const std::vector<GroupCase> cases = {
        {"sentencePauseSplits", {{"one", 0.0, 1.0}, {"two", 1.6, 2.0}}, 10, {{"one", 0.0, 1.0}, {"two", 1.6, 2.0}}},
        {"shorterSilenceJoins", {{"one", 0.0, 1.0}, {"two", 1.5, 2.0}}, 10, {{"one two", 0.0, 2.0}}},
        {"oneWord", {{"hello", 0.2, 0.7}}, 10, {{"hello", 0.2, 0.7}}},
        {"wordLongerThanMaximumKept", {{"long", 0.0, 16.0}, {"next", 16.1, 16.5}}, 20, {{"long", 0.0, 16.0}, {"next", 16.1, 16.5}}},
        {"spanEqualToMaximumJoins", {{"one", 0.0, 1.0}, {"two", 1.5, 15.0}}, 20, {{"one two", 0.0, 15.0}}},
        {"longRunSplitAtLongestSilence", longRun, 30, {{joined(0, 10), 0.0, 5.9}, {joined(10, 20), 6.2, 18.1}}},
        {"runWithoutSilenceSplitNearItsMiddle", seamless, 40, {{joined(0, 15), 0.0, 8.9}, {joined(15, 15), 9.0, 17.9}, {joined(30, 15), 18.0, 26.9}, {joined(45, 15), 27.0, 35.9}}},
        // A word's text ends nothing, whatever mark it ends in: the
        // recogniser's dictionary writes spelled letters and abbreviations
        // with dots, and a pause is what ends a sentence.
        {"spelledLetterInsideASentence",
         {{"where", 0.0, 0.3}, {"will", 0.35, 0.5}, {"we", 0.55, 0.7}, {"all", 0.75, 0.9}, {"three", 0.95, 1.2}, {"d.", 1.25, 1.5}, {"with", 1.55, 1.7}, {"samsung", 1.75, 2.3}},
         10,
         {{"where will we all three d. with samsung", 0.0, 2.3}}},
        {"abbreviationsInsideASentence",
         {{"ask", 0.0, 0.3}, {"mr.", 0.4, 0.7}, {"lee", 0.8, 1.0}, {"at", 1.1, 1.2}, {"ten", 1.3, 1.5}, {"a.m.", 1.6, 2.0}, {"etc.", 2.1, 2.5}, {"then", 2.6, 2.9}},
         10,
         {{"ask mr. lee at ten a.m. etc. then", 0.0, 2.9}}},
        {"otherMarksInsideASentence",
         {{"really?)", 0.0, 0.5}, {"yes!", 0.6, 0.9}, {"said.\"", 1.0, 1.3}, {"well,", 1.4, 1.6}, {"你好。", 1.7, 2.0}, {"fine\u2026", 2.1, 2.4}, {"next", 2.5, 2.8}},
         10,
         {{"really?) yes! said.\" well, 你好。 fine\u2026 next", 0.0, 2.8}}},
        {"aPauseAfterADotStillSplits", {{"plan", 0.0, 0.4}, {"b.", 0.5, 0.9}, {"next", 1.5, 1.8}}, 10, {{"plan b.", 0.0, 0.9}, {"next", 1.5, 1.8}}},
        {"blankAndNonFiniteWordsSkipped",
         {{"one", 0.0, 1.0}, {"   ", 1.1, 1.2}, {"bad", nan, 1.3}, {"two", 1.8, 2.0}},
         10,
         {{"one", 0.0, 1.0}, {"two", 1.8, 2.0}}},
        {"endBeforeStartKeptAtStart", {{"odd", 1.0, 0.5}, {"word", 1.2, 1.4}}, 10, {{"odd word", 1.0, 1.4}}},
        {"textTrimmed", {{"  padded \n", 0.0, 0.5}}, 10, {{"padded", 0.0, 0.5}}},
        {"negativeStartClampedToZero", {{"early", -0.5, 0.5}}, 10, {{"early", 0.0, 0.5}}},
        {"endClampedToDuration", {{"late", 9.5, 11.0}}, 10, {{"late", 9.5, 10.0}}},
        {"passageAtDurationDropped", {{"kept.", 1.0, 2.0}, {"after", 10.0, 10.5}}, 10, {{"kept.", 1.0, 2.0}}},
        // Out-of-order words of a run too long for one passage: the run is
        // split between them, and the second part starts before the first.
        {"passageStartingBeforePreviousDropped", {{"first", 5.0, 6.0}, {"earlier", 4.0, 21.0}, {"later", 21.7, 22.0}}, 30, {{"first", 5.0, 6.0}, {"later", 21.7, 22.0}}},
        {"overlapWithPreviousEndAllowed", {{"first", 5.0, 6.0}, {"overlap", 5.0, 21.0}}, 30, {{"first", 5.0, 6.0}, {"overlap", 5.0, 21.0}}},
        {"zeroDuration", {{"word", 0.0, 0.5}}, 0, {}},
        {"negativeDuration", {{"word", 0.0, 0.5}}, -1, {}},
        {"infiniteDuration", {{"word", 0.0, 0.5}}, infinity, {}},
        {"noWords", {}, 10, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto passages = TranscriptSentences::group(row.words, row.duration, TranscriptSentences::sentencePause,
                                                         TranscriptSentences::longestPassage);
        ASSERT_EQ(passages.size(), row.expected.size());
        for (std::size_t index = 0; index < passages.size(); ++index) {
            EXPECT_EQ(passages[index].text, row.expected[index].text);
            EXPECT_NEAR(passages[index].start, row.expected[index].start, 1e-9);
            EXPECT_NEAR(passages[index].end, row.expected[index].end, 1e-9);
        }
    }
}

TEST(TranscriptSentencesTest, EverySpelledLetterOfTheRecogniserStaysInsideItsSentence) {
    // The recogniser's dictionary holds each letter said on its own as
    // "a." … "z."; inside speech without a pause, none ends the passage,
    // whether it stands in the middle or first.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string token = std::string(1, letter) + ".";
        SCOPED_TRACE(token);
        const std::vector<Word> middle = {{"plan", 0.0, 0.4}, {token, 0.45, 0.8}, {"is", 0.85, 1.0}, {"ready", 1.05, 1.4}};
        EXPECT_EQ(TranscriptSentences::group(middle, 10, TranscriptSentences::sentencePause,
                                             TranscriptSentences::longestPassage),
                  (std::vector<Passage>{{"plan " + token + " is ready", 0.0, 1.4}}));
        const std::vector<Word> first = {{token, 0.0, 0.3}, {"then", 0.35, 0.6}};
        EXPECT_EQ(TranscriptSentences::group(first, 10, TranscriptSentences::sentencePause,
                                             TranscriptSentences::longestPassage),
                  (std::vector<Passage>{{token + " then", 0.0, 0.6}}));
    }
}

TEST(TranscriptSentencesTest, PayloadWritesMillisecondsUnrounded) {
    const auto document = TranscriptSentences::payload({{"Hello world", 1.5, 2.25}, {"again", 2.125, 3}}, "und");
    const nlohmann::json expected = {
        {"result", {{"language", "und"}}},
        {"transcription",
         {{{"offsets", {{"from", 1500.0}, {"to", 2250.0}}}, {"text", "Hello world"}},
          {{"offsets", {{"from", 2125.0}, {"to", 3000.0}}}, {"text", "again"}}}},
    };
    EXPECT_EQ(document, expected);
    EXPECT_EQ(TranscriptSentences::payload({}, "und")["transcription"], nlohmann::json::array());
}

} // namespace
} // namespace mirvak
