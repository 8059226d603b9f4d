/*
 * Builds a TranscriptUtterance from positional arguments so that test meetings read as lists of
 * lines. Without a speaker the field stays empty, and start and end are stored unchecked.
 */
#pragma once

#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <optional>
#include <string>
#include <utility>

namespace mirvak::test {

// One transcript line as the tests' meetings say it.
inline TranscriptUtterance line(std::string id, double start, double end, std::string text,
                                std::optional<std::string> speaker = std::nullopt) {
    TranscriptUtterance result;
    result.id = std::move(id);
    result.start = start;
    result.end = end;
    result.text = std::move(text);
    result.speaker = std::move(speaker);
    return result;
}

} // namespace mirvak::test
