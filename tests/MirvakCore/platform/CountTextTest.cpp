/*
 * Checks that countText puts a count before its noun and uses the singular for 1 alone, so 21
 * takes the plural.
 */
#include "MirvakCore/platform/CountText.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(CountTextTest, TheNounTakesTheFormOfItsCount) {
    // count → text
    const struct {
        std::int64_t count;
        const char* text;
    } rows[] = {{0, "0 meetings"}, {1, "1 meeting"}, {2, "2 meetings"}, {11, "11 meetings"}, {21, "21 meetings"}, {1'000'001, "1000001 meetings"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(countText(row.count, "meeting", "meetings"), row.text);
    }
    // Here the caller supplies the written count; the number only selects the noun's form.
    EXPECT_EQ(countText(1200, "1,200", "day", "days"), "1,200 days");
    EXPECT_EQ(countText(1, "one", "day", "days"), "one day");
}

} // namespace
} // namespace mirvak
