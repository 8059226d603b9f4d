/*
 * Checks the label shown for a date range typed into the palette. Each case interprets a phrase
 * relative to a fixed now, then asks PaletteDateLabel for the label with the same now, zone and
 * locale. Fixed instants keep relative phrases such as yesterday from depending on the day the
 * test runs.
 */
#include "Mirvak/search-views/PaletteDateLabel.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/PaletteQueryInterpreter.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

// Columns: name, zone, locale, the text typed, "now" (seconds since 1970);
// the label.
struct LabelCase {
    const char* name;
    const char* zone;
    const char* locale;
    const char* typed;
    double now;
    const char* label;
};

// 2024-03-05 10:15:07 UTC is a Tuesday; 2025-01-02 is a Thursday.
constexpr double march2024 = 1709633707;
constexpr double january2025 = 1735819200; // 2025-01-02 12:00 UTC

// A day gets a year only when it differs from that of now: yesterday on 2025-01-01 is Dec 31,
// 2024. Weeks run Monday to Sunday and show no year even when they lie in the previous one. In
// Auckland it is already 23:15 on that Tuesday, so yesterday is still Monday.
const LabelCase labelCases[] = {
    {"DayEnglish", "UTC", "en_US", "yesterday", march2024, "Mon, Mar 4"},
    {"DayPortuguese", "UTC", "pt_BR", "ontem", march2024, "seg., 4 de mar."},
    {"DayAcrossTheYearAddsTheYear", "UTC", "en_US", "yesterday", 1735732800 /* 2025-01-01 12:00 */,
     "Tue, Dec 31, 2024"},
    {"DayInAnotherZone", "Pacific/Auckland", "en_US", "yesterday", march2024, "Mon, Mar 4"},
    {"WeekEnglish", "UTC", "en_US", "last week", march2024, "Feb 26 – Mar 3"},
    {"WeekAcrossTheYear", "America/Sao_Paulo", "en_US", "last week", january2025, "Dec 23 – Dec 29"},
    {"MonthEnglish", "UTC", "en_US", "february", march2024, "February 2024"},
    {"MonthPortuguese", "America/Sao_Paulo", "pt_BR", "fevereiro", march2024, "fevereiro de 2024"},
};

class PaletteDateLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(PaletteDateLabelTest, NamesTheRangeInTheLocaleAndZone) {
    const LabelCase& c = GetParam();
    test::ScopedTimeZone zone(c.zone);
    const auto interpreter = PaletteQueryInterpreter::make(ZonedCalendar::gregorian(c.zone), c.locale, false);
    const PaletteQuery query = interpreter.interpret(c.typed, Date{c.now});
    // Without a range the label is empty, so stopping here separates a phrase that was not
    // understood from a wrongly written label.
    ASSERT_TRUE(query.dateRange) << c.typed;
    EXPECT_EQ(PaletteDateLabel::of(query, Date{c.now}, interpreter.calendar.timeZoneID(), c.locale), c.label);
}

INSTANTIATE_TEST_SUITE_P(Labels, PaletteDateLabelTest, testing::ValuesIn(labelCases),
                         [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(PaletteDateLabelTexts, AQueryWithoutADateHasNoLabel) {
    EXPECT_EQ(PaletteDateLabel::of(PaletteQuery::plain("weekly"), Date{march2024}, "UTC", "en_US"), "");
}

} // namespace
} // namespace mirvak
