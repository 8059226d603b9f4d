/*
 * Pulls lines from a receiver and hands out the text of the data lines, keeping a running byte
 * count and an end flag between calls. Once the end of the lines, "[DONE]" or an exceeded budget
 * has set the flag, later calls return nothing and leave the receiver alone.
 */
#include "MirvakCore/llm/ServerSentEventReader.h"

#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/platform/Text.h"

#include <string_view>

namespace mirvak {

namespace {

bool isSpaceNotLineBreak(char32_t c) {
    return text::isWhitespace(c) && !text::isLineBreak(c);
}

// Works on code points, not bytes, so multi-byte white space is recognised and no character is cut
// in half. For " {} " the kept range is 1 to 3, leaving "{}".
std::string trimmedSpaces(std::string_view text) {
    std::u32string points = text::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isSpaceNotLineBreak(points[begin])) {
        ++begin;
    }
    while (end > begin && isSpaceNotLineBreak(points[end - 1])) {
        --end;
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

} // namespace

ServerSentEventReader::ServerSentEventReader(Receiver<std::string>& lines, LLMProvider provider)
    : lines_(lines), provider_(provider) {}

std::optional<std::string> ServerSentEventReader::next(std::stop_token stop) {
    while (!done_) {
        std::optional<std::string> line;
        try {
            line = lines_.next(stop);
        } catch (...) {
            std::rethrow_exception(mapTransportError(std::current_exception(), provider_));
        }
        if (!line) {
            done_ = true;
            break;
        }
        total_ += static_cast<std::int64_t>(line->size());
        // A total of exactly maxEventStreamBytes still passes.
        if (total_ > maxEventStreamBytes) {
            done_ = true;
            throw LLMError::invalidResponse(provider_);
        }
        constexpr std::string_view prefix = "data:";
        // substr clamps its length, so a line shorter than the prefix compares unequal instead of
        // throwing.
        if (std::string_view(*line).substr(0, prefix.size()) != prefix) {
            continue;
        }
        std::string payload = trimmedSpaces(std::string_view(*line).substr(prefix.size()));
        if (payload == "[DONE]") {
            done_ = true;
            break;
        }
        return payload;
    }
    return std::nullopt;
}

} // namespace mirvak
