// The text a user is shown for a failure, whatever was thrown.
#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

namespace mirvak {
namespace {

// Catches whatever raise throws, even a type that is no std::exception, and returns a pointer that
// keeps it alive after the handler ends. If nothing is thrown, the pointer is empty.
std::exception_ptr thrown(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

TEST(ErrorDescription, NamesWhatWasThrownOrFallsBack) {
    // name, what is thrown, the text shown
    const struct {
        const char* name;
        std::function<void()> raise;
        std::string shown;
    } cases[] = {
        {"an error shows its description", [] { throw Error("The library is full."); }, "The library is full."},
        {"a derived error too", [] { throw PosixError(ENOENT, "/library/manifest.json", "Read the manifest"); },
         PosixError(ENOENT, "/library/manifest.json", "Read the manifest").description()},
        {"an error with a suggestion shows only its description",
         [] { throw Error("The disk is full.", "Free up space."); }, "The disk is full."},
        {"another exception shows what()", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"a cancellation shows its own text", [] { throw CancellationError(); }, "The operation was cancelled."},
        {"something that is no exception falls back", [] { throw 42; }, "Unknown error"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::exception_ptr failure = thrown(item.raise);
        // Also guards the rethrow below, which is undefined for an empty pointer.
        ASSERT_TRUE(failure);
        EXPECT_EQ(describe(failure), item.shown);
        // The caught exception itself reads the same.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // This is the overload for a caught exception; it must agree with the one that takes a
            // pointer.
            EXPECT_EQ(describe(error), item.shown);
        } catch (...) {
            // Only the thrown 42 ends up here. It has no exception object to describe, so the row
            // itself must expect the fallback text.
            EXPECT_EQ(item.shown, unknownErrorText);
        }
    }
}

// An empty pointer is a valid argument to both functions: describe gives the fallback text and
// isCancellation gives false. The last two checks show that the type thrown decides whether a
// failure is a cancellation.
TEST(ErrorDescription, NoFailureAtAllFallsBackAndIsNoCancellation) {
    EXPECT_EQ(describe(std::exception_ptr()), unknownErrorText);
    EXPECT_FALSE(isCancellation(std::exception_ptr()));
    EXPECT_TRUE(isCancellation(thrown([] { throw CancellationError(); })));
    EXPECT_FALSE(isCancellation(thrown([] { throw Error("Not a cancellation."); })));
}

} // namespace
} // namespace mirvak
