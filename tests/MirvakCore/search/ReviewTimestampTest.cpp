/*
 * Checks ReviewTimestamp in both directions: text typed as seconds or colon-separated fields
 * becomes seconds, and seconds become display text. The last test joins the two by parsing what
 * was formatted. Parsing refuses malformed text with an empty optional, whereas formatting answers
 * "0:00" for negative and non-finite values.
 */
#include "MirvakCore/search/ReviewTimestamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace mirvak {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<double> seconds;
};

// Fields count from the right as seconds, minutes and hours: 1:02:03 is 3600 + 120 + 3 = 3723. The
// first field may exceed 59, so 60:00 is 3600, but a later one may not, so 1:60 is refused. Only
// the last field may hold a fraction.
TEST(ReviewTimestamp, Parse) {
    const std::vector<ParseCase> cases = {
        // name                          text            seconds
        {"empty", "", std::nullopt},
        {"spaces only", "   ", std::nullopt},
        {"seconds", "75", 75},
        {"fractional seconds", "12.5", 12.5},
        {"minutes and seconds", "1:15", 75},
        {"surrounding white space", " 1:30 ", 90},
        {"surrounding newline", "\n1:30\t", 90},
        {"single-digit seconds", "1:2", 62},
        {"long minutes", "90:00", 5400},
        {"sixty minutes as first field", "60:00", 3600},
        {"seconds of 60", "1:60", std::nullopt},
        {"hours", "1:02:03", 3723},
        {"hours with fraction", "0:00:59.25", 59.25},
        {"fraction in the last field", "1:00.5", 60.5},
        {"four fields", "1:02:03:04", std::nullopt},
        {"fraction before the last field", "1.5:00", std::nullopt},
        {"trailing point", "1.", std::nullopt},
        {"leading point", ".5", std::nullopt},
        {"two points", "1.2.3", std::nullopt},
        {"minus sign", "-5", std::nullopt},
        {"plus sign", "+5", std::nullopt},
        {"exponent", "1e3", std::nullopt},
        {"space inside", "1 :30", std::nullopt},
        {"empty first field", ":30", std::nullopt},
        {"empty last field", "1:", std::nullopt},
        {"arabic-indic digit", "\u0663", std::nullopt},
        {"full-width digit", "\uFF11", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"long seconds", "123456789012345678901234567890", 123456789012345678901234567890.0},
        {"fraction exactly as written", "0.1", 0.1},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The comparison is exact, so the long number and 0.1 must come out as the same double as
        // the literal.
        EXPECT_EQ(ReviewTimestamp::parse(item.text), item.seconds);
    }
}

struct FormatCase {
    const char* name;
    double seconds;
    const char* text;
};

// Fractions are dropped, not rounded: 3599.99 stays 59:59 instead of turning into an hour.
// Infinity gives 0:00, while a finite value that is too large is capped.
TEST(ReviewTimestamp, Format) {
    const std::vector<FormatCase> cases = {
        {"zero", 0, "0:00"},
        {"negative zero", -0.0, "0:00"},
        {"negative", -1, "0:00"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {"infinity", std::numeric_limits<double>::infinity(), "0:00"},
        {"rounds down", 59.9, "0:59"},
        {"a minute and a second", 61, "1:01"},
        {"just below an hour", 3599.99, "59:59"},
        {"just below an hour, half", 3599.5, "59:59"},
        {"an hour", 3600, "1:00:00"},
        {"hours minutes seconds", 3723, "1:02:03"},
        {"capped", 1e12, "99999:59:59"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ReviewTimestamp::format(item.seconds), item.text);
    }
}

TEST(ReviewTimestamp, FormattedWholeSecondsParseBack) {
    // Whole seconds only, since a dropped fraction could not come back. 359999999 is 99999 × 3600
    // + 3599, the value that the capped text 99999:59:59 stands for.
    for (double seconds : {0.0, 59.0, 61.0, 3599.0, 3600.0, 3723.0, 86399.0, 359999999.0}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(ReviewTimestamp::parse(ReviewTimestamp::format(seconds)), seconds);
    }
}

} // namespace
} // namespace mirvak
