// Dates in a locale's best pattern for a skeleton, in the formatter's zone:
// one formatter writing many dates in several skeletons, in turn.
#include "Mirvak/ui/SkeletonDateFormatter.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>
#include <thread>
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

// A thread's kept formatter is the one of its locale and zone: asked
// again it is the same one, another locale or zone gets its own, and the
// user's locale (empty) follows a change of the default. Another thread
// has its own.
TEST(SkeletonDateFormatterTest, TheThreadsFormatterIsKeptPerLocaleAndZone) {
    const SkeletonDateFormatter& london = SkeletonDateFormatter::forThread("en_GB", "Europe/London");
    EXPECT_EQ(&SkeletonDateFormatter::forThread("en_GB", "Europe/London"), &london);
    EXPECT_EQ(london.format("EEEEdMMM", morning), "Tuesday, 4 Mar");
    EXPECT_EQ(SkeletonDateFormatter::forThread("en_US", "America/New_York").format("EEEEdMMM", night),
              "Monday, Mar 3");
    EXPECT_EQ(SkeletonDateFormatter::forThread("en_GB", "America/New_York").format("EEEEdMMM", night),
              "Monday, 3 Mar");
    EXPECT_EQ(london.format("EEEEdMMM", night), "Tuesday, 4 Mar") << "the first one keeps its zone";

    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    const std::string german = SkeletonDateFormatter::forThread("", "Europe/Berlin").format("EEEEdMMM", morning);
    icu::Locale::setDefault(icu::Locale("en_GB"), status);
    const std::string british = SkeletonDateFormatter::forThread("", "Europe/Berlin").format("EEEEdMMM", morning);
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(german, "Dienstag, 4. März");
    EXPECT_EQ(british, "Tuesday, 4 Mar");

    const SkeletonDateFormatter* other = nullptr;
    std::thread([&] { other = &SkeletonDateFormatter::forThread("en_GB", "Europe/London"); }).join();
    EXPECT_NE(other, &london);
}

} // namespace
} // namespace mirvak
