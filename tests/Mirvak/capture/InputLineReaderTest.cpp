/*
 * Feeds text through a pipe to InputLineReader and checks which lines come out and how often the
 * reader reports one that is too long. A table drives a single test, and its rows cover line
 * endings, a last line without one, and lengths around the limit.
 */
#include "Mirvak/capture/InputLineReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace mirvak {
namespace {

using testing::ElementsAreArray;

// The lines a reader with `limit` returns for `input`, written into a pipe
// in one go by another thread (so reads end wherever the pipe splits it),
// and how often it reported an over-long line.
struct ReadResult {
    std::vector<std::string> lines;
    int overlong = 0;
};

// The writing needs a thread of its own: the longest inputs exceed what a pipe holds, so write
// blocks until the reader has taken some. Closing the write end is what lets the reader see the
// end of the input.
ReadResult readAll(const std::string& input, std::size_t limit) {
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("pipe");
    }
    std::thread writer([&] {
        std::size_t written = 0;
        while (written < input.size()) {
            // A write may take only part of the data, so the next one goes on from the count
            // reached.
            const ssize_t count = ::write(ends[1], input.data() + written, input.size() - written);
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        ::close(ends[1]);
    });
    ReadResult result;
    InputLineReader reader(ends[0], limit, [&] { ++result.overlong; });
    // Only an empty optional ends the loop. An empty line is a value, so two line feeds before
    // stop give two empty strings first.
    while (auto line = reader.next()) {
        result.lines.push_back(*line);
    }
    // The thread uses input and ends by reference and so has to finish before they go.
    writer.join();
    ::close(ends[0]);
    return result;
}

// Columns: name, input, line limit, the lines returned, the over-long lines
// reported.
struct LineCase {
    std::string name;
    std::string input;
    std::size_t limit;
    std::vector<std::string> lines;
    int overlong;
};

// Shows a row by its name, which keeps inputs of a megabyte out of the test output.
void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }

class InputLineReaderTest : public testing::TestWithParam<LineCase> {};

TEST_P(InputLineReaderTest, SplitsLinesAndSkipsOverlongOnes) {
    const auto& param = GetParam();
    const ReadResult result = readAll(param.input, param.limit);
    EXPECT_THAT(result.lines, ElementsAreArray(param.lines));
    EXPECT_EQ(result.overlong, param.overlong);
}

const std::string big(1 << 20, 'x'); // many reads long

// The limit counts the bytes before the line feed: with 16, a line of 16 is returned and one of 17
// is skipped and reported. In the row with two long lines the second ends in stop, and that tail
// must not come out as a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineReaderTest,
    testing::Values(
        LineCase{"NoInput", "", 16, {}, 0},
        LineCase{"Lines", "pause\nstop\n", 16, {"pause", "stop"}, 0},
        LineCase{"EmptyLinesAreLines", "\n\nstop\n", 16, {"", "", "stop"}, 0},
        LineCase{"CarriageReturnBeforeTheLineFeedGoes", "stop\r\n", 16, {"stop"}, 0},
        LineCase{"LastLineWithoutALineFeed", "pause\nstop", 16, {"pause", "stop"}, 0},
        LineCase{"LineAtTheLimit", std::string(16, 'a') + "\nstop", 16, {std::string(16, 'a'), "stop"}, 0},
        LineCase{"LineOneByteOverTheLimit", std::string(17, 'a') + "\nstop\n", 16, {"stop"}, 1},
        LineCase{"EachOverlongLineIsReportedOnce", big + "\n" + big + "stop\nstop\n", 16, {"stop"}, 2},
        LineCase{"OverlongLastLineWithoutALineFeed", "stop\n" + big, 16, {"stop"}, 1},
        LineCase{"LongLineWithinTheDefaultLimit", std::string(60'000, 'b') + "\nstop\n", InputLineReader::defaultLimit,
                 {std::string(60'000, 'b'), "stop"}, 0},
        LineCase{"LongLineBeyondTheDefaultLimit", big + "\nstop\n", InputLineReader::defaultLimit, {"stop"}, 1}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

} // namespace
} // namespace mirvak
