/*
 * Turns a whisper-style JSON document into utterances on the meeting's timeline. parse first
 * checks its arguments, then decodes the whole document through decodeSpan, and only then
 * validates and shifts the spans one by one. Millisecond offsets become seconds relative to the
 * segment and are finally moved by its start. The first failure throws, so the caller gets either
 * the full result or none.
 */
#include "MirvakCore/processing/WhisperOutput.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirvak {

namespace {

constexpr double latestSegmentEnd = 315'576'000; // ten years of seconds

struct Span {
    double from = 0;
    double to = 0;
    std::string text;
};

Span decodeSpan(const nlohmann::json& element, std::size_t index) {
    try {
        json::expectObject(element);
        const auto offsets = json::required<nlohmann::json>(element, "offsets");
        try {
            json::expectObject(offsets);
            Span span;
            span.from = json::required<double>(offsets, "from");
            span.to = json::required<double>(offsets, "to");
            span.text = json::required<std::string>(element, "text");
            return span;
        } catch (const json::DecodingError& error) {
            throw error.prefixed("offsets");
        }
    } catch (const json::DecodingError& error) {
        // The index is prefixed before the array name, so an error in the fourth element is
        // located under "transcription", then "[3]".
        throw error.prefixed("[" + std::to_string(index) + "]").prefixed("transcription");
    }
}

} // namespace

WhisperOutput WhisperOutput::parse(std::string_view data, std::string_view segmentID, double start, double duration,
                                   double reach) {
    // The finiteness tests are needed beside the range tests: every comparison with NaN is false,
    // so a NaN start or duration would pass the limits. The size is tested here so that oversized
    // data never reaches the parser.
    if (data.size() > maximumBytes || segmentID.empty() || !std::isfinite(start) || !std::isfinite(duration) ||
        !std::isfinite(reach) || start < 0 || duration <= 0 || reach < 0 ||
        start + duration + reach > latestSegmentEnd) {
        throw CatalogError::invalid("Invalid transcription segment");
    }

    const nlohmann::json document = json::parse(data);
    json::expectObject(document);
    const auto result = json::required<nlohmann::json>(document, "result");
    std::string language;
    try {
        json::expectObject(result);
        language = json::required<std::string>(result, "language");
    } catch (const json::DecodingError& error) {
        throw error.prefixed("result");
    }
    const auto transcription = json::required<std::vector<nlohmann::json>>(document, "transcription");
    std::vector<Span> spans;
    spans.reserve(transcription.size());
    for (std::size_t index = 0; index < transcription.size(); ++index) {
        spans.push_back(decodeSpan(transcription[index], index));
    }

    // Blank spans count towards the limit too, as they are dropped only in the loop below.
    if (language.empty() || spans.size() > maximumSpans) {
        throw CatalogError::invalid("Invalid Whisper output");
    }

    WhisperOutput output;
    output.language = std::move(language);
    // Minus infinity lets the first kept span pass the order test.
    double previousStart = -std::numeric_limits<double>::infinity();
    for (std::size_t index = 0; index < spans.size(); ++index) {
        std::string text = text::trimmed(spans[index].text);
        // Skipped before the time checks, so a blank span with odd offsets does not fail the
        // document. The index still advances: for segment "s", the texts "a", "", "b" give the ids
        // "s-0" and "s-2".
        if (text.empty()) {
            continue;
        }
        const double from = spans[index].from / 1000;
        const double to = spans[index].to / 1000;
        // Starts may repeat and spans may overlap; only a start earlier than that of the last kept
        // span is refused.
        const bool plausible = std::isfinite(from) && std::isfinite(to) && from >= 0 && from < duration + reach &&
                               from < to && from >= previousStart && text.size() <= maximumTextBytes;
        if (!plausible) {
            throw CatalogError::invalid("Whisper returned timestamps outside the committed segment");
        }
        TranscriptUtterance utterance;
        utterance.id = std::string(segmentID) + "-" + std::to_string(index);
        utterance.start = start + from;
        // With start 100, duration 30 and reach 2, a span from 31,000 to 34,000 ms becomes 131 to
        // 132: its end is cut at 32 before the shift.
        utterance.end = start + std::min(duration + reach, to);
        utterance.text = std::move(text);
        output.utterances.push_back(std::move(utterance));
        previousStart = from;
    }
    return output;
}

} // namespace mirvak
