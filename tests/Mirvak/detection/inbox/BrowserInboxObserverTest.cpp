// The browser evidence observer over real inbox folders, a real inotify
// watch and a private session bus: records written with the inbox's own
// `submit` (as the native-messaging host writes them) and the host's
// signal sent from another bus connection.
#include "Mirvak/detection/BrowserInboxObserver.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fmt/format.h>
#include <mutex>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

MeetingEvidence meetTab(const std::string& channel) {
    DetectionTarget target;
    target.bundleID = "org.chromium.Chromium";
    target.browserWindowID = 7;
    target.title = "Meet - abc-defg-hij";
    target.tabActive = true;
    return MeetingEvidence(channel, MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined, "Weekly sync",
                           "meet-dom/2.1.1", "reported by the tab", target, Date::now());
}

// The folder inbox, counting what the observer asks of it; its
// acknowledgement can be made to fail (a file that cannot be deleted: the
// tests run as root, which folder modes do not stop).
class CountingInbox : public BrowserInboxObserver::Inbox {
public:
    explicit CountingInbox(fs::path root) : folder_(DetectionInbox(std::move(root))) {}

    fs::path root() const override { return folder_.root(); }
    void prepare() const override { folder_.prepare(); }
    std::vector<StoredDetection> pending(Date now, bool includeSnapshots) const override {
        std::vector<StoredDetection> records = folder_.pending(now, includeSnapshots);
        std::lock_guard lock(mutex_);
        listed_.push_back(records.size());
        return records;
    }
    void acknowledge(const StoredDetection& record) const override {
        if (failAcknowledgement) {
            throw DetectionInputError::invalid("Cannot delete the inbox event");
        }
        folder_.acknowledge(record);
    }

    // The number of records each pass listed, in order.
    std::vector<std::size_t> passes() const {
        std::lock_guard lock(mutex_);
        return listed_;
    }

    std::atomic<bool> failAcknowledgement = false;

private:
    BrowserInboxObserver::FolderInbox folder_;
    mutable std::mutex mutex_;
    mutable std::vector<std::size_t> listed_;
};

// An inbox of records in memory that acknowledges without deleting, as a
// host would see a folder whose files someone else keeps putting back.
class ListedInbox : public BrowserInboxObserver::Inbox {
public:
    fs::path root() const override { return folderRoot; }
    void prepare() const override {}
    std::vector<StoredDetection> pending(Date, bool) const override { return records; }
    void acknowledge(const StoredDetection&) const override {}

    fs::path folderRoot;
    std::vector<StoredDetection> records;
};

int inotifyDescriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") {
            ++count;
        }
    }
    return count;
}

class BrowserInboxObserverTest : public ::testing::Test {
protected:
    std::shared_ptr<BrowserInboxObserver> make(std::shared_ptr<const BrowserInboxObserver::Inbox> inbox) {
        BrowserEvidenceObserver::Callbacks callbacks;
        callbacks.record = [this](StoredDetection record) { delivered.add(record.id); };
        callbacks.failure = [this](std::string message) { failures.add(std::move(message)); };
        return BrowserInboxObserver::make(std::move(inbox), std::move(callbacks), bus.connect("application"));
    }

    // The host's broadcast after it stored a record.
    void signal() {
        QDBusConnection connection = bus.connect("host");
        ASSERT_TRUE(connection.send(
            QDBusMessage::createSignal("/local/mirvak/Detection", "local.mirvak", "browserEvidence")));
        // The bus has routed it once the daemon answered a later call.
        connection.interface()->call(QStringLiteral("GetId"));
    }

    // Serves the GUI thread (where the signal arrives) until the observer's
    // passes number `count`, then lets what is still in flight settle.
    bool passesReach(const CountingInbox& inbox, std::size_t count, BrowserInboxObserver& observer) {
        const bool reached = processEventsUntil([&] { return inbox.passes().size() >= count; });
        settle(observer);
        return reached;
    }

    // Serves the GUI thread a moment, so that a signal or folder event in
    // flight arrives, then waits for the observer's queue. Only ever used
    // to show that nothing more happens.
    static void settle(BrowserInboxObserver& observer) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        observer.flush().get();
    }

    std::string submit(const std::string& channel = "browser:chromium:profile:7") {
        return DetectionInbox(root).submit(meetTab(channel), Date::now(), hostUptime()).id;
    }

    std::size_t eventFiles() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(root / "events"), fs::directory_iterator()));
    }

    test::TemporaryFolder folder;
    fs::path root = folder.path() / "Mirvak" / "Detection" / "Bridge";
    test::PrivateBus bus;
    test::Collected<std::string> delivered;
    test::Collected<std::string> failures;
};

TEST_F(BrowserInboxObserverTest, AFileWithItsFolderEventAndItsSignalIsDeliveredOnce) {
    auto inbox = std::make_shared<CountingInbox>(root);
    auto observer = make(inbox);
    observer->start();
    ASSERT_TRUE(passesReach(*inbox, 1, *observer));
    EXPECT_EQ(inbox->passes(), std::vector<std::size_t>{0});

    const std::string id = submit();
    signal();
    ASSERT_TRUE(delivered.waitUntil([](const auto& ids) { return !ids.empty(); }));
    // The watch and the signal each ask for a pass; whichever comes second
    // finds the folder empty.
    ASSERT_TRUE(passesReach(*inbox, 3, *observer));
    EXPECT_EQ(delivered.values(), std::vector<std::string>{id});
    EXPECT_EQ(inbox->passes().back(), 0u);
    EXPECT_EQ(eventFiles(), 0u);
    EXPECT_TRUE(failures.values().empty());
}

TEST_F(BrowserInboxObserverTest, ARecordThatCannotBeDeletedIsDeliveredOnceAndReportedOnEveryLaterPass) {
    auto inbox = std::make_shared<CountingInbox>(root);
    inbox->failAcknowledgement = true;
    DetectionInbox(root).prepare();
    const std::string first = submit("browser:chromium:profile:7");
    const std::string second = submit("browser:chromium:profile:8");
    auto observer = make(inbox);
    observer->start();
    ASSERT_TRUE(passesReach(*inbox, 1, *observer));
    // The pass ends at the failed deletion: the later record waits.
    EXPECT_EQ(delivered.values(), std::vector<std::string>{first});
    EXPECT_EQ(failures.values(), std::vector<std::string>{"Cannot delete the inbox event"});

    for (std::size_t pass = 2; pass <= 3; ++pass) {
        const std::size_t before = inbox->passes().size();
        signal();
        ASSERT_TRUE(passesReach(*inbox, before + 1, *observer));
    }
    EXPECT_EQ(delivered.values(), std::vector<std::string>{first});
    EXPECT_EQ(failures.size(), inbox->passes().size());

    inbox->failAcknowledgement = false;
    const std::size_t before = inbox->passes().size();
    signal();
    ASSERT_TRUE(passesReach(*inbox, before + 1, *observer));
    EXPECT_EQ(delivered.values(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(eventFiles(), 0u);
}

TEST_F(BrowserInboxObserverTest, AStartAfterAStopDeliversTheSnapshotsAgain) {
    const std::string id = submit();
    auto inbox = std::make_shared<CountingInbox>(root);
    auto observer = make(inbox);
    observer->start();
    ASSERT_TRUE(delivered.waitUntil([](const auto& ids) { return ids.size() == 1; }));
    observer->flush().get(); // the file goes right after the delivery
    EXPECT_EQ(eventFiles(), 0u);

    observer->stop();
    observer->start();
    ASSERT_TRUE(delivered.waitUntil([](const auto& ids) { return ids.size() == 2; }));
    // The second comes from the channel's snapshot, under the same id.
    EXPECT_EQ(delivered.values(), (std::vector<std::string>{id, id}));
}

TEST_F(BrowserInboxObserverTest, StartingTwiceMakesOneWatchAndOneSubscription) {
    const int before = inotifyDescriptors();
    auto inbox = std::make_shared<CountingInbox>(root);
    auto observer = make(inbox);
    observer->start();
    observer->start();
    ASSERT_TRUE(passesReach(*inbox, 1, *observer));
    EXPECT_EQ(inotifyDescriptors(), before + 1);
    EXPECT_EQ(inbox->passes().size(), 1u);

    signal();
    ASSERT_TRUE(passesReach(*inbox, 2, *observer));
    EXPECT_EQ(inbox->passes().size(), 2u);

    observer->stop();
    observer->flush().get();
    EXPECT_EQ(inotifyDescriptors(), before);
}

TEST_F(BrowserInboxObserverTest, ASignalAfterAStopRunsNoPass) {
    auto inbox = std::make_shared<CountingInbox>(root);
    auto observer = make(inbox);
    observer->start();
    ASSERT_TRUE(passesReach(*inbox, 1, *observer));
    submit();
    signal();
    observer->stop();
    settle(*observer);
    // The folder event of the new file may have been read before the stop;
    // whatever came later found the observer stopped.
    const std::size_t after = inbox->passes().size();
    signal();
    submit("browser:chromium:profile:9");
    settle(*observer);
    EXPECT_EQ(inbox->passes().size(), after);
}

TEST_F(BrowserInboxObserverTest, OnlyTheNewest1024IdsAreRemembered) {
    auto inbox = std::make_shared<ListedInbox>();
    inbox->folderRoot = root;
    fs::create_directories(root / "events");
    for (int index = 0; index < 1025; ++index) {
        StoredDetection record;
        record.id = fmt::format("{:020d}_{}", index, "5A0B6C8E-0000-4000-8000-000000000000");
        record.evidence = meetTab("browser:chromium:profile:" + std::to_string(index));
        inbox->records.push_back(record);
    }
    auto observer = make(inbox);
    observer->start();
    observer->flush().get();
    ASSERT_EQ(delivered.size(), 1025u);

    // A pass over the same records again: the one id that was forgotten
    // comes back, and only it.
    signal();
    ASSERT_TRUE(processEventsUntil([&] { return delivered.size() > 1025; }));
    settle(*observer);
    const std::vector<std::string> ids = delivered.values();
    ASSERT_EQ(ids.size(), 1026u);
    EXPECT_EQ(ids.back(), inbox->records.front().id);
}

TEST_F(BrowserInboxObserverTest, WhatKeepsItFromStartingIsReportedAndItStaysStopped) {
    // name, how the inbox is broken, the failure
    const struct {
        const char* name;
        std::function<std::shared_ptr<const BrowserInboxObserver::Inbox>(const fs::path& root)> inbox;
        std::string failure;
    } cases[] = {
        {"bridge folder is a link",
         [](const fs::path& root) {
             fs::create_directories(root.parent_path() / "elsewhere");
             fs::create_directory_symlink(root.parent_path() / "elsewhere", root);
             return std::make_shared<CountingInbox>(root);
         },
         "Bridge directory must not be a symlink"},
        {"events folder cannot be watched",
         [](const fs::path& root) {
             auto inbox = std::make_shared<ListedInbox>();
             inbox->folderRoot = root / "never-made";
             return inbox;
         },
         "Cannot watch the browser evidence inbox"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::TemporaryFolder home;
        const fs::path bridge = home.path() / "Detection" / "Bridge";
        fs::create_directories(bridge.parent_path());
        test::Collected<std::string> reported;
        BrowserEvidenceObserver::Callbacks callbacks;
        std::atomic<int> records = 0;
        callbacks.record = [&](StoredDetection) { ++records; };
        callbacks.failure = [&](std::string message) { reported.add(std::move(message)); };
        const int watches = inotifyDescriptors();
        auto observer = BrowserInboxObserver::make(row.inbox(bridge), callbacks, bus.connect("application"));
        observer->start();
        ASSERT_TRUE(reported.waitUntil([](const auto& values) { return !values.empty(); }));
        EXPECT_EQ(reported.values(), std::vector<std::string>{row.failure});
        signal();
        settle(*observer);
        EXPECT_EQ(records, 0);
        EXPECT_EQ(inotifyDescriptors(), watches);
    }
}

TEST_F(BrowserInboxObserverTest, WithTheEventsFolderReplacedTheSignalAloneBringsRecords) {
    auto inbox = std::make_shared<CountingInbox>(root);
    auto observer = make(inbox);
    observer->start();
    ASSERT_TRUE(passesReach(*inbox, 1, *observer));
    fs::rename(root / "events", root / "events-old");
    ASSERT_TRUE(passesReach(*inbox, 2, *observer)); // the watch's last word

    const std::size_t before = inbox->passes().size();
    signal();
    ASSERT_TRUE(passesReach(*inbox, before + 1, *observer));
    // The listing made the folder again.
    EXPECT_TRUE(fs::is_directory(root / "events"));

    const std::string id = submit();
    signal();
    ASSERT_TRUE(processEventsUntil([&] { return delivered.size() > 0; }));
    observer->flush().get();
    EXPECT_EQ(delivered.values(), std::vector<std::string>{id});
    EXPECT_EQ(eventFiles(), 0u);
}

TEST_F(BrowserInboxObserverTest, WithoutASessionBusTheWatchAloneBringsRecords) {
    auto inbox = std::make_shared<CountingInbox>(root);
    BrowserEvidenceObserver::Callbacks callbacks;
    callbacks.record = [this](StoredDetection record) { delivered.add(record.id); };
    callbacks.failure = [this](std::string message) { failures.add(std::move(message)); };
    auto observer = BrowserInboxObserver::make(inbox, callbacks, QDBusConnection(QStringLiteral("none")));
    observer->start();
    ASSERT_TRUE(passesReach(*inbox, 1, *observer));
    const std::string id = submit();
    ASSERT_TRUE(delivered.waitUntil([](const auto& ids) { return !ids.empty(); }));
    EXPECT_EQ(delivered.values(), std::vector<std::string>{id});
    EXPECT_TRUE(failures.values().empty());
}

} // namespace
} // namespace mirvak
