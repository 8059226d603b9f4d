/*
 * Table tests for two helpers: localUserNamesOf turns a GECOS field into a set of folded names,
 * and WorkingHours::of turns two stored integers into an ordered hour range.
 */
#include "MirvakCore/explore/LocalUserNames.h"
#include "MirvakCore/explore/MeetingRhythm.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(LocalUserNames, TheRealNameFoldedAndItsFirstWord) {
    // GECOS text | names
    const struct {
        const char* gecos;
        std::set<std::string> names;
    } rows[] = {
        {"Ana Maria,,,", {"ana maria", "ana"}},
        {"  José Ramos , Room 4", {"jose ramos", "jose"}},
        {"Zoë", {"zoe"}},
        {"", {}},
        {"   ,,,", {}},
        {",Office 12", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gecos);
        // The text before the first comma counts; a single word such as Zoë gives one entry, since
        // both names coincide.
        EXPECT_EQ(localUserNamesOf(row.gecos), row.names);
    }
}

TEST(WorkingHours, NeverEmptyWhateverIsStored) {
    // stored start | stored end | lower | upper
    const struct {
        std::int64_t start;
        std::int64_t end;
        int lower;
        int upper;
    } rows[] = {
        {9, 18, 9, 18},
        {18, 9, 8, 19},
        {9, 9, 8, 10},
        {0, 24, 0, 24},
        {INT64_MIN, INT64_MAX, -(1 << 20), 1 << 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "/" + std::to_string(row.end));
        // Pairs out of order are swapped and widened by one each side: 18/9 gives 8 to 19.
        const auto hours = MeetingRhythm::WorkingHours::of(row.start, row.end);
        EXPECT_EQ(hours.lower, row.lower);
        EXPECT_EQ(hours.upper, row.upper);
    }
}

} // namespace
} // namespace mirvak
