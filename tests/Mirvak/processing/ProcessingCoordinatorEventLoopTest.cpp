// The processing coordinator on a real Qt event loop: its queue answers on
// a thread of its own, as the library's repository does, and never holds
// the GUI thread while it works.
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace mirvak {
namespace {

using test::processEventsUntil;

// A queue whose refresh stays open until the test lets it answer; the
// answer comes from another thread. Claims find nothing.
class HeldBackend : public ProcessingScheduling {
public:
    ~HeldBackend() override {
        release();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    void release() {
        if (!released_) {
            released_ = true;
            gate_.set_value();
        }
    }
    std::atomic<int> refreshes{0};
    std::atomic<int> claims{0};

    void refresh(const ProcessingPreferences&, bool, Reply<Refresh> reply) override {
        ++refreshes;
        threads_.emplace_back([gate = gate_future_, reply = std::move(reply)] {
            gate.wait();
            reply(Refresh{});
        });
    }
    void claim(Reply<std::optional<ProcessingJob>> reply) override {
        ++claims;
        threads_.emplace_back([reply = std::move(reply)] { reply(std::optional<ProcessingJob>()); });
    }
    void requestSpeakerSummary(const ArchiveEntry&, const std::string&, const SummaryPreferences&, bool,
                               Reply<std::string>) override {}
    void returnJob(const ProcessingJob&, Reply<ProcessingDone>) override {}
    void retry(const std::string&, Reply<ProcessingDone>) override {}
    void workerExited(const ProcessingJob&, int, Reply<ProcessingDone>) override {}

private:
    std::promise<void> gate_;
    std::shared_future<void> gate_future_ = gate_.get_future().share();
    bool released_ = false;
    std::vector<std::thread> threads_;
};

class LoopTimer : public ProcessingCoordinator::Timer {
public:
    LoopTimer(std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
        timer_.setInterval(interval);
        timer_.setSingleShot(!repeating);
        QObject::connect(&timer_, &QTimer::timeout, [action = std::move(action)] { action(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

TEST(ProcessingCoordinatorEventLoop, AHeldRefreshLeavesTheGuiThreadServingEvents) {
    auto backend = std::make_shared<HeldBackend>();
    QObject gui;
    ProcessingCoordinator::Services services;
    services.backend = backend;
    services.post = [&gui](std::function<void()> work) {
        QMetaObject::invokeMethod(&gui, std::move(work), Qt::QueuedConnection);
    };
    services.makeTimer = [](std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
        return std::make_unique<LoopTimer>(interval, repeating, std::move(action));
    };
    ProcessingPreferences preferences;
    preferences.enabled = true;
    ProcessingCoordinator coordinator(preferences, std::move(services));

    coordinator.activate(false);
    ASSERT_TRUE(processEventsUntil([&] { return backend->refreshes == 1; }));
    EXPECT_TRUE(coordinator.scanning());

    // While the queue works, an event posted to the GUI thread is served.
    bool served = false;
    QMetaObject::invokeMethod(&gui, [&] { served = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(processEventsUntil([&] { return served; }));
    EXPECT_TRUE(coordinator.scanning());
    EXPECT_EQ(backend->claims, 0);

    // The answer then arrives on the GUI thread and the scan goes on.
    backend->release();
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator.scanning(); }));
    EXPECT_EQ(backend->claims, 1);
    EXPECT_EQ(coordinator.statusText(), "Ready for finished recordings");
}

} // namespace
} // namespace mirvak
