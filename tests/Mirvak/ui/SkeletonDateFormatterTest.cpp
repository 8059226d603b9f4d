// Dates in a locale's best pattern for a skeleton, in the formatter's zone:
// one formatter writing many dates in several skeletons, in turn.
#include "Mirvak/ui/SkeletonDateFormatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Tuesday 4 March 2025, 09:30 and 02:00 UTC.
constexpr Date morning{1741080600};
constexpr Date night{1741053600};

struct Written {
    const char* skeleton;
    Date date;
    std::string text;
};

struct Formatted {
    const char* locale;
    const char* zone;
    std::vector<Written> written;
};

// New York is five hours behind: 02:00 UTC is still Monday evening there.
// Thai dates count the years of the Buddhist era.
const Formatted formatted[] = {
    {"en_GB",
     "Europe/London",
     {{"EEEEdMMM", morning, "Tuesday, 4 Mar"},
      {"yMMMd", morning, "4 Mar 2025"},
      {"jmm", morning, "09:30"},
      {"jmm", night, "02:00"}}},
    {"en_US",
     "America/New_York",
     {{"EEEEdMMM", morning, "Tuesday, Mar 4"},
      {"EEEEdMMM", night, "Monday, Mar 3"},
      {"yMMMd", night, "Mar 3, 2025"},
      {"jmm", morning, "4:30\u202fAM"},
      {"jmm", night, "9:00\u202fPM"}}},
    {"de_DE", "Europe/Berlin", {{"EEEEdMMM", morning, "Dienstag, 4. März"}, {"jmm", night, "03:00"}}},
    {"th_TH", "Asia/Bangkok", {{"yMMMd", morning, "4 มี.ค. 2568"}, {"jmm", morning, "16:30"}}},
};

// The formats made for earlier dates are used again: each date still gets
// its own skeleton's text, in the formatter's locale and zone, whatever
// skeleton came before it.
TEST(SkeletonDateFormatterTest, SkeletonsInTurnEachWriteTheirOwnText) {
    for (const Formatted& c : formatted) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone);
        const SkeletonDateFormatter formatter(c.locale, c.zone);
        for (int round = 0; round < 2; ++round) {
            for (const Written& w : c.written) {
                SCOPED_TRACE(std::to_string(round) + " " + w.skeleton + " " + std::to_string(w.date.secondsSince1970));
                EXPECT_EQ(formatter.format(w.skeleton, w.date), w.text);
            }
        }
    }
}

} // namespace
} // namespace mirvak
