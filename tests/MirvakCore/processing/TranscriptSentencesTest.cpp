#include "MirvakCore/processing/TranscriptSentences.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirvak {
namespace {

using Word = TranscriptSentences::Word;
using Passage = TranscriptSentences::Passage;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Columns: name, words, duration, expected passages (pause 2 s, maximum
// 30 s unless the case says otherwise through its words).
struct GroupCase {
    const char* name;
    std::vector<Word> words;
    double duration;
    std::vector<Passage> expected;
};

TEST(TranscriptSentencesTest, GroupsWordsIntoPassages) {
    const std::vector<GroupCase> cases = {
        {"fullStopEndsPassage", {{"Hello", 0.0, 0.4}, {"there.", 0.5, 0.9}, {"Next", 1.0, 1.2}}, 10,
         {{"Hello there.", 0.0, 0.9}, {"Next", 1.0, 1.2}}},
        {"gapEqualToPauseSplits", {{"one", 0.0, 1.0}, {"two", 3.0, 3.5}}, 10, {{"one", 0.0, 1.0}, {"two", 3.0, 3.5}}},
        {"gapBelowPauseJoins", {{"one", 0.0, 1.0}, {"two", 2.9, 3.5}}, 10, {{"one two", 0.0, 3.5}}},
        {"spanEqualToMaximumJoins", {{"one", 0.0, 1.0}, {"two", 2.5, 4.0}, {"three", 4.5, 30.0}}, 40,
         {{"one two three", 0.0, 30.0}}},
        {"spanBeyondMaximumSplits", {{"one", 0.0, 1.0}, {"two", 2.5, 4.0}, {"three", 4.5, 30.5}}, 40,
         {{"one two", 0.0, 4.0}, {"three", 4.5, 30.5}}},
        {"blankAndNonFiniteWordsSkipped",
         {{"one", 0.0, 1.0}, {"   ", 1.5, 2.5}, {"bad", nan, 2.6}, {"two", 3.2, 3.5}}, 10,
         {{"one", 0.0, 1.0}, {"two", 3.2, 3.5}}},
        {"closingQuoteAfterStop", {{"He", 0.0, 0.2}, {"said.\"", 0.3, 0.6}, {"Then", 0.7, 0.9}}, 10,
         {{"He said.\"", 0.0, 0.6}, {"Then", 0.7, 0.9}}},
        {"questionInBracket", {{"Really?)", 0.0, 0.5}, {"Yes", 0.6, 0.9}}, 10, {{"Really?)", 0.0, 0.5}, {"Yes", 0.6, 0.9}}},
        {"commaDoesNotEnd", {{"well,", 0.0, 0.5}, {"yes", 0.6, 0.9}}, 10, {{"well, yes", 0.0, 0.9}}},
        {"endBeforeStartKeptAtStart", {{"odd", 1.0, 0.5}, {"word", 1.2, 1.4}}, 10, {{"odd word", 1.0, 1.4}}},
        {"textTrimmed", {{"  padded \n", 0.0, 0.5}}, 10, {{"padded", 0.0, 0.5}}},
        {"negativeStartClampedToZero", {{"early", -0.5, 0.5}}, 10, {{"early", 0.0, 0.5}}},
        {"endClampedToDuration", {{"late", 9.5, 11.0}}, 10, {{"late", 9.5, 10.0}}},
        {"passageAtDurationDropped", {{"kept.", 1.0, 2.0}, {"after", 10.0, 10.5}}, 10, {{"kept.", 1.0, 2.0}}},
        {"passageStartingBeforePreviousDropped", {{"first.", 5.0, 6.0}, {"earlier.", 4.0, 4.5}, {"later", 6.5, 7.0}},
         10, {{"first.", 5.0, 6.0}, {"later", 6.5, 7.0}}},
        {"overlapWithPreviousEndAllowed", {{"first.", 5.0, 6.0}, {"overlap", 5.0, 6.5}}, 10,
         {{"first.", 5.0, 6.0}, {"overlap", 5.0, 6.5}}},
        {"ideographicStop", {{"你好。", 0.0, 0.5}, {"再见", 0.6, 0.9}}, 10, {{"你好。", 0.0, 0.5}, {"再见", 0.6, 0.9}}},
        {"zeroDuration", {{"word", 0.0, 0.5}}, 0, {}},
        {"negativeDuration", {{"word", 0.0, 0.5}}, -1, {}},
        {"infiniteDuration", {{"word", 0.0, 0.5}}, infinity, {}},
        {"noWords", {}, 10, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TranscriptSentences::group(row.words, row.duration, 2.0, 30.0), row.expected);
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
