#include "MirvakCore/llm/LiveInsightsPromptBuilder.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <charconv>

namespace mirvak {

namespace {

bool isClockTrim(char32_t c) {
    return c == U'[' || c == U']' || text::isWhitespace(c) || text::isLineBreak(c);
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<std::int64_t> decimal(std::string_view piece) {
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

// The first line, in window order, whose normalized text holds `answer`.
std::optional<std::size_t> lineHolding(const std::vector<std::string>& normalizedLines, const std::string& answer) {
    for (std::size_t index = 0; index < normalizedLines.size(); ++index) {
        if (normalizedLines[index].find(answer) != std::string::npos) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<double> LiveInsightsPromptBuilder::seconds(std::string_view value) {
    const std::u32string points = text::codePoints(value);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isClockTrim(points[begin])) {
        ++begin;
    }
    while (end > begin && isClockTrim(points[end - 1])) {
        --end;
    }
    const std::string trimmed = text::utf8(std::u32string_view(points).substr(begin, end - begin));
    const std::vector<std::string_view> pieces = splitKeepingEmpty(trimmed, ':');
    if (pieces.size() != 2 && pieces.size() != 3) {
        return std::nullopt;
    }
    double total = 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const auto piece = decimal(pieces[index]);
        if (!piece || (index > 0 && *piece >= 60)) {
            return std::nullopt;
        }
        total = total * 60 + static_cast<double>(*piece);
    }
    return total;
}

std::string LiveInsightsPromptBuilder::alreadyListed(const LiveInsightsBoard& board) {
    std::vector<std::string> lines;
    std::int64_t total = 0;
    for (auto item = board.items.rbegin(); item != board.items.rend(); ++item) {
        if (item->status == LiveInsight::Status::dismissed) {
            continue;
        }
        std::string line = "- " + std::string(label(item->kind)) + ": " + item->text;
        const std::int64_t cost = text::byteCount(line) + 1;
        if (total + cost > alreadyListedBudget) {
            break;
        }
        total += cost;
        lines.push_back(std::move(line));
    }
    std::string block;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            block += '\n';
        }
        block += lines[index];
    }
    return block;
}

bool LiveInsightsPromptBuilder::confirmed(const LiveInsightsVerdict& verdict,
                                          std::span<const LiveTranscriptUpdate> windowLines) {
    if (!verdict.contradicts) {
        return false;
    }
    const std::string first = ActionItemText::normalizedForMatching(verdict.firstAnswer);
    const std::string second = ActionItemText::normalizedForMatching(verdict.secondAnswer);
    if (first.empty() || second.empty() || first == second) {
        return false;
    }
    // "March 10" against "10" is one answer quoted twice, not two answers.
    if (first.find(second) != std::string::npos || second.find(first) != std::string::npos) {
        return false;
    }
    std::vector<std::string> normalizedLines;
    normalizedLines.reserve(windowLines.size());
    for (const LiveTranscriptUpdate& line : windowLines) {
        normalizedLines.push_back(ActionItemText::normalizedForMatching(line.text));
    }
    const auto firstLine = lineHolding(normalizedLines, first);
    const auto secondLine = lineHolding(normalizedLines, second);
    return firstLine && secondLine && *firstLine != *secondLine;
}

} // namespace mirvak
