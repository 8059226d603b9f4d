// The real window read by a screen reader that stays running
// (tests/helpers/atspi-reader, which asks what Orca 43 asks and keeps what
// it read as libatspi keeps it for Orca):
//
// - each text field answers the reader's questions as the caret moves by
//   words and to either end: the word at the caret and at the caret's
//   previous place, the line, the character. Qt's own description of a
//   field never answered the word at the end of its text, the place the
//   caret had after typing, which the reader asks about after Ctrl+Left:
//   the window stopped for good;
// - the recording's elapsed time read during a recording is the current
//   minute, told once as each minute turns (it read the time of the first
//   look for the rest of the recording).
#include "tests/Mirvak/shell/desktop/NotedLibraryFixture.h"
#include "tests/support/app/BusListener.h"
#include "tests/support/app/FakeMeetingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream text(line);
    for (std::string part; std::getline(text, part, '\t');) {
        parts.push_back(part);
    }
    if (!line.empty() && line.back() == '\t') {
        parts.emplace_back();
    }
    return parts;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// One caret move as the reader heard it and what the application answered.
struct CaretMove {
    std::string node;
    int offset = -1;
    std::string word;
    int wordStart = -1;
    int wordEnd = -1;
    int previous = -1;
    std::string previousWord;
    int previousStart = -1;
    int previousEnd = -1;
    std::string line;
    double slowest = 0;

    static std::optional<CaretMove> parse(const std::string& line) {
        const std::vector<std::string> part = fields(line);
        if (part.size() != 13 || part[0] != "caret") {
            return std::nullopt;
        }
        CaretMove move;
        move.node = part[1];
        move.offset = std::stoi(part[2]);
        move.word = part[3];
        move.wordStart = std::stoi(part[4]);
        move.wordEnd = std::stoi(part[5]);
        move.previous = std::stoi(part[6]);
        move.previousWord = part[7];
        move.previousStart = std::stoi(part[8]);
        move.previousEnd = std::stoi(part[9]);
        move.line = part[10];
        move.slowest = std::stod(part[12]);
        return move;
    }
};

class ScreenReaderReadingWindowTest : public test::NotedLibraryFixture {
protected:
    // The reader, once its listeners are registered.
    void startReader() {
        reader = std::make_unique<test::BusListener>("atspi-reader", std::vector<std::string>{"Mirvak", "1200"},
                                                     environment(), true);
        ASSERT_TRUE(nextLine([](const std::string& line) { return line == "listening"; }).has_value());
    }

    // The next line the reader prints that `wanted` accepts, each line
    // before it kept in `heard`; none when the reader printed nothing more
    // for a minute, a bound only a stuck application or reader misses.
    std::optional<std::string> nextLine(const std::function<bool(const std::string&)>& wanted) {
        for (;;) {
            while (std::optional<std::string> line = reader->nextLine()) {
                heard.push_back(*line);
                if (wanted(*line)) {
                    return line;
                }
            }
            if (!reader->readMore(std::chrono::minutes(1))) {
                return std::nullopt;
            }
        }
    }

    // The next caret move of the node named `node` (or the first failure
    // to answer, as a move of offset -1 whose line tells the failure).
    CaretMove nextMove(const std::string& node) {
        const auto line = nextLine([&](const std::string& each) {
            return each.rfind("error\t", 0) == 0 || (each.rfind("caret\t" + node + "\t", 0) == 0);
        });
        if (!line) {
            CaretMove none;
            none.line = "the reader heard no move of \"" + node + "\" for a minute";
            return none;
        }
        if (const auto move = CaretMove::parse(*line)) {
            return *move;
        }
        CaretMove failed;
        failed.line = *line;
        return failed;
    }

    // The reader's description of the showing node of this role and name,
    // as read through what it keeps.
    std::string describe(const std::string& role, const std::string& name) {
        reader->process().writeToStandardInput("describe\t" + role + "\t" + name + "\n");
        const auto line = nextLine([](const std::string& each) {
            return each.rfind("description\t", 0) == 0 || each == "missing";
        });
        return line ? (*line == "missing" ? "(no such node)" : line->substr(12)) : "(no answer)";
    }

    std::unique_ptr<test::BusListener> reader;
    std::vector<std::string> heard;
};

// Twenty times Ctrl+Left, Ctrl+Right, Home and End in each text field of
// the window a screen reader user types in, each move answered with the
// word there and at the place before.
TEST_F(ScreenReaderReadingWindowTest, EveryTextFieldTellsTheWordsAroundTheCaretAsItMoves) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    addMeeting("Budget review", 1, {});
    startReader();
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);

    const std::string text = "Budget review two";
    // Where the caret stands after each key from the end of the text; then
    // the word a reader is told at each of those places.
    const std::vector<std::pair<std::string, int>> keys = {
        {"ctrl+Left", 14},
        {"ctrl+Left", 7},
        {"ctrl+Left", 0},
        {"ctrl+Right", 7},
        {"ctrl+Right", 14},
        {"ctrl+Right", 17},
        {"Home", 0},
        {"End", 17},
    };
    const std::map<int, std::string> wordAt = {{0, "Budget"}, {7, "review"}, {14, "two"}, {17, "two"}};
    // Columns: the field, how the user reaches it (the field then has the
    // focus), its accessible name, what closes it afterwards.
    struct Field {
        const char* name;
        std::function<testing::AssertionResult()> open;
        std::string node;
        std::vector<std::string> close;
    };
    const std::vector<Field> cases = {
        {"the review's title, a multi-line editor",
         [&] {
             if (auto opened = click("list item", "Budget review"); !opened) {
                 return opened;
             }
             if (auto renaming = click("push button", "Rename meeting: Budget review"); !renaming) {
                 return renaming;
             }
             return click("text", "Meeting title");
         },
         "Meeting title",
         {"Escape"}},
        {"New Recording's title",
         [&] {
             if (auto page = click("push button", "New Recording"); !page) {
                 return page;
             }
             return click("text", "Recording title (optional)");
         },
         "Recording title (optional)",
         {}},
        {"the window picker's search",
         [&] {
             if (auto picker = click("push button", "Choose a window"); !picker) {
                 return picker;
             }
             return click("text", "Search windows or apps");
         },
         "Search windows or apps",
         {"Escape"}},
        {"the meetings' search field",
         [&] {
             if (auto meetings = click("list item", "Browse Meetings, 1"); !meetings) {
                 return meetings;
             }
             return click("text", "Search titles, transcripts, or saved notes");
         },
         "Search titles, transcripts, or saved notes",
         {}},
    };
    for (const Field& field : cases) {
        SCOPED_TRACE(field.name);
        ASSERT_TRUE(field.open());
        // Typed over whatever the field holds (the title editor selects the
        // old title as it opens).
        runTool("xdotool", {"key", "ctrl+a"});
        runTool("xdotool", {"type", "--delay", "40", text});
        CaretMove typed;
        for (int moves = 0; moves < 200 && typed.offset != static_cast<int>(text.size()); ++moves) {
            typed = nextMove(field.node);
            ASSERT_GE(typed.offset, 0) << typed.line;
        }
        ASSERT_EQ(typed.line, text);
        double slowest = 0;
        int previous = typed.offset;
        for (int round = 1; round <= 20; ++round) {
            for (const auto& [key, offset] : keys) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + key);
                runTool("xdotool", {"key", key});
                const CaretMove move = nextMove(field.node);
                ASSERT_EQ(move.offset, offset) << move.line;
                // The word told covers the caret, and so does the one told
                // for the caret's previous place.
                EXPECT_EQ(trimmed(move.word), wordAt.at(offset));
                EXPECT_LE(move.wordStart, offset);
                EXPECT_GE(move.wordEnd, offset);
                EXPECT_EQ(move.previous, previous);
                EXPECT_EQ(trimmed(move.previousWord), wordAt.at(previous));
                EXPECT_LE(move.previousStart, previous);
                EXPECT_GE(move.previousEnd, previous);
                EXPECT_EQ(move.line, text);
                slowest = std::max(slowest, move.slowest);
                previous = offset;
            }
        }
        std::cout << field.name << ": the slowest answer took " << slowest << " ms\n";
        for (const std::string& key : field.close) {
            runTool("xdotool", {"key", key});
        }
    }
    screenshot("screen-reader-text-fields.png");
    endWith(*application, SIGTERM);
}

// A recording's elapsed time read at its start, in its second minute and in
// its third reads the minute it is in, and each turn of the minute is told
// once, not each second.
TEST_F(ScreenReaderReadingWindowTest, TheElapsedTimeReadDuringARecordingIsTheCurrentMinute) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    test::FakeMeetingWindow meeting(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(meeting.ready());
    const std::vector<std::string> window = waitForWindow("Zoom Meeting");
    ASSERT_EQ(window.size(), 1u);
    startReader();
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);

    ASSERT_TRUE(intentAnswers({"start-recording", "--window", window.front(), "--microphone", "off"},
                              "Recording started"));
    ASSERT_TRUE(located("label", "Meeting elapsed time", 30));
    // The recorder's own elapsed seconds ("Mirvak is recording. Elapsed
    // time: 65 seconds.").
    auto elapsed = [&]() -> long {
        const std::string status = intentOutput({"recorder-status"});
        const std::string lead = "Elapsed time: ";
        const auto at = status.find(lead);
        return at == std::string::npos ? -1 : std::stol(status.substr(at + lead.size()));
    };
    auto minuteRead = [](long seconds) -> std::string {
        return seconds < 60 ? "Less than a minute" : seconds < 120 ? "1 minute"
                                                                   : "2 minutes";
    };
    for (const long from : {0L, 61L, 121L}) {
        SCOPED_TRACE("from " + std::to_string(from) + " s");
        ASSERT_TRUE(test::eventually([&] { return elapsed() >= from; }, std::chrono::seconds(from + 120)));
        const long before = elapsed();
        const std::string read = describe("label", "Meeting elapsed time");
        const long after = elapsed();
        EXPECT_TRUE(read == minuteRead(before) || read == minuteRead(after))
            << "read \"" << read << "\" between " << before << " and " << after << " s";
    }
    std::vector<std::string> told;
    for (const std::string& line : heard) {
        if (line.rfind("described\tMeeting elapsed time\t", 0) == 0) {
            told.push_back(line.substr(std::string("described\tMeeting elapsed time\t").size()));
        }
    }
    EXPECT_EQ(told, (std::vector<std::string>{"1 minute", "2 minutes"}));
    screenshot("screen-reader-elapsed-time.png");
    EXPECT_TRUE(intentAnswers({"stop-recording"}, "Recording stopped"));
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
