// The detection journal on real files in a temporary folder: daily files by
// the local date, the meeting's copy, the modes it creates, a torn last line,
// the queue of 256 writes held back by a gate, a meeting folder moved or
// deleted while its lines wait, and the diagnostics export read back from
// the newest files.
#include "Mirvak/detection/DetectionJournal.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// A gate a test opens when it is ready; a task blocks on it so the test
// controls what is running and what is still queued.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

DetectionEvent event(double uptime, const std::string& kind = "observation", Date utc = Date::now()) {
    return DetectionEvent{"EVENT-" + std::to_string(uptime), utc, uptime, kind, "detail " + std::to_string(uptime),
                          std::nullopt, std::nullopt, std::nullopt};
}

// An event as the journal stores it, and with its line feed.
std::string stored(const DetectionEvent& value) { return json::compact(nlohmann::json(value)); }
std::string line(const DetectionEvent& value) { return stored(value) + "\n"; }

std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> result;
    const std::string text = readFile(file);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return result;
}

class DetectionJournalTest : public testing::Test {
protected:
    DetectionJournalTest() {
        journal->failure = [this](const std::string& message) {
            std::lock_guard lock(mutex);
            failures.push_back(message);
        };
    }
    fs::path root() const { return folder.path() / "support" / "Detection" / "Journal"; }
    // Waits until every queued write has run.
    void drain() {
        queue->submit([] {}).get();
    }
    std::vector<std::string> reported() {
        std::lock_guard lock(mutex);
        return failures;
    }
    // The uptimes of the events of an export, in order.
    std::vector<double> exportedUptimes() {
        const fs::path report = folder.path() / "diagnostics.json";
        journal->exportDiagnostics(report).get();
        const nlohmann::json written = json::parse(readFile(report));
        std::vector<double> uptimes;
        for (const auto& item : written.at("events")) {
            uptimes.push_back(item.at("uptime").get<double>());
        }
        return uptimes;
    }

    TemporaryFolder folder;
    std::shared_ptr<SerialExecutor> queue = std::make_shared<SerialExecutor>();
    std::unique_ptr<DetectionJournal> journal = std::make_unique<DetectionJournal>(root(), queue);
    std::mutex mutex;
    std::vector<std::string> failures;
};

TEST_F(DetectionJournalTest, EventsEitherSideOfLocalMidnightGoToTwoDailyFiles) {
    // Columns: the zone, the last second of 1 March there and the first of
    // 2 March, both in UTC.
    struct Row {
        const char* zone;
        double before;
        double after;
    };
    const std::vector<Row> rows = {
        {"Europe/Berlin", 1772405999, 1772406001},       // 22:59:59Z and 23:00:01Z
        {"America/Los_Angeles", 1772438399, 1772438401}, // 07:59:59Z and 08:00:01Z the next day
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        ScopedTimeZone zone(row.zone);
        fs::remove_all(root());
        journal->append(event(1, "observation", Date{row.before}), std::nullopt);
        journal->append(event(2, "starting", Date{row.after}), std::nullopt);
        drain();
        EXPECT_EQ(lines(root() / "2026-03-01.jsonl"),
                  std::vector<std::string>{stored(event(1, "observation", Date{row.before}))});
        const auto second = lines(root() / "2026-03-02.jsonl");
        ASSERT_EQ(second.size(), 1u);
        // Compact, keys sorted: an event without a context begins with its detail.
        EXPECT_TRUE(second[0].starts_with(R"({"detail":"detail 2.000000","id":"EVENT-2.000000","kind":"starting")"))
            << second[0];
        EXPECT_EQ(modeOf(root()), 0700u);
        EXPECT_EQ(modeOf(root() / "2026-03-01.jsonl"), 0600u);
    }
    EXPECT_TRUE(reported().empty());
}

TEST_F(DetectionJournalTest, NewFoldersAreOwnerOnlyAndExistingOnesKeepTheirModes) {
    fs::create_directories(folder.path() / "support");
    ::chmod((folder.path() / "support").c_str(), 0755);
    journal->append(event(1), std::nullopt);
    drain();
    EXPECT_EQ(modeOf(folder.path() / "support"), 0755u);
    EXPECT_EQ(modeOf(folder.path() / "support" / "Detection"), 0700u);
    EXPECT_EQ(modeOf(root()), 0700u);
}

TEST_F(DetectionJournalTest, TheMeetingGetsItsCopyAndAMissingFolderIsReportedAfterTheDailyLine) {
    const fs::path meeting = folder.path() / "Meeting";
    fs::create_directories(meeting);
    const DetectionEvent first = event(1);
    journal->append(first, meeting);
    drain();
    const std::string daily = root() / DetectionJournal::dailyFileName(first.utc);
    EXPECT_EQ(readFile(daily), line(first));
    EXPECT_EQ(readFile(meeting / "detection-events.jsonl"), line(first));
    EXPECT_EQ(modeOf(meeting / "detection-events.jsonl"), 0600u);

    const DetectionEvent second = event(2);
    journal->append(second, folder.path() / "Gone");
    drain();
    EXPECT_EQ(readFile(daily), line(first) + line(second));
    EXPECT_FALSE(fs::exists(folder.path() / "Gone"));
    const auto problems = reported();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("No such file or directory"), std::string::npos) << problems[0];
}

// Lines queued for a meeting whose folder the user moves before they are
// written: they reach the folder where it now is, nothing is made at the
// old path, and only a folder that is gone altogether is reported.
TEST_F(DetectionJournalTest, LinesWaitingForAMovedMeetingFolderFollowItAndNeverMakeTheOldOne) {
    // Columns: the row's name; what happens to the folder while its lines
    // wait (returning where it is then, none when deleted); whether the old
    // path is the meeting's folder again afterwards.
    struct Row {
        const char* name;
        std::function<std::optional<fs::path>(const Archive&, const fs::path&, const std::string&)> move;
        bool backInPlace;
    };
    const std::vector<Row> rows = {
        {"moved to the Trash",
         [](const Archive& archive, const fs::path& meeting, const std::string& id) {
             return std::optional(archive.moveToTrash(meeting, id));
         },
         false},
        {"moved to the Trash and restored",
         [](const Archive& archive, const fs::path& meeting, const std::string& id) {
             return std::optional(archive.restoreFromTrash(archive.moveToTrash(meeting, id), id));
         },
         true},
        {"renamed by hand",
         [](const Archive&, const fs::path& meeting, const std::string&) {
             const fs::path renamed = meeting.parent_path() / "Renamed";
             fs::rename(meeting, renamed);
             return std::optional(renamed);
         },
         false},
        {"deleted",
         [](const Archive&, const fs::path& meeting, const std::string&) {
             fs::remove_all(meeting);
             return std::optional<fs::path>();
         },
         false},
    };
    double uptime = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path library = folder.path() / "Library";
        fs::remove_all(library);
        const Archive archive(library);
        Meeting meeting("Weekly sync", 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::finalized;
        const fs::path created = archive.create(meeting);
        const DetectionEvent first = event(++uptime);
        journal->append(first, created);
        drain();

        // The next lines wait behind a write that runs until the folder
        // has moved.
        Gate gate;
        Gate running;
        queue->submit([&] {
            running.open();
            gate.wait();
        });
        running.wait();
        std::vector<DetectionEvent> waiting;
        for (int index = 0; index < 3; ++index) {
            waiting.push_back(event(++uptime));
            journal->append(waiting.back(), created);
        }
        const std::size_t reportedBefore = reported().size();
        const std::optional<fs::path> now = row.move(archive, created, meeting.id());
        gate.open();
        drain();

        EXPECT_EQ(fs::exists(created), row.backInPlace);
        const std::vector<std::string> all = reported();
        const std::vector<std::string> problems(all.begin() + static_cast<std::ptrdiff_t>(reportedBefore), all.end());
        if (now) {
            std::string expected = line(first);
            for (const DetectionEvent& each : waiting) {
                expected += line(each);
            }
            EXPECT_EQ(readFile(*now / DetectionJournal::meetingFileName), expected);
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            ASSERT_EQ(problems.size(), waiting.size());
            for (const std::string& problem : problems) {
                EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;
            }
        }
        // The day has every line whatever became of the folder.
        const std::vector<std::string> daily = lines(root() / DetectionJournal::dailyFileName(waiting.back().utc));
        EXPECT_EQ(daily.back(), stored(waiting.back()));
    }
}

TEST_F(DetectionJournalTest, ADeletedDailyFileIsCreatedAgain) {
    const DetectionEvent first = event(1);
    journal->append(first, std::nullopt);
    drain();
    const fs::path daily = root() / DetectionJournal::dailyFileName(first.utc);
    fs::remove(daily);
    const DetectionEvent second = event(2);
    journal->append(second, std::nullopt);
    drain();
    EXPECT_EQ(readFile(daily), line(second));
    EXPECT_EQ(modeOf(daily), 0600u);
}

TEST_F(DetectionJournalTest, ATornLastLineDoesNotSwallowTheNextEvent) {
    // One value for the earlier line: two reads of the clock may fall in
    // different seconds.
    const DetectionEvent earlier = event(6);
    const DetectionEvent next = event(7);
    const fs::path daily = root() / DetectionJournal::dailyFileName(next.utc);
    fs::create_directories(root());
    writeFile(daily, line(earlier) + R"({"detail":"cut)");
    journal->append(next, std::nullopt);
    drain();
    EXPECT_EQ(readFile(daily), line(earlier) + R"({"detail":"cut)" + "\n" + line(next));
    EXPECT_EQ(exportedUptimes(), (std::vector<double>{6, 7}));
}

TEST_F(DetectionJournalTest, AFullQueueDropsTheEventOnceAndTakesTheNextOneAfterAWrite) {
    Gate gate;
    Gate running;
    queue->submit([&] {
        running.open();
        gate.wait();
    });
    running.wait();
    for (int index = 0; index < 256; ++index) {
        journal->append(event(index), std::nullopt);
    }
    EXPECT_TRUE(reported().empty());
    journal->append(event(1000), std::nullopt);
    EXPECT_EQ(reported(), std::vector<std::string>{"Detection journal queue is full; capture remains independent"});
    gate.open();
    drain();
    journal->append(event(1001), std::nullopt);
    drain();
    EXPECT_EQ(reported().size(), 1u);
    const auto written = lines(root() / DetectionJournal::dailyFileName(Date::now()));
    EXPECT_EQ(written.size(), 257u);
    EXPECT_NE(written.back().find("1001"), std::string::npos);
}

// A daily file of exactly `size` bytes: the event of uptime `first`, a
// junk line that fills, and the event of uptime `last`.
void writeSizedFile(const fs::path& file, std::size_t size, double first, double last) {
    const std::string head = line(event(first));
    const std::string tail = line(event(last));
    const std::size_t filler = size - head.size() - tail.size() - 1;
    writeFile(file, head + std::string(filler, 'x') + "\n" + tail);
    ASSERT_EQ(fs::file_size(file), size);
}

TEST_F(DetectionJournalTest, TheExportReadsTheNewestThreeFilesFromTheirTails) {
    // Columns: the row's name, the files it writes and the uptimes the
    // export holds, in order.
    struct Row {
        const char* name;
        std::function<void(const fs::path& root)> arrange;
        std::vector<double> expected;
    };
    const std::vector<Row> rows = {
        {"five files, other extensions",
         [](const fs::path& root) {
             for (int day = 1; day <= 5; ++day) {
                 writeFile(root / ("2026-03-0" + std::to_string(day) + ".jsonl"), line(event(day)));
             }
             writeFile(root / "2026-03-09.json", line(event(9)));
             writeFile(root / "2026-03-09.jsonl.bak", line(event(10)));
         },
         {3, 4, 5}},
        {"exactly one MiB is read whole",
         [](const fs::path& root) { writeSizedFile(root / "2026-03-01.jsonl", 1'048'576, 1, 2); },
         {1, 2}},
        {"one byte more loses its first line",
         [](const fs::path& root) { writeSizedFile(root / "2026-03-01.jsonl", 1'048'577, 1, 2); },
         {2}},
        {"800 lines give the last 500",
         [](const fs::path& root) {
             std::string text;
             for (int index = 0; index < 800; ++index) {
                 text += line(event(index));
             }
             writeFile(root / "2026-03-01.jsonl", text);
         },
         [] {
             std::vector<double> kept;
             for (int index = 300; index < 800; ++index) {
                 kept.push_back(index);
             }
             return kept;
         }()},
        {"junk and blank lines are skipped",
         [](const fs::path& root) {
             writeFile(root / "2026-03-01.jsonl",
                       line(event(1)) + "\n\nnot json\n" + R"({"kind":"no id"})" + "\n" + line(event(2)));
         },
         {1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root());
        fs::create_directories(root());
        row.arrange(root());
        EXPECT_EQ(exportedUptimes(), row.expected);
        EXPECT_EQ(modeOf(folder.path() / "diagnostics.json"), 0600u);
    }
}

TEST_F(DetectionJournalTest, ExportingWithoutAJournalFolderFailsWithTheListingError) {
    const fs::path report = folder.path() / "diagnostics.json";
    std::future<void> written = journal->exportDiagnostics(report);
    try {
        written.get();
        FAIL() << "the export succeeded";
    } catch (const Error& error) {
        EXPECT_NE(error.description().find("No such file or directory"), std::string::npos) << error.description();
    }
    EXPECT_FALSE(fs::exists(report));
}

TEST_F(DetectionJournalTest, DestructionWritesWhatWasQueued) {
    Gate gate;
    queue->submit([&] { gate.wait(); });
    const DetectionEvent last = event(42, "shutdown");
    journal->append(last, std::nullopt);
    std::thread opener([&] { gate.open(); });
    journal.reset();
    opener.join();
    EXPECT_EQ(readFile(root() / DetectionJournal::dailyFileName(last.utc)), line(last));
}

} // namespace
} // namespace mirvak::test
