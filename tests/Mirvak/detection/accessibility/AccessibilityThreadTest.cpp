// The accessibility bus thread's lifetime.
#include "Mirvak/platform/AccessibilityThread.h"

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

// A thread let go of right after it was made stops and is joined: the quit
// of its loop is not lost while the thread has yet to enter that loop (a
// recorder closed soon after it opened waited for ever in this join).
TEST(AccessibilityThread, OneLetGoOfRightAfterItWasMadeStops) {
    for (int round = 0; round < 300; ++round) {
        std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
        ASSERT_NE(thread, nullptr);
        thread.reset();
    }
}

// Tasks posted before the last reference goes are either run or dropped;
// the thread stops either way.
TEST(AccessibilityThread, ATaskPostedJustBeforeTheEndDoesNotKeepTheThreadAlive) {
    for (int round = 0; round < 50; ++round) {
        std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
        thread->post([] {});
        thread.reset();
    }
}

} // namespace
} // namespace mirvak
