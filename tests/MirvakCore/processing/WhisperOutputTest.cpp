/*
 * Checks that a Whisper JSON document is turned into utterances on the meeting timeline, or
 * refused as a whole. `span` and `document` build the input with offsets in milliseconds from the
 * start of the segment, while the segment's start and duration go to `parse` in seconds. Tests of
 * accepted input read the returned utterances directly. Refusals mostly go through `failure`,
 * which turns the thrown error into a string, so that one table can hold bad arguments, bad JSON
 * and bad timestamps side by side.
 */
#include "MirvakCore/processing/WhisperOutput.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

using Json = nlohmann::json;

Json span(double from, double to, std::string text) {
    return Json{{"offsets", Json{{"from", from}, {"to", to}}}, {"text", std::move(text)}};
}

std::string document(Json spans, std::string language = "en") {
    return Json{{"result", Json{{"language", language}}}, {"transcription", std::move(spans)}}.dump();
}

// Gives the refusal as text: the message of a `CatalogError`, the word "decoding" for JSON of the
// wrong shape, and an empty string when `parse` accepts the document. An exception of another type
// passes through and fails the test. The defaults place the segment at 10 to 14 s.
std::string failure(const std::string& data, std::string_view id = "S", double start = 10, double duration = 4) {
    try {
        WhisperOutput::parse(data, id, start, duration);
    } catch (const CatalogError& error) {
        return error.message();
    } catch (const json::DecodingError&) {
        return "decoding";
    }
    return "";
}

TEST(WhisperOutputTest, SpansArePlacedOnTheMeetingTimeline) {
    const auto output = WhisperOutput::parse(
        document(Json::array({span(0, 1500, " Hello "), span(1500, 1500.5, "   "), span(1500, 9000, "world.")})), "SEG",
        10, 4);
    EXPECT_EQ(output.language, "en");
    ASSERT_EQ(output.utterances.size(), 2u);
    EXPECT_EQ(output.utterances[0].id, "SEG-0");
    EXPECT_EQ(output.utterances[0].text, "Hello");
    // Offsets are divided by 1000 and added to the segment's start: 1500 ms gives 10 + 1.5 = 11.5.
    // The last span would end at 10 + 9 = 19 and is cut to the segment's end, 10 + 4 = 14.
    EXPECT_DOUBLE_EQ(output.utterances[0].start, 10);
    EXPECT_DOUBLE_EQ(output.utterances[0].end, 11.5);
    // Index 1 was blank: the next keeps its own index; its end is clamped.
    EXPECT_EQ(output.utterances[1].id, "SEG-2");
    EXPECT_DOUBLE_EQ(output.utterances[1].start, 11.5);
    EXPECT_DOUBLE_EQ(output.utterances[1].end, 14);
    EXPECT_FALSE(output.utterances[1].speaker);
}

TEST(WhisperOutputTest, SpansMayReachIntoTheAudioThatFollows) {
    // What was said across the cut is finished in the next segment's audio,
    // up to the reach: a span may end there, or even start there when it
    // follows on without a sentence pause; beyond the reach it is cut, and
    // none may start.
    const auto output = WhisperOutput::parse(
        document(Json::array({span(3000, 5500, "across the cut"), span(4200, 12000, "and on")})), "SEG", 10, 4, 3);
    // With a reach of 3 s the limit is 10 + 4 + 3 = 17. The first span ends at 15.5 and stays
    // whole; the second starts at 14.2, after the segment's own end, and its end at 22 is cut to
    // 17.
    ASSERT_EQ(output.utterances.size(), 2u);
    EXPECT_DOUBLE_EQ(output.utterances[0].end, 15.5);
    EXPECT_DOUBLE_EQ(output.utterances[1].start, 14.2);
    EXPECT_DOUBLE_EQ(output.utterances[1].end, 17);
    EXPECT_EQ(failure(document(Json::array({span(4000, 5000, "after")}))),
              "Whisper returned timestamps outside the committed segment");
    // A start at 7000 ms is exactly duration plus reach, so the limit itself is already out of
    // bounds for a start.
    EXPECT_THROW(WhisperOutput::parse(document(Json::array({span(7000, 7500, "later")})), "SEG", 10, 4, 3),
                 CatalogError);
    // A negative reach is refused even when there are no spans to place.
    EXPECT_THROW(WhisperOutput::parse(document(Json::array()), "SEG", 10, 4, -1), CatalogError);
}

TEST(WhisperOutputTest, EmptyTranscriptionGivesTheLanguageAlone) {
    const auto output = WhisperOutput::parse(document(Json::array(), "und"), "S", 0, 1);
    EXPECT_EQ(output.language, "und");
    EXPECT_TRUE(output.utterances.empty());
}

// One refused call and the exact text `failure` must give for it. `name` becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct FailureCase {
    std::string name;
    std::string data;
    std::string id = "S";
    double start = 10;
    double duration = 4;
    std::string message;
};

class WhisperOutputFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(WhisperOutputFailureTest, RefusesTheWholeDocument) {
    const auto& item = GetParam();
    EXPECT_EQ(failure(item.data, item.id, item.start, item.duration), item.message);
}

// Valid with the default segment, so a row that uses it can fail only through its id, start or
// duration.
const std::string good = document(Json::array({span(0, 100, "a")}));
constexpr const char* badSegment = "Invalid transcription segment";
constexpr const char* badOutput = "Invalid Whisper output";
constexpr const char* outside = "Whisper returned timestamps outside the committed segment";

// The `TooLarge` row is 32,000,001 spaces, which is no JSON, yet it expects the segment message
// and not "decoding": the size is checked before the text is parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhisperOutputFailureTest,
    testing::Values(
        FailureCase{"EmptySegmentID", good, "", 10, 4, badSegment},
        FailureCase{"NegativeStart", good, "S", -1, 4, badSegment},
        FailureCase{"ZeroDuration", good, "S", 10, 0, badSegment},
        FailureCase{"InfiniteDuration", good, "S", 10, std::numeric_limits<double>::infinity(), badSegment},
        FailureCase{"TooLate", good, "S", 315'576'000, 1, badSegment},
        FailureCase{"TooLarge", std::string(32'000'001, ' '), "S", 10, 4, badSegment},
        FailureCase{"EmptyLanguage", document(Json::array(), ""), "S", 10, 4, badOutput},
        FailureCase{"MissingOffsets", Json{{"result", {{"language", "en"}}}, {"transcription", {{{"text", "a"}}}}}.dump(),
                    "S", 10, 4, "decoding"},
        FailureCase{"NotJSON", "{", "S", 10, 4, "decoding"},
        FailureCase{"StartAtTheEnd", document(Json::array({span(4000, 4100, "a")})), "S", 10, 4, outside},
        FailureCase{"EmptySpan", document(Json::array({span(100, 100, "a")})), "S", 10, 4, outside},
        FailureCase{"BackwardsSpans", document(Json::array({span(200, 300, "a"), span(100, 300, "b")})), "S", 10, 4,
                    outside},
        FailureCase{"NegativeOffset", document(Json::array({span(-1, 300, "a")})), "S", 10, 4, outside}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(WhisperOutputTest, SpanCountLimit) {
    // All the spans share the times 0 to 10 ms, which also shows that a span may start where the
    // one before it started; only an earlier start is refused.
    Json spans = Json::array();
    for (int index = 0; index < 100'000; ++index) {
        spans.push_back(span(0, 10, "x"));
    }
    // The limit is inclusive: 100,000 spans pass and one more refuses the document. `document`
    // takes its spans by value, so the array can still be extended afterwards.
    EXPECT_EQ(WhisperOutput::parse(document(spans), "S", 0, 1).utterances.size(), 100'000u);
    spans.push_back(span(0, 10, "x"));
    EXPECT_EQ(failure(document(spans), "S", 0, 1), badOutput);
}

} // namespace
} // namespace mirvak
