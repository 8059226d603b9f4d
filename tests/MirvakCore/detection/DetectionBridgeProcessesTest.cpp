// The inbox and the speaker lease as hosts and the application use them:
// separate processes, no shared lock.
#include "MirvakCore/detection/DetectionInbox.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/MirvakCore/detection/DetectorScenarios.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

// MIRVAK_BINARY_DIR comes from the build, so the helper program has to be built before these tests
// can run.
const std::string kTool = std::string(MIRVAK_BINARY_DIR) + "/tests/inbox-tool";

// Standard input is null unless a caller asks for a pipe. Only the children that are later told to
// stop, the reader and the watcher, need one.
std::unique_ptr<ChildProcess> startTool(const std::vector<std::string>& arguments,
                                        ChildProcess::Stream input = ChildProcess::Stream::null) {
    ChildProcess::Options options;
    options.executable = kTool;
    options.arguments = arguments;
    options.standardInput = input;
    return std::make_unique<ChildProcess>(options);
}

// A final line feed adds no empty last element, so the number of elements equals the number of
// lines printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        out.push_back(line);
    }
    return out;
}

// Counts direct entries of whatever kind, including files still being written. It throws if the
// folder does not exist.
std::size_t entryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Four hosts submit 200 packets each (every packet on a tab of its own, so
// snapshots pile up too) and renew their presence, while the application
// drains the inbox.
TEST(DetectionBridgeProcesses, FourHostsAndOneReaderShareTheInbox) {
    test::TemporaryFolder folder;
    const fs::path root = folder.path() / "Bridge";
    auto reader = startTool({root.string(), "drain"}, ChildProcess::Stream::pipe);
    // The reader must be running before the first packet is sent. The hosts submit 4 * 200 = 800
    // events and the folder holds at most 512, so without a reader at work some would be pruned
    // before they were seen.
    ASSERT_EQ(reader->readLine(), "ready");

    std::vector<std::unique_ptr<ChildProcess>> writers;
    const std::vector<std::string> browsers{"chrome", "edge", "brave", "chromium"};
    for (std::size_t i = 0; i < browsers.size(); ++i) {
        MeetingEvidence evidence =
            test::meetTab("browser:" + browsers[i] + ":p", "abc-defg-hij", MeetingSignal::joined);
        evidence.observedAt = Date::now();
        writers.push_back(startTool({root.string(), "submit", "--count", "200", "--tab-per-packet", "--presence",
                                     browsers[i], json::compact(nlohmann::json(evidence))}));
    }
    std::set<std::string> submitted;
    for (auto& writer : writers) {
        // Output is read to its end before wait(), so a host cannot block on a full pipe while the
        // test waits for it to exit.
        const std::vector<std::string> ids = lines(writer->readAll());
        EXPECT_TRUE(writer->wait().succeeded());
        EXPECT_EQ(ids.size(), 200u);
        submitted.insert(ids.begin(), ids.end());
    }
    // 800 distinct ids show that no two hosts made the same one.
    EXPECT_EQ(submitted.size(), 800u);
    EXPECT_LE(entryCount(root / "events"), 512u);
    // Each packet has a tab of its own and thus its own snapshot. The reader does not remove
    // snapshots, so 800 of them are pruned down to exactly 512.
    EXPECT_EQ(entryCount(root / "snapshots"), 512u);

    reader->writeToStandardInput("stop\n");
    std::vector<std::string> received = lines(reader->readAll());
    EXPECT_TRUE(reader->wait().succeeded());
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "done");
    // The closing "done" is not an id and must go before the comparison.
    received.pop_back();
    const std::set<std::string> distinct(received.begin(), received.end());
    EXPECT_EQ(distinct.size(), received.size()) << "an event reached the reader twice";
    // Equal sets mean that nothing was lost and nothing unknown was delivered; the size check
    // before this one rules out repeats, which a set would hide.
    EXPECT_EQ(distinct, submitted);
    EXPECT_EQ(entryCount(root / "events"), 0u);

    const DetectionInbox inbox(root);
    for (const std::string& browser : browsers) {
        SCOPED_TRACE(browser);
        EXPECT_TRUE(inbox.browserConnection(browser, Date::now()).has_value());
    }
}

// The application renews a 4-second speaker lease every second while a
// host loads it in a loop; then the application dies without clearing it.
TEST(DetectionBridgeProcesses, SpeakerLeaseLapsesAfterItsPublisherDies) {
    test::TemporaryFolder folder;
    const fs::path root = folder.path() / "Bridge";
    const nlohmann::json lease{
        {"directory", fileUrlText(folder.path() / "meeting", true)},
        {"meetingID", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"epoch", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"channelID", "browser:chromium:p:42"},
        {"providerMeetingID", "abc-defg-hij"},
        {"browserWindowID", 7},
        {"hostStart", 0.0},
        {"captureStart", 0.0},
        {"renewedAt", 0.0},
        {"expiresAt", 1.0},
    };
    auto publisher = startTool({root.string(), "speaker-lease", "renew", json::compact(lease), "4", "1"});
    const std::optional<std::string> first = publisher->readLine();
    ASSERT_TRUE(first && first->starts_with("published ")) << first.value_or("");

    auto watcher = startTool({root.string(), "speaker-lease", "watch"}, ChildProcess::Stream::pipe);
    ASSERT_TRUE(watcher->readLine().value_or("").starts_with("found "));
    // Let several renewals replace the file under the watcher's loads.
    for (int renewal = 0; renewal < 3; ++renewal) {
        ASSERT_TRUE(publisher->readLine().value_or("").starts_with("published "));
    }
    // Taken before the kill, so a "none" at or before this time can only mean a gap while renewals
    // were still running.
    const double killedAt = hostUptime();
    publisher->kill();
    publisher->wait();
    // The last renewal runs out at most about 4 seconds after the kill; one more second is slack.
    // Killed at 100, the lease must be gone by 105, and the watcher is told to go on until 105.5
    // so that it looks past that deadline.
    const double lapsed = killedAt + 5;
    watcher->writeToStandardInput(fmt::format("until {:.6f}\n", lapsed + 0.5));

    const std::vector<std::string> report = lines(watcher->readAll());
    EXPECT_TRUE(watcher->wait().succeeded());
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(report.back().starts_with("loads ")) << report.back();
    std::optional<double> lostAt;
    // The last line is the "loads" total and is left out. The others are a word, a space and an
    // uptime, such as "none 104.2", and the number is read from behind the first space.
    for (std::size_t i = 0; i + 1 < report.size(); ++i) {
        SCOPED_TRACE(report[i]);
        const std::string& line = report[i];
        ASSERT_FALSE(line.starts_with("error")) << "a load failed";
        const double at = std::stod(line.substr(line.find(' ') + 1));
        if (line.starts_with("none")) {
            EXPECT_GT(at, killedAt) << "no lease while renewals ran";
            lostAt = at;
        } else {
            EXPECT_LT(at, lapsed) << "a lease was found after it must have lapsed";
            // Finding a lease again cancels an earlier loss, so what remains after the loop is a
            // loss that lasted.
            lostAt.reset();
        }
    }
    ASSERT_TRUE(lostAt.has_value()) << "the lease never lapsed";
    EXPECT_LT(*lostAt, lapsed);
}

} // namespace
} // namespace mirvak
