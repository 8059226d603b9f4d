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
        {"fullStopEndsPassage", {{"Hello", 0.0, 0.4}, {"there.", 0.5, 0.9}, {"Next", 1.0, 1.2}}, 10, {{"Hello there.", 0.0, 0.9}, {"Next", 1.0, 1.2}}},
        {"closingQuoteAfterStop", {{"He", 0.0, 0.2}, {"said.\"", 0.3, 0.6}, {"Then", 0.7, 0.9}}, 10, {{"He said.\"", 0.0, 0.6}, {"Then", 0.7, 0.9}}},
        {"questionInBracket", {{"Really?)", 0.0, 0.5}, {"Yes", 0.6, 0.9}}, 10, {{"Really?)", 0.0, 0.5}, {"Yes", 0.6, 0.9}}},
        {"commaDoesNotEnd", {{"well,", 0.0, 0.5}, {"yes", 0.6, 0.9}}, 10, {{"well, yes", 0.0, 0.9}}},
        {"ideographicStop", {{"你好。", 0.0, 0.5}, {"再见", 0.6, 0.9}}, 10, {{"你好。", 0.0, 0.5}, {"再见", 0.6, 0.9}}},
        {"blankAndNonFiniteWordsSkipped",
         {{"one", 0.0, 1.0}, {"   ", 1.1, 1.2}, {"bad", nan, 1.3}, {"two", 1.8, 2.0}},
         10,
         {{"one", 0.0, 1.0}, {"two", 1.8, 2.0}}},
        {"endBeforeStartKeptAtStart", {{"odd", 1.0, 0.5}, {"word", 1.2, 1.4}}, 10, {{"odd word", 1.0, 1.4}}},
        {"textTrimmed", {{"  padded \n", 0.0, 0.5}}, 10, {{"padded", 0.0, 0.5}}},
        {"negativeStartClampedToZero", {{"early", -0.5, 0.5}}, 10, {{"early", 0.0, 0.5}}},
        {"endClampedToDuration", {{"late", 9.5, 11.0}}, 10, {{"late", 9.5, 10.0}}},
        {"passageAtDurationDropped", {{"kept.", 1.0, 2.0}, {"after", 10.0, 10.5}}, 10, {{"kept.", 1.0, 2.0}}},
        {"passageStartingBeforePreviousDropped", {{"first.", 5.0, 6.0}, {"earlier.", 4.0, 4.5}, {"later", 6.5, 7.0}}, 10, {{"first.", 5.0, 6.0}, {"later", 6.5, 7.0}}},
        {"overlapWithPreviousEndAllowed", {{"first.", 5.0, 6.0}, {"overlap", 5.0, 6.5}}, 10, {{"first.", 5.0, 6.0}, {"overlap", 5.0, 6.5}}},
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
