/*
 * Formats a table of byte counts with ByteCountText::file and compares each result with the
 * expected English text. The call takes only the count, so the test steers the language through
 * ICU's process-wide default locale, which it sets to en_US before the table and puts back after
 * it.
 */
#include "MirvakCore/platform/ByteCountText.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Sizes in the file style, written with English (United States) numbers.
TEST(ByteCountTextTest, FileStyle) {
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));

    struct Case {
        const char* name;
        std::int64_t bytes;
        const char* text;
    };
    // Units step by 1000, and the decimals grow with the unit: 12'499 rounds to a whole 12 KB,
    // 3'440'000 gives 3.4 MB and 1'234'567'890 gives 1.23 GB. Rounding can carry into the next
    // unit: 999'999 would be 1000 KB and reads 1 MB.
    const std::vector<Case> cases = {
        // name                              bytes                         text
        {"zero spelled out", 0, "Zero KB"},
        {"one byte", 1, "1 byte"},
        {"bytes below a kilobyte", 532, "532 bytes"},
        {"exactly a kilobyte (decimal)", 1000, "1 KB"},
        {"1024 is not a kibibyte", 1024, "1 KB"},
        {"kilobytes whole", 12'499, "12 KB"},
        {"rounding up to the next unit", 999'999, "1 MB"},
        {"megabytes with one decimal", 3'440'000, "3.4 MB"},
        {"no trailing zero", 5'000'000, "5 MB"},
        {"gigabytes with two decimals", 1'234'567'890, "1.23 GB"},
        {"terabytes", 2'500'000'000'000, "2.5 TB"},
        {"the largest count", std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {"a negative count keeps its sign", -12'000, "-12 KB"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ByteCountText::file(item.bytes), item.text);
    }
    icu::Locale::setDefault(previous, status);
}

} // namespace
} // namespace mirvak
