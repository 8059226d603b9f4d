/*
 * Checks that the playback position of a finished meeting survives in one JSON file, and that the
 * store in front of that file caches values, orders its work and reports failures. The service
 * tests use real files: they save through the service and look at the raw JSON, or write the JSON
 * by hand and read it through the service. The store tests swap the disk for an in-memory
 * persistence whose gate and failure flags must be set before the call they affect. Nothing is
 * asserted until the work is done: the service tests wait on the returned future, the store tests
 * run an event loop until a read queued behind the earlier writes has answered.
 */
#include "Mirvak/catalog/PlaybackPositionService.h"
#include "Mirvak/catalog/PlaybackPositionStore.h"
#include "Mirvak/catalog/PlaybackTimestamp.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cmath>
#include <fmt/format.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string notValid = "The playback position is not valid for this finished meeting.";
const std::string regularFile = "Playback preferences must be stored in a regular file.";
const std::string outsideArchive = "Playback preferences must be stored outside the recording archive.";

// Pads to 64 hex digits, the length of a real key, so hexKey(6) is 63 zeros and a 6. A shorter key
// would make the service drop the record as invalid.
std::string hexKey(int n) {
    return fmt::format("{:064x}", n);
}

class PlaybackPositionServiceTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder_ = addMeeting();
        entry.emplace(folder_, meetingAt(folder_));
    }
    fs::path folder() const { return folder_; }
    // The Support folder does not exist at the start, which lets the first test see when the
    // service creates it.
    fs::path storage() const { return base() / "Support" / "playback-positions.json"; }
    PlaybackPositionService service() const { return PlaybackPositionService(root(), storage()); }
    nlohmann::json document() const { return json::parse(readFile(storage())); }
    // Goes around the service, so a file can hold keys, offsets and versions that save() would
    // refuse. No microphoneID is written, so such records load with an empty microphone.
    void writeRecords(const std::vector<std::pair<std::string, double>>& records, int version = 1) const {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [key, offset] : records) {
            list.push_back({{"key", key}, {"position", {{"offset", offset}}}});
        }
        fs::create_directories(storage().parent_path());
        writeFile(storage(), nlohmann::json{{"version", version}, {"positions", list}}.dump());
    }

    fs::path folder_;
    // Optional because the entry can only be built once SetUp has created the folder; after that
    // every test may dereference it.
    std::optional<ArchiveEntry> entry;
};

TEST_F(PlaybackPositionServiceTest, TheFirstSaveCreatesTheFileWithOneCompactRecord) {
    auto positions = service();
    EXPECT_EQ(positions.position(*entry).get(), std::nullopt);
    // A read before the first save is a plain miss and must leave no folder behind.
    EXPECT_FALSE(fs::exists(storage().parent_path()));

    positions.save({125.5, std::string("mic/main")}, *entry).get();
    const std::string text = readFile(storage());
    // Compared byte for byte, so member order, missing spaces and the escaped slash in mic\/main
    // are all part of the format. Doubled braces are fmt's way to write a single one.
    EXPECT_EQ(text, fmt::format(R"({{"version":1,"positions":[{{"key":"{}","position":{{"offset":125.5,"microphoneID":"mic\/main"}}}}]}})",
                                *positions.key(*entry)));
    EXPECT_EQ(positions.position(*entry).get(), (PlaybackPosition{125.5, std::string("mic/main")}));
    EXPECT_EQ(positions.key(*entry)->size(), 64u);
}

TEST_F(PlaybackPositionServiceTest, TheDefaultFileLivesInTheLibrarysSupportFolder) {
    // Without a storage path the file goes beside the archive; a path inside the root would be
    // refused.
    EXPECT_EQ(PlaybackPositionService(root()).storageURL(), base() / "playback-positions.json");
}

TEST_F(PlaybackPositionServiceTest, MeetingsWithoutAKeyHaveNoPosition) {
    auto positions = service();
    std::vector<ArchiveEntry> keyless;
    // Each entry breaks one condition for having a key: in the trash, outside the root, the root
    // folder itself, a meeting that is only paused, and an id of 129 characters. The first three
    // keep the valid meeting, so only their folder can be the cause.
    keyless.emplace_back(root() / ".trash" / "X", entry->meeting);
    keyless.emplace_back(base() / "Elsewhere" / "X", entry->meeting);
    keyless.emplace_back(root(), entry->meeting);
    Meeting recording = entry->meeting;
    recording.state = SessionState::paused;
    keyless.emplace_back(entry->directory, recording);
    nlohmann::json tooLong = entry->meeting.toJSON();
    tooLong["id"] = std::string(129, 'a');
    keyless.emplace_back(entry->directory, Meeting::fromJSON(tooLong));

    for (const ArchiveEntry& meeting : keyless) {
        EXPECT_FALSE(positions.key(meeting).has_value()) << meeting.directory;
        // A missing key reads as no position, while a save has to fail so that the caller learns
        // nothing was kept.
        EXPECT_EQ(positions.position(meeting).get(), std::nullopt);
        EXPECT_EQ(catalogMessage([&] { positions.save({1, std::nullopt}, meeting).get(); }), notValid);
    }
    EXPECT_FALSE(fs::exists(storage()));
}

TEST_F(PlaybackPositionServiceTest, OffsetAndMicrophoneLimits) {
    auto positions = service();
    // One second above the largest offset, 315'576'000 s, which is ten years of 365.25 days and is
    // accepted below.
    EXPECT_EQ(catalogMessage([&] { positions.save({315'576'001, std::nullopt}, *entry).get(); }), notValid);
    EXPECT_EQ(catalogMessage([&] { positions.save({-1, std::nullopt}, *entry).get(); }), notValid);
    EXPECT_EQ(catalogMessage([&] { positions.save({NAN, std::nullopt}, *entry).get(); }), notValid);
    // The offset 5 is fine here, so the refusal comes from the source id alone.
    EXPECT_EQ(catalogMessage([&] { positions.save({5, std::string("meeting_view")}, *entry).get(); }), notValid);
    EXPECT_NO_THROW(positions.save({315'576'000, std::nullopt}, *entry).get());

    // A stored microphone that is gone from the meeting is dropped.
    positions.save({42, std::string("mic/main")}, *entry).get();
    Meeting changed = entry->meeting;
    // Removes the last source, so this relies on the fixture's meeting listing mic/main last. The
    // offset must survive the loss of the microphone.
    changed.sources.pop_back();
    EXPECT_EQ(positions.position(ArchiveEntry(entry->directory, changed)).get(), (PlaybackPosition{42, std::nullopt}));
}

TEST_F(PlaybackPositionServiceTest, KeepsTheNewestTwoHundredRecords) {
    std::vector<std::pair<std::string, double>> records;
    for (int i = 0; i < 205; ++i) {
        records.emplace_back(hexKey(i), i);
    }
    // List order stands for age, oldest first. Loading keeps keys 5 to 204, the new record makes
    // 201, and key 5 goes, so index 0 holds key 6, index 198 holds key 204 and the saved meeting
    // comes last.
    writeRecords(records);
    auto positions = service();
    positions.save({7, std::nullopt}, *entry).get();
    const nlohmann::json saved = document();
    ASSERT_EQ(saved["positions"].size(), 200u);
    EXPECT_EQ(saved["positions"][0]["key"], hexKey(6)); // the last 200 of 205, then one more dropped
    EXPECT_EQ(saved["positions"][198]["key"], hexKey(204));
    EXPECT_EQ(saved["positions"][199]["key"], *positions.key(*entry));
}

TEST_F(PlaybackPositionServiceTest, RepeatedKeysAndInvalidRecords) {
    auto positions = service();
    const std::string key = *positions.key(*entry);
    // The second key has 63 digits and the third offset is negative, so both records are invalid.
    // Of the two valid records with the same key the later one wins, which gives 20.
    writeRecords({{key, 10}, {hexKey(1).substr(1), 3}, {hexKey(2), -4}, {key, 20}});
    EXPECT_EQ(positions.position(*entry).get(), (PlaybackPosition{20, std::nullopt}));
    positions.save({30, std::nullopt}, *entry).get();
    const nlohmann::json saved = document();
    // The save rewrites the list without the invalid records and the repeated key, leaving one of
    // four.
    ASSERT_EQ(saved["positions"].size(), 1u);
    EXPECT_EQ(saved["positions"][0]["key"], key);
    EXPECT_EQ(saved["positions"][0]["position"]["offset"], 30);
}

TEST_F(PlaybackPositionServiceTest, UnusableFilesReadAsEmptyAndAreReplaced) {
    auto positions = service();
    const std::string key = *positions.key(*entry);
    // Three kinds of unusable file: an unknown version, JSON cut off in the middle, and a file
    // that is too large. They are functions because each must run after the save of the previous
    // round has replaced the file.
    std::vector<std::function<void()>> writers{
        [&] { writeRecords({{key, 10}}, 2); },
        [&] {
            fs::create_directories(storage().parent_path());
            writeFile(storage(), "{\"version\":1,\"positions\":[");
        },
        [&] {
            writeRecords({{key, 10}});
            std::string padded = readFile(storage());
            // Fills up to 1'048'577 bytes, one more than 1 MiB. Trailing spaces are legal JSON, so
            // the size is the only thing wrong with this file.
            padded.append(1'048'577 - padded.size(), ' ');
            writeFile(storage(), padded);
        },
    };
    for (const auto& write : writers) {
        write();
        // The reader gets no error, only an empty result, and the following save starts from an
        // empty list.
        EXPECT_EQ(positions.position(*entry).get(), std::nullopt);
        positions.save({11, std::nullopt}, *entry).get();
        EXPECT_EQ(document()["positions"].size(), 1u);
        EXPECT_EQ(positions.position(*entry).get(), (PlaybackPosition{11, std::nullopt}));
    }
}

TEST_F(PlaybackPositionServiceTest, TheStorageMustBeARegularFileOutsideTheLibrary) {
    // Creates a folder under the file's own name.
    fs::create_directories(storage());
    auto asFolder = service();
    EXPECT_EQ(catalogMessage([&] { asFolder.position(*entry).get(); }), regularFile);
    EXPECT_EQ(catalogMessage([&] { asFolder.save({1, std::nullopt}, *entry).get(); }), regularFile);
    // Removes only an empty folder and throws otherwise, so this also shows that the refused save
    // put nothing inside.
    fs::remove(storage());
    writeFile(base() / "real.json", "");
    // The link's target is a regular file outside the archive, so the refusal shows that the link
    // itself is examined and not what it points to.
    fs::create_symlink(base() / "real.json", storage());
    EXPECT_EQ(catalogMessage([&] { asFolder.position(*entry).get(); }), regularFile);

    PlaybackPositionService inside(root(), root() / "positions.json");
    EXPECT_EQ(catalogMessage([&] { inside.position(*entry).get(); }), outsideArchive);
    fs::create_directory_symlink(root(), base() / "library-link");
    // As text this path lies outside the root; only resolving the link shows that it ends inside
    // the archive.
    PlaybackPositionService throughLink(root(), base() / "library-link" / "positions.json");
    EXPECT_EQ(catalogMessage([&] { throughLink.save({1, std::nullopt}, *entry).get(); }), outsideArchive);
    EXPECT_FALSE(fs::exists(root() / "positions.json"));
}

TEST_F(PlaybackPositionServiceTest, PositionsOfTheLegacyRootAreFoundAtTheDefaultRoot) {
    // The same relative path under both roots, with the same meeting and the same storage file, so
    // the saved value can carry over only if both entries lead to the same record.
    const fs::path relative = folder().lexically_relative(root());
    const ArchiveEntry legacy(Archive::legacyRoot() / relative, entry->meeting);
    const ArchiveEntry current(Archive::defaultRoot() / relative, entry->meeting);
    PlaybackPositionService(Archive::legacyRoot(), storage()).save({77, std::nullopt}, legacy).get();
    EXPECT_EQ(PlaybackPositionService(Archive::defaultRoot(), storage()).position(current).get(),
              (PlaybackPosition{77, std::nullopt}));
    // Other roots do not look there.
    EXPECT_EQ(service().position(*entry).get(), std::nullopt);
}

// --- Store ---------------------------------------------------------------------

class RecordingPersistence : public PlaybackPositionPersistence {
public:
    // The promise is settled before the future is returned, so the result is ready at once. A
    // failure travels inside the future and is not thrown by the call itself.
    std::future<std::optional<PlaybackPosition>> position(ArchiveEntry) override {
        ++reads;
        std::promise<std::optional<PlaybackPosition>> promise;
        if (failReads) {
            promise.set_exception(std::make_exception_ptr(CatalogError::invalid("disk gone")));
        } else {
            promise.set_value(stored);
        }
        return promise.get_future();
    }
    std::future<void> save(PlaybackPosition value, ArchiveEntry) override {
        // A default-constructed gate is not valid, so saves pass unless a test sets one. Waiting
        // here blocks the calling thread, so the store must call from a thread other than the
        // test's.
        if (gate.valid()) {
            gate.wait();
        }
        // Counted before the failure check, so failed attempts are included in the number.
        ++saves;
        std::promise<void> promise;
        if (failSaves) {
            promise.set_exception(std::make_exception_ptr(CatalogError::invalid("disk full")));
        } else {
            stored = value;
            promise.set_value();
        }
        return promise.get_future();
    }

    // Counters and flags are atomic because the test thread uses them while the store may be
    // working on another thread. `stored` and `gate` are not, so tests set them before asking the
    // store for anything.
    std::atomic<int> reads{0};
    std::atomic<int> saves{0};
    std::atomic<bool> failSaves{false};
    std::atomic<bool> failReads{false};
    std::optional<PlaybackPosition> stored;
    std::shared_future<void> gate;
};

class PlaybackPositionStoreTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        const fs::path folder = addMeeting();
        entry.emplace(folder, meetingAt(folder));
    }
    // The store's answer, delivered on this (the store's) thread: the
    // event loop runs until it arrives.
    std::optional<PlaybackPosition> position(const ArchiveEntry& asked) {
        // The outer optional tells "no answer yet" from "answered with no position"; value()
        // throws if the loop ended without an answer.
        std::optional<std::optional<PlaybackPosition>> answer;
        QEventLoop loop;
        store.position(asked, [&](std::optional<PlaybackPosition> found) {
            EXPECT_EQ(QThread::currentThread(), store.thread());
            answer = std::move(found);
            loop.quit();
        });
        // quit() only affects a running loop, so the answer must be queued. If store.position()
        // called back directly, exec() would never return.
        loop.exec();
        return answer.value();
    }
    // Waits for every write queued so far and for the signals they queued.
    void settle() { position(*entry); }

    // Declaration order matters: the store needs the persistence and the spy needs the store, and
    // they are destroyed in reverse. The shared pointer lets tests inspect the persistence while
    // the store uses it.
    std::shared_ptr<RecordingPersistence> persistence = std::make_shared<RecordingPersistence>();
    PlaybackPositionStore store{persistence};
    QSignalSpy problemChanges{&store, &PlaybackPositionStore::changed};
    std::optional<ArchiveEntry> entry;
};

TEST_F(PlaybackPositionStoreTest, AnUnchangedWrittenValueIsNotWrittenAgain) {
    store.save(12, std::string("mic/main"), *entry);
    // The write must be finished before the second save, because only a value known to be written
    // is skipped.
    settle();
    store.save(12, std::string("mic/main"), *entry);
    settle();
    EXPECT_EQ(persistence->saves, 1);
    EXPECT_EQ(position(*entry), (PlaybackPosition{12, std::string("mic/main")}));
    EXPECT_EQ(persistence->reads, 0) << "answered from the cache";

    // Negative and non-finite offsets are dropped without reaching the persistence, so the count
    // stays at 1.
    store.save(-1, std::nullopt, *entry);
    store.save(INFINITY, std::nullopt, *entry);
    store.save(NAN, std::nullopt, *entry);
    settle();
    EXPECT_EQ(persistence->saves, 1);
}

TEST_F(PlaybackPositionStoreTest, APendingWriteDoesNotSuppressTheSameValue) {
    std::promise<void> open;
    persistence->gate = open.get_future().share();
    store.save(12, std::nullopt, *entry);
    store.save(12, std::nullopt, *entry); // the first write has not finished
    // Must come before settle(), whose read waits behind both writes; with the gate still closed
    // the loop would never end.
    open.set_value();
    settle();
    EXPECT_EQ(persistence->saves, 2);
}

TEST_F(PlaybackPositionStoreTest, AFailedWriteSetsTheProblemAndIsRetried) {
    std::atomic<int> offThread{0};
    // A lambda connected without a context object runs directly in the emitting thread, so the
    // current thread shows where the signal was sent.
    QObject::connect(&store, &PlaybackPositionStore::changed, [&] {
        if (QThread::currentThread() != store.thread()) {
            ++offThread;
        }
    });
    persistence->failSaves = true;
    store.save(12, std::nullopt, *entry);
    settle();
    EXPECT_EQ(store.problem(), "Playback position could not be saved: disk full");
    persistence->failSaves = false;
    // The same value as before: a failed write must not be remembered as written, or this retry
    // would be skipped.
    store.save(12, std::nullopt, *entry);
    settle();
    EXPECT_EQ(persistence->saves, 2);
    EXPECT_EQ(store.problem(), std::nullopt);
    // One change when the failure sets the problem and one when the successful retry clears it.
    EXPECT_EQ(problemChanges.count(), 2);
    EXPECT_EQ(offThread, 0) << "changed() arrives on the store's thread";

    // Only a different text is a change.
    store.setProblem(std::nullopt);
    store.setProblem(std::string("shown"));
    store.setProblem(std::string("shown"));
    settle();
    // Clearing an empty problem and repeating "shown" send nothing, so only the first "shown" adds
    // to the two earlier signals.
    EXPECT_EQ(problemChanges.count(), 3);
}

TEST_F(PlaybackPositionStoreTest, ReadsWaitForWritesAndReportFailures) {
    persistence->stored = PlaybackPosition{30, std::string("mic/gone")};
    // The meeting has no mic/gone, so the store hands out the offset without the microphone.
    EXPECT_EQ(position(*entry), (PlaybackPosition{30, std::nullopt}));
    EXPECT_EQ(persistence->reads, 1);

    // A second meeting, so that no answer held for the first can stand in for the failing read.
    const fs::path otherFolder = addMeeting("Other");
    const ArchiveEntry other(otherFolder, meetingAt(otherFolder));
    persistence->failReads = true;
    // A failed read still answers, with no position; otherwise the caller would wait for ever.
    EXPECT_EQ(position(other), std::nullopt);
    EXPECT_EQ(store.problem(), "Playback position could not be read: disk gone");
}

TEST_F(PlaybackPositionStoreTest, TheCacheKeepsTwoHundredMeetings) {
    // The oldest entry: 200 further meetings make 201, one more than the cache holds, so this one
    // has to leave.
    store.save(5, std::nullopt, *entry);
    std::optional<ArchiveEntry> latest;
    for (int i = 0; i < 200; ++i) {
        nlohmann::json json = entry->meeting.toJSON();
        json["id"] = fmt::format("M{}", i);
        // Own id and own path for each meeting. The folders are never created, which works because
        // the persistence here ignores the entry.
        latest.emplace(entry->directory.parent_path() / fmt::format("m{}", i), Meeting::fromJSON(json));
        store.save(1, std::nullopt, *latest);
    }
    EXPECT_EQ(position(*latest), (PlaybackPosition{1, std::nullopt}));
    EXPECT_EQ(persistence->reads, 0) << "a recent meeting is answered from the cache";
    position(*entry);
    EXPECT_EQ(persistence->reads, 1) << "the first meeting left the cache";
}

TEST(PlaybackTimestampTest, Labels) {
    struct Case {
        double seconds;
        bool pads;
        const char* label;
    };
    // Fractions are cut off, not rounded, so 3599.99 stays 59:59. From one hour on an hour field
    // appears: 3723 is 3600 + 2 * 60 + 3. Padding widens the minutes of short times but leaves the
    // hour at one digit, and negative or non-finite input counts as zero.
    for (const Case& c : std::vector<Case>{{0, false, "0:00"},
                                           {0, true, "00:00"},
                                           {125.9, false, "2:05"},
                                           {125.9, true, "02:05"},
                                           {3599.99, false, "59:59"},
                                           {3600, false, "1:00:00"},
                                           {3723, true, "1:02:03"},
                                           {-5, false, "0:00"},
                                           {NAN, false, "0:00"},
                                           {INFINITY, true, "00:00"}}) {
        EXPECT_EQ(playbackTimestamp(c.seconds, c.pads), c.label) << c.seconds;
    }
}

} // namespace
} // namespace mirvak
