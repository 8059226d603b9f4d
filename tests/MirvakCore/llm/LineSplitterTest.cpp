/*
 * Feeds text to a LineSplitter in chosen pieces and compares the lines it delivers. The pieces
 * imitate a stream that may break anywhere, even inside a separator of several bytes, so the
 * splitter has to keep its state between calls to feed. A last call to finish delivers a line that
 * had no terminator. The other tests cover the bound on a held line and a large piece with many
 * lines.
 */
#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/llm/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

std::vector<std::string> split(const std::vector<std::string>& pieces, std::size_t maxPending = 1000) {
    // One splitter serves all the pieces; a new one for each piece would lose the half line or
    // half separator held from the piece before.
    LineSplitter splitter(maxPending);
    std::vector<std::string> lines;
    const auto emit = [&](std::string line) { lines.push_back(std::move(line)); };
    for (const auto& piece : pieces) {
        splitter.feed(piece, emit);
    }
    // Without this call a last line that has no terminator, such as "data: 2" in the table, would
    // not be delivered.
    splitter.finish(emit);
    return lines;
}

// Columns: name, input pieces (as they arrive), expected lines.
struct SplitCase {
    const char* name;
    // The places where the pieces break are part of the case: "a\r" followed by "\nb" must still
    // count as a single line end.
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
};

TEST(LineSplitter, Table) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\x0Bb"
    // would be read as one escape, not as a vertical tab and the letter b.
    const std::vector<SplitCase> cases = {
        {"LF", {"a\nb\n"}, {"a", "b"}},
        {"CR LF twice between two lines", {"one\r\n\r\ntwo"}, {"one", "two"}},
        {"bare CR", {"a\rb\r"}, {"a", "b"}},
        {"CR and LF in separate pieces", {"a\r", "\nb"}, {"a", "b"}},
        {"vertical tab and form feed",
         {"a\x0B"
          "b\x0C"
          "c"},
         {"a", "b", "c"}},
        {"next line U+0085",
         {"a\xC2\x85"
          "b"},
         {"a", "b"}},
        {"line and paragraph separators",
         {"a\xE2\x80\xA8"
          "b\xE2\x80\xA9"
          "c"},
         {"a", "b", "c"}},
        {"separator split over three pieces",
         {"a\xE2", "\x80",
          "\xA8"
          "b"},
         {"a", "b"}},
        {"next line split over two pieces",
         {"a\xC2", "\x85"
                   "b"},
         {"a", "b"}},
        {"other characters with the same lead bytes stay", {"\xC2\xA0x\xE2\x80\x94y"}, {"\xC2\xA0x\xE2\x80\x94y"}},
        {"empty lines are never delivered", {"\n\n\r\n\rx\n\n"}, {"x"}},
        {"last line without terminator", {"data: 1\n", "data: 2"}, {"data: 1", "data: 2"}},
        {"invalid UTF-8 becomes U+FFFD",
         {"a\xFF"
          "b\n"},
         {"a\xEF\xBF\xBD"
          "b"}},
        {"nothing", {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(split(row.pieces), row.lines);
    }
}

TEST(LineSplitter, RefusesAnUnterminatedLineOverItsBound) {
    // Exactly the bound is still held.
    EXPECT_EQ(split({std::string(10, 'x')}, 10), std::vector<std::string>{std::string(10, 'x')});
    LineSplitter splitter(10);
    const auto ignore = [](std::string) {};
    splitter.feed("short\n", ignore);
    // The finished line "short" no longer counts here. These ten bytes fill the bound of 10
    // exactly, and the next single byte exceeds it.
    splitter.feed("0123456789", ignore);
    try {
        splitter.feed("a", ignore);
        FAIL() << "an unbounded line was held";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind(), TransportError::Kind::bodyTooLong);
    }
}

TEST(LineSplitter, ManyLinesInOnePiece) {
    std::string body;
    for (int i = 0; i < 10000; ++i) {
        body += "line " + std::to_string(i) + "\r\n";
    }
    // The body is over 100,000 bytes while split allows only 1000 pending, so the bound must apply
    // to an unfinished line and not to the size of a piece.
    const auto lines = split({body});
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 9999");
}

} // namespace
} // namespace mirvak
