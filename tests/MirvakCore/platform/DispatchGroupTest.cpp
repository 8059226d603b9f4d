/*
 * Checks how DispatchGroup counts pieces of work with enter and leave, and how notify and wait
 * react when the count reaches zero. Handlers run directly on the thread that empties the group.
 */
#include "MirvakCore/platform/DispatchGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace mirvak {
namespace {

TEST(DispatchGroup, NotifiesAtOnceWhenEmpty) {
    DispatchGroup group;
    bool called = false;
    group.notify([&] { called = true; });
    EXPECT_TRUE(called);
    group.wait();
}

TEST(DispatchGroup, NotifiesOnceOnTheThreadThatEmptiesIt) {
    DispatchGroup group;
    group.enter();
    group.enter();
    std::atomic<int> calls = 0;
    std::thread::id caller;
    group.notify([&] {
        ++calls;
        caller = std::this_thread::get_id();
    });
    group.leave();
    EXPECT_EQ(calls, 0);
    std::thread last([&] { group.leave(); });
    // Taken before the join, since a joined thread no longer has an id.
    std::thread::id lastId = last.get_id();
    last.join();
    EXPECT_EQ(calls, 1);
    // caller is no atomic; reading it is sound because the join orders it after the handler's
    // write.
    EXPECT_EQ(caller, lastId);
    // A later round does not call an old handler again.
    group.enter();
    group.leave();
    EXPECT_EQ(calls, 1);
}

TEST(DispatchGroup, WaitReturnsWhenTheLastPieceLeaves) {
    DispatchGroup group;
    group.enter();
    std::promise<void> released;
    std::thread worker([&] {
        released.get_future().wait();
        group.leave();
    });
    // The worker cannot leave before the promise is set, so this wait has to time out.
    EXPECT_FALSE(group.waitFor(0.01));
    released.set_value();
    group.wait();
    worker.join();
    EXPECT_TRUE(group.waitFor(0));
}

TEST(DispatchGroup, ExtraLeaveDoesNotUnderflow) {
    DispatchGroup group;
    // If this took the count to -1, the next enter would bring it to 0 and the group would look
    // empty.
    group.leave();
    group.enter();
    EXPECT_FALSE(group.waitFor(0));
    group.leave();
    EXPECT_TRUE(group.waitFor(0));
}

} // namespace
} // namespace mirvak
