#include "Mirvak/recorder/ContinueOnGuiThread.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include <QCoreApplication>
#include <QThread>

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

} // namespace
} // namespace mirvak::test
