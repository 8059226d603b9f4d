#include "Mirvak/recorder/ContinueOnGuiThread.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace mirvak::test {
namespace {

TEST(ContinueOnGuiThread, DeliversTheResultOnTheGuiThread) {
    QObject context;
    std::promise<int> promise;
    std::optional<int> received;
    QThread* thread = nullptr;
    continueOnGuiThread(&context, promise.get_future(), [&](std::future<int> ready) {
        received = ready.get();
        thread = QThread::currentThread();
    });
    std::thread producer([&] { promise.set_value(7); });
    producer.join();
    ASSERT_TRUE(RecorderFixture::processEventsUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, 7);
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST(ContinueOnGuiThread, PassesTheServicesErrorOn) {
    QObject context;
    std::promise<void> promise;
    std::optional<std::string> failure;
    continueOnGuiThread(&context, promise.get_future(), [&](std::future<void> ready) {
        try {
            ready.get();
            failure = "";
        } catch (const CatalogError& error) {
            failure = error.description();
        }
    });
    promise.set_exception(std::make_exception_ptr(CatalogError::invalid("The catalog is closed.")));
    ASSERT_TRUE(RecorderFixture::processEventsUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "The catalog is closed.");
}

// Set before a death test's application closes: answered then, from a
// thread of its own.
std::promise<int>* answerAtTheEnd = nullptr;

void answerOnAnotherThread() {
    std::thread([promise = answerAtTheEnd] { promise->set_value(7); }).detach();
}

// A service that answers while the application closes (at quit, or in a
// test program's end) must not post into the event loop being taken down:
// the wake-up of a freed main context crashed the process on its way out.
// The answer is dropped, and an application made later never runs it.
// Ends the process: 0 when the continuation never ran.
[[noreturn]] void answerAfterTheApplicationCloses() {
    auto* context = new QObject();
    std::promise<int> promise;
    bool ran = false;
    continueOnGuiThread(context, promise.get_future(), [&](std::future<int>) { ran = true; });
    // The end waits for the answer only so long, and drops it.
    delete QCoreApplication::instance();
    promise.set_value(7);
    detail::waitForWaiters();
    static int argc = 1;
    static char name[] = "later";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    std::_Exit(ran ? 3 : 0);
}

TEST(ContinueOnGuiThread, AnAnswerAfterTheApplicationClosedIsDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(answerAfterTheApplicationCloses(), testing::ExitedWithCode(0), "");
}

// A wait still under way when the application goes holds work that has
// not ended (a settings pane's last read of its file, shown just before the
// end). The process's static objects and libraries go once the application
// has, and such work crashed in them at exit: the application's end waits
// for it. Here the answer comes only once the application has begun to
// close. Ends the process: 0 when the wait had ended before the
// application was gone.
[[noreturn]] void waitUnderWayWhenTheApplicationCloses() {
    static std::promise<int> promise;
    static std::atomic<bool> ended = false;
    answerAtTheEnd = &promise;
    auto answer = std::make_shared<std::future<int>>(promise.get_future());
    detail::guiThreadRelay();
    detail::runWaiter([answer] {
        answer->wait();
        ended = true;
    });
    // Run when the application closes, before the end's own wait.
    qAddPostRoutine(answerOnAnotherThread);
    delete QCoreApplication::instance();
    std::_Exit(ended ? 0 : 3);
}

TEST(ContinueOnGuiThread, AWaitUnderWayWhenTheApplicationClosesEndsBeforeIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(waitUnderWayWhenTheApplicationCloses(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace mirvak::test
