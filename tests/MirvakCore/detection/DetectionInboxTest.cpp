/*
 * Exercises the folder through which browser hosts hand meeting evidence to the application. A
 * submitted record is written twice, as an event that lives until it is acknowledged and as the
 * latest snapshot of its channel; pending() reads the events and, on request, the snapshots too.
 * Submitting also prunes by age and number. Presence files tell separately which browsers are
 * connected. The tests pass in the current time and set file times themselves, so age limits are
 * checked without waiting, and they put odd files in place to see what is skipped or refused.
 */
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/DetectionInputError.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/MirvakCore/detection/DetectorScenarios.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

// A whole second, as stored dates keep it.
constexpr double T = 1'760'000'000;

// The observation time is a whole second because stored dates drop the fraction; otherwise a
// record read back would not equal the one submitted.
MeetingEvidence evidence(const std::string& channel = "browser:chrome:p:1") {
    MeetingEvidence e = test::meetTab(channel, "abc-defg-hij", MeetingSignal::joined);
    e.observedAt = Date{T};
    return e;
}

// lstat describes a link itself, not its target. The mask drops the file type and keeps the
// permission bits, so the result compares directly with values such as 0700. On failure the zeroed
// status gives 0.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Leaves the access time alone and does not follow links, so a link can be aged without touching
// its target. The time is split into seconds and nanoseconds: 1759999699.5 becomes 1759999699 and
// 500,000,000.
void setModificationTime(const fs::path& path, double secondsSince1970) {
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(secondsSince1970),
                                static_cast<long>((secondsSince1970 - static_cast<time_t>(secondsSince1970)) * 1e9)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Keeps the given order, so comparisons also check the order in which pending() lists records.
std::vector<std::string> ids(const std::vector<StoredDetection>& records) {
    std::vector<std::string> out;
    for (const auto& record : records) {
        out.push_back(record.id);
    }
    return out;
}

// Directory order is unspecified, so the names are sorted before they are compared. Names that
// start with a dot are included.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An empty result means that nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::string message(const std::function<void()>& body) {
    try {
        body();
        return "";
    } catch (const DetectionInputError& error) {
        return error.description();
    }
}

class DetectionInboxTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    // Declaration order matters: the root is built from the folder and the inbox from the root.
    // The parent folders do not exist yet, so the inbox has to create the whole path.
    fs::path root = folder.path() / "Support" / "Detection" / "Bridge";
    DetectionInbox inbox{root};
};

// Twenty digits with leading zeros make the order of names equal the order of times. Fractions of
// a microsecond are cut off, so 1.9 microseconds gives 1; a negative or NaN uptime gives zero.
TEST_F(DetectionInboxTest, SequenceIsUptimeInMicroseconds) {
    // Columns: uptime, sequence.
    const std::vector<std::pair<double, std::string>> cases{
        {-3, "00000000000000000000"},
        {std::nan(""), "00000000000000000000"},
        {0, "00000000000000000000"},
        {1.5, "00000000000001500000"},
        {0.0000019, "00000000000000000001"},
        {123456.789012, "00000000123456789012"},
    };
    for (const auto& [uptime, sequence] : cases) {
        SCOPED_TRACE(uptime);
        EXPECT_EQ(StoredDetection::sequence(uptime), sequence);
    }
}

TEST_F(DetectionInboxTest, SubmitStoresEventAndSnapshotAndPreparesFolders) {
    // The receipt time carries a fraction of 0.75 seconds to show below that it is dropped in
    // storage.
    const StoredDetection record = inbox.submit(evidence(), Date{T + 0.75}, 1.5);
    EXPECT_TRUE(std::regex_match(record.id, std::regex("00000000000001500000_[0-9A-F-]{36}"))) << record.id;
    EXPECT_EQ(record.uptime, 1.5);
    const fs::path event = root / "events" / (record.id + ".json");
    // The snapshot is named by a hash of the channel id, so a later record of the same channel
    // replaces it, and characters such as colons stay out of the file name.
    const fs::path snapshot = root / "snapshots" / (sha256Hex("browser:chrome:p:1") + ".json");
    const std::string text = test::readFile(event);
    EXPECT_EQ(test::readFile(snapshot), text);
    EXPECT_EQ(text, json::pretty(nlohmann::json(record)));
    const nlohmann::json stored = json::parse(text);
    EXPECT_EQ(stored["receivedAt"], "2025-10-09T08:53:20Z"); // whole seconds
    EXPECT_EQ(stored["evidence"], nlohmann::json(evidence()));
    for (const fs::path& path : {root, root / "events", root / "snapshots", root / "presence"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(modeOf(path), 0700u);
    }
}

TEST_F(DetectionInboxTest, PrepareResetsModes) {
    fs::create_directories(root / "events");
    // Set explicitly because the mode that create_directories gives depends on the umask.
    fs::permissions(root / "events", fs::perms(0755));
    inbox.prepare();
    EXPECT_EQ(modeOf(root / "events"), 0700u);
}

TEST_F(DetectionInboxTest, SameMicrosecondGivesTwoRecordsInSuffixOrder) {
    const StoredDetection a = inbox.submit(evidence("browser:chrome:p:1"), Date{T}, 10);
    const StoredDetection b = inbox.submit(evidence("browser:chrome:p:2"), Date{T}, 10);
    EXPECT_NE(a.id, b.id);
    // Both ids start with the same sequence, so the random suffix decides the order, which need
    // not be the order of submission.
    std::vector<std::string> expected{a.id, b.id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids(inbox.pending(Date{T}, false)), expected);
}

// A record is listed while its age is at least -5 and below 70 seconds. The negative part
// tolerates a receipt time slightly ahead of the reader's clock.
TEST_F(DetectionInboxTest, PendingWindowAroundReceipt) {
    const StoredDetection record = inbox.submit(evidence(), Date{T}, 5);
    // Columns: seconds after receipt, listed.
    const std::vector<std::pair<double, bool>> cases{
        {0, true},
        {69.9, true},
        {70, false},
        {-5, true},
        {-5.1, false},
    };
    for (const auto& [offset, listed] : cases) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(ids(inbox.pending(Date{T + offset}, false)),
                  listed ? std::vector<std::string>{record.id} : std::vector<std::string>{});
    }
}

TEST_F(DetectionInboxTest, SnapshotOutlivesAcknowledgedEvent) {
    const StoredDetection first = inbox.submit(evidence(), Date{T}, 5);
    const StoredDetection second = inbox.submit(evidence(), Date{T}, 6);
    // The snapshot of the channel now holds the second record: one per id.
    EXPECT_EQ(ids(inbox.pending(Date{T}, true)), (std::vector<std::string>{first.id, second.id}));
    // Acknowledging removes the event file only. The snapshot stays, so a reader can still learn
    // the channel's last state until it reaches the 70-second limit.
    inbox.acknowledge(first);
    inbox.acknowledge(second);
    inbox.acknowledge(second); // twice is no error
    EXPECT_TRUE(inbox.pending(Date{T}, false).empty());
    const std::vector<StoredDetection> snapshots = inbox.pending(Date{T + 69}, true);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0], second);
    EXPECT_TRUE(inbox.pending(Date{T + 70}, true).empty());
}

TEST_F(DetectionInboxTest, PendingSkipsWhatItCannotAccept) {
    const StoredDetection kept = inbox.submit(evidence(), Date{T}, 5);
    const fs::path events = root / "events";
    const std::string valid = test::readFile(events / (kept.id + ".json"));
    // Trailing blanks are valid JSON, so padding changes the size and nothing else. The size must
    // not be below that of the valid text, as the unsigned subtraction would wrap.
    const auto padded = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };
    StoredDetection newer = kept;
    newer.evidence.schemaVersion = 2;

    test::writeFile(events / "note.txt", valid);
    fs::create_directory(events / "folder.json");
    test::writeFile(folder.path() / "outside.json", valid);
    fs::create_symlink(folder.path() / "outside.json", events / "link.json");
    test::makeNamedPipe(events / "x.json");
    // One byte decides: a file of 65,536 bytes is skipped, while one of 65,535 is read.
    test::writeFile(events / "big.json", padded(65536));
    test::writeFile(events / "garbage.json", "{not json");
    test::writeFile(events / "schema2.json", json::pretty(nlohmann::json(newer)));
    test::writeFile(events / "65535.json", padded(65535)); // read: the same record as `kept`

    std::vector<StoredDetection> listed;
    // Opening a pipe that has no writer can block for good, so the call must recognise the pipe
    // and return without waiting on it.
    ASSERT_TRUE(test::returnsWithoutWaitingOnPipe(events / "x.json", [&] { listed = inbox.pending(Date{T}, true); }));
    // The record is now present three times, as the event, the padded copy and the snapshot, and
    // is listed once because all three hold the same id.
    EXPECT_EQ(ids(listed), std::vector<std::string>{kept.id});

    // All of them go once they are old enough.
    for (const std::string& name : entries(events)) {
        setModificationTime(events / name, T - 301);
    }
    // Submitting is what triggers the pruning. At 301 seconds everything older goes, whatever its
    // type or content, including the valid event.
    const StoredDetection fresh = inbox.submit(evidence("browser:chrome:p:9"), Date{T}, 6);
    EXPECT_EQ(entries(events), std::vector<std::string>{fresh.id + ".json"});
    EXPECT_TRUE(fs::exists(folder.path() / "outside.json")); // the link went, not its target
}

TEST_F(DetectionInboxTest, PruneKeepsThe512HighestNames) {
    std::vector<std::string> submitted;
    for (int i = 0; i < 600; ++i) {
        // Rising uptimes make the names rise in the order of submission, so the 512 to keep are
        // those with i from 88 to 599. Each record has its own channel, which puts 600 snapshots
        // under the same limit.
        submitted.push_back(inbox.submit(evidence("browser:chrome:p:" + std::to_string(i)), Date{T}, 100 + i).id +
                            ".json");
    }
    const std::vector<std::string> highest(submitted.end() - 512, submitted.end());
    EXPECT_EQ(entries(root / "events"), highest);
    EXPECT_EQ(entries(root / "snapshots").size(), 512u);
}

TEST_F(DetectionInboxTest, PruneDeletesWhatIsOlderThan300Seconds) {
    // The folders must exist before files can be placed in them by hand.
    inbox.prepare();
    const fs::path events = root / "events";
    // Columns: name, seconds before now, kept. Names sort after every
    // submitted id, so only age decides.
    const std::vector<std::tuple<std::string, double, bool>> cases{
        {"a-299.json", 299.5, true},
        {"b-300.json", 300, true},
        {"c-301.json", 300.5, false},
        {"d-abandoned-write", 1000, false},
        {".mirvak-0000.tmp", 299, true},
        {".mirvak-0001.tmp", 301, false}, // a write abandoned by a host that died
    };
    for (const auto& [name, age, kept] : cases) {
        test::writeFile(events / name, "{}");
        setModificationTime(events / name, T - age);
    }
    // An age of exactly 300 seconds is kept and 300.5 is not. The limit covers every name in the
    // table, whether it is an event or a temporary file.
    const StoredDetection record = inbox.submit(evidence(), Date{T}, 1);
    for (const auto& [name, age, kept] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::exists(events / name), kept);
    }
    EXPECT_TRUE(fs::exists(events / (record.id + ".json")));
}

TEST_F(DetectionInboxTest, WritesInProgressDoNotCountTowardsTheLimit) {
    inbox.prepare();
    // Another host's atomic write, not yet renamed: its name sorts before
    // every event id.
    const fs::path inProgress = root / "events" / ".mirvak-5A0C2A4E-1D45-4C8B-9E8E-7B4F58E7D7A1.tmp";
    test::writeFile(inProgress, "{");
    // The age is set to zero so that only the number limit could remove this file.
    setModificationTime(inProgress, T);
    for (int i = 0; i < 520; ++i) {
        // Sequences 0 to 519 sort below the one submitted at uptime 1000, so the new record is
        // among the highest names and survives.
        test::writeFile(root / "events" / (StoredDetection::sequence(i) + "_" + Uuid::random().text() + ".json"), "{}");
    }
    const StoredDetection record = inbox.submit(evidence(), Date{T}, 1000);
    EXPECT_TRUE(fs::exists(inProgress));
    EXPECT_TRUE(fs::exists(root / "events" / (record.id + ".json")));
    // 520 events and the new one make 521, of which nine are pruned. Had the temporary file been
    // counted, it would have gone first, since a dot sorts before a digit, and the other host's
    // rename would have failed.
    EXPECT_EQ(entries(root / "events").size(), 513u); // 512 events and the write
}

// The id becomes part of a path, so its form is checked before anything is deleted: 20 digits, an
// underscore and 36 characters that are hexadecimal digits or hyphens, 57 in all. The row with 19
// digits and 37 letters has the right total length but its underscore one place early. Lower case
// passes, and a well-formed id without a file is no error.
TEST_F(DetectionInboxTest, AcknowledgeChecksTheID) {
    const StoredDetection record = inbox.submit(evidence(), Date{T}, 1);
    test::writeFile(root / "victim.json", "{}");
    // Columns: id, refused.
    const std::vector<std::pair<std::string, bool>> cases{
        {"00000000000001000000_../../victim/12345678901234567890", true},
        {"00000000000001000000_" + std::string(35, 'A'), true},
        {"0000000000000100000_" + std::string(37, 'A'), true},
        {"0000000000000100000a_" + std::string(36, 'A'), true},
        {"00000000000001000000_" + std::string(36, 'g'), true},
        {"00000000000001000000-" + std::string(36, 'A'), true},
        {"00000000000001000000_" + std::string(36, 'a'), false}, // no such file
    };
    for (const auto& [id, refused] : cases) {
        SCOPED_TRACE(id);
        StoredDetection other = record;
        other.id = id;
        EXPECT_EQ(message([&] { inbox.acknowledge(other); }), refused ? "Invalid inbox event ID" : "");
    }
    EXPECT_TRUE(fs::exists(root / "victim.json"));
    EXPECT_TRUE(fs::exists(root / "events" / (record.id + ".json")));
    inbox.acknowledge(record);
    EXPECT_FALSE(fs::exists(root / "events" / (record.id + ".json")));
}

TEST_F(DetectionInboxTest, LinkedBridgeFoldersAreRefused) {
    for (const char* linked : {"", "events", "snapshots", "presence"}) {
        SCOPED_TRACE(linked);
        test::TemporaryFolder place;
        const fs::path bridge = place.path() / "Bridge";
        const fs::path elsewhere = place.path() / "elsewhere";
        fs::create_directories(elsewhere);
        // The first case makes the bridge folder itself the link; the others link one subfolder
        // inside a real bridge folder.
        if (*linked == '\0') {
            fs::create_symlink(elsewhere, bridge);
        } else {
            fs::create_directories(bridge);
            fs::create_symlink(elsewhere, bridge / linked);
        }
        const DetectionInbox linkedInbox(bridge);
        const std::string refusal = "Bridge directory must not be a symlink";
        // Each call is refused whichever folder is linked, even one it has no need of, such as the
        // presence folder when listing events.
        EXPECT_EQ(message([&] { linkedInbox.pending(Date{T}, true); }), refusal);
        EXPECT_EQ(message([&] { linkedInbox.submit(evidence(), Date{T}, 1); }), refusal);
        EXPECT_EQ(message([&] { linkedInbox.browserConnection("chrome", Date{T}); }), refusal);
        EXPECT_EQ(message([&] { linkedInbox.recordBrowserConnection("chrome", "2.1.1", Date{T}); }), refusal);
        // Nothing may have been created through the link before the refusal.
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

TEST_F(DetectionInboxTest, PresenceRoundTripAndFreshness) {
    inbox.recordBrowserConnection("chromium", "2.1.1", Date{T});
    const fs::path file = root / "presence" / "chromium.json";
    EXPECT_EQ(modeOf(file), 0600u);
    // Presence stores its date as a number, unlike the text date of an event. The value is
    // 1,760,000,000 - 978,307,200 = 781,692,800, the seconds since the start of 2001.
    EXPECT_EQ(test::readFile(file), R"({"browser":"chromium","extensionVersion":"2.1.1","receivedAt":781692800,)"
                                    R"("schemaVersion":1})");
    // Columns: seconds after receipt, connected.
    const std::vector<std::pair<double, bool>> cases{
        {0, true},
        {70, true},
        {70.1, false},
        {-5, true},
        {-5.1, false},
    };
    // Presence still counts at exactly 70 seconds, whereas a pending record has already lapsed at
    // that age. The 5 seconds of tolerance for a clock ahead are the same.
    for (const auto& [offset, connected] : cases) {
        SCOPED_TRACE(offset);
        const std::optional<BrowserConnection> found = inbox.browserConnection("chromium", Date{T + offset});
        EXPECT_EQ(found.has_value(), connected);
        if (found) {
            EXPECT_EQ(*found, (BrowserConnection{1, "chromium", "2.1.1", Date{T}}));
        }
    }
    EXPECT_EQ(inbox.browserConnection("chrome", Date{T}), std::nullopt);
}

TEST_F(DetectionInboxTest, PresenceRefusals) {
    EXPECT_EQ(message([&] { inbox.recordBrowserConnection("firefox", "2.1.1", Date{T}); }), "Unknown browser");
    EXPECT_EQ(message([&] { inbox.browserConnection("firefox", Date{T}); }), "Unknown browser");
    EXPECT_EQ(message([&] { inbox.recordBrowserConnection("chrome", "1.2-beta", Date{T}); }),
              "Invalid extension version");
    EXPECT_FALSE(fs::exists(root)); // refused before anything was made

    inbox.prepare();
    const fs::path file = root / "presence" / "chrome.json";
    const auto stored = [&](const nlohmann::json& record) { test::writeFile(file, json::compact(record)); };
    const nlohmann::json good = BrowserConnection{1, "chrome", "2.1.1", Date{T}};
    // Copies the good record and replaces one value, so each row has a single fault.
    const auto with = [&](const char* key, const nlohmann::json& value) {
        nlohmann::json changed = good;
        changed[key] = value;
        return changed;
    };
    // Columns: name, what is put at the presence path, found.
    const std::vector<std::tuple<std::string, std::function<void()>, bool>> cases{
        {"sound", [&] { stored(good); }, true},
        {"schema 2", [&] { stored(with("schemaVersion", 2)); }, false},
        {"other browser", [&] { stored(with("browser", "edge")); }, false},
        {"bad version", [&] { stored(with("extensionVersion", "x")); }, false},
        {"4095 bytes",
         [&] { test::writeFile(file, json::compact(good) + std::string(4095 - json::compact(good).size(), ' ')); },
         true},
        {"4096 bytes",
         [&] { test::writeFile(file, json::compact(good) + std::string(4096 - json::compact(good).size(), ' ')); },
         false},
        {"garbage", [&] { test::writeFile(file, "{"); }, false},
        {"folder", [&] { fs::create_directory(file); }, false},
        {"link", [&] { fs::create_symlink(folder.path() / "elsewhere.json", file); }, false},
        {"fifo", [&] { test::makeNamedPipe(file); }, false},
    };
    for (const auto& [name, make, found] : cases) {
        SCOPED_TRACE(name);
        // Rows leave a file, folder, link or pipe at the same path, so it is cleared before the
        // next one is made. remove_all deletes a link and not its target.
        fs::remove_all(file);
        make();
        std::optional<BrowserConnection> connection;
        ASSERT_TRUE(test::returnsWithoutWaitingOnPipe(file, [&] { connection = inbox.browserConnection("chrome", Date{T}); }));
        // A record that cannot be used counts as no connection and does not throw. The size limit
        // is again exclusive: 4,095 bytes are read, 4,096 are not.
        EXPECT_EQ(connection.has_value(), found);
    }
    fs::remove_all(file);
    // Reading treats a linked presence file as absent, but writing must report it. The link's
    // target does not exist, so its later absence proves that nothing was written through the
    // link.
    fs::create_symlink(folder.path() / "elsewhere.json", file);
    EXPECT_EQ(message([&] { inbox.recordBrowserConnection("chrome", "2.1.1", Date{T}); }),
              "Browser presence must not be a symlink");
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.json"));
}

TEST(DetectionInboxDefaults, RootLiesBelowApplicationSupport) {
    // Only the last three folders are checked, since what comes before them depends on the user
    // and the platform. A path with a trailing slash would have an empty filename() and fail here.
    EXPECT_EQ(DetectionInbox::defaultRoot().filename(), "Bridge");
    EXPECT_EQ(DetectionInbox::defaultRoot().parent_path().filename(), "Detection");
    EXPECT_EQ(DetectionInbox::defaultRoot().parent_path().parent_path().filename(), "Mirvak");
}

} // namespace
} // namespace mirvak
