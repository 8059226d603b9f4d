// The text a user is shown for a failure, whatever was thrown.
#include "MirvakCore/platform/FailureDescription.h"

#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

namespace mirvak {
namespace {

// Turns a throwing callable into the exception_ptr the tests need. The pointer keeps the exception
// object alive after the handler ends, so it can be described later. If raise returns normally,
// the result is null.
std::exception_ptr thrown(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

TEST(FailureDescription, NamesWhatWasThrownOrFallsBack) {
    // name, what is thrown, the text shown
    const struct {
        const char* name;
        std::function<void()> raise;
        // For the PosixError row this comes from an equal error's own description(), so the table
        // does not depend on the system's wording for ENOENT.
        std::string shown;
    } cases[] = {
        {"an error shows its description", [] { throw Error("The library is full."); }, "The library is full."},
        {"a derived error too", [] { throw PosixError(ENOENT, "/library/manifest.json", "Read the manifest"); },
         PosixError(ENOENT, "/library/manifest.json", "Read the manifest").description()},
        {"another exception shows what()", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"something that is no exception falls back", [] { throw 42; }, "Nothing to say"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::exception_ptr failure = thrown(item.raise);
        // A null pointer would mean the row threw nothing, and the comparison below would then
        // prove nothing.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failureDescription(failure, "Nothing to say"), item.shown);
    }
    // Without a second argument, the built-in fallback text is used.
    EXPECT_EQ(failureDescription(thrown([] { throw 42; })), "Unknown error");
}

} // namespace
} // namespace mirvak
