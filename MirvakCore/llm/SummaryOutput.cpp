/*
 * Finds the first balanced JSON object in a reply with a single forward scan that tracks brace
 * depth, string state and escapes.
 */
#include "MirvakCore/llm/SummaryOutput.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"

#include <optional>
#include <vector>

namespace mirvak {

namespace {

[[noreturn]] void incomplete() {
    throw CatalogError::invalid("Summary model did not return a complete JSON object");
}

} // namespace

std::string SummaryOutput::jsonObject(std::string_view reply) {
    if (reply.size() > maximumReplyBytes) {
        throw CatalogError::invalid("Summary response is too large");
    }
    if (reply.empty()) {
        incomplete();
    }
    // A quote or brace followed by a combining mark is one character with
    // it and no longer a delimiter, so the scan goes by characters, not
    // bytes.
    const std::vector<std::size_t> boundaries = characterBoundaries(reply);
    std::optional<std::size_t> objectStart;
    bool inString = false;
    bool escaped = false;
    std::size_t depth = 0;
    // Two neighbouring boundaries frame one character, so the loop stops one entry before the end.
    for (std::size_t index = 0; index + 1 < boundaries.size(); ++index) {
        const std::size_t begin = boundaries[index];
        const std::string_view character = reply.substr(begin, boundaries[index + 1] - begin);
        // Quotes in the prose before the first brace are skipped here, so they cannot open a
        // string.
        if (!objectStart) {
            if (character == "{") {
                objectStart = begin;
                depth = 1;
            }
            continue;
        }
        if (inString) {
            // An escape covers exactly one character: after two backslashes a quote closes the
            // string, after one it does not.
            if (escaped) {
                escaped = false;
            } else if (character == "\\") {
                escaped = true;
            } else if (character == "\"") {
                inString = false;
            }
            continue;
        }
        if (character == "\"") {
            inString = true;
        } else if (character == "{") {
            // For {"a":{}} the depth runs 1, 2, 1, 0, and the slice ends with the last brace. The
            // depth drops only on a closing brace, because the test before it short-circuits.
            ++depth;
        } else if (character == "}" && --depth == 0) {
            return std::string(reply.substr(*objectStart, boundaries[index + 1] - *objectStart));
        }
    }
    // Reached when no object was opened or the reply ended inside one.
    incomplete();
}

} // namespace mirvak
