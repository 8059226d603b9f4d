/*
 * Runs DateFormatWindowDetector over short English and Portuguese texts and checks which phrases
 * it reports as dates and which instant each stands for. A detector is built for one locale;
 * detect then takes the text, the current instant and a zone, and relative words are resolved
 * against those two. Each table row is run in two zones while the machine is set to a third.
 */
#include "MirvakCore/platform/DateFormatWindowDetector.h"

#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

struct DetectCase {
    const char* name;
    const char* locale;
    const char* text;
    std::vector<std::string> phrases; // matched texts, in order
    // Needs one entry per phrase, because the loop below indexes both lists with the same i.
    std::vector<int> days;            // day of March 2026 (or of the given month below) per phrase
};

TEST(DateFormatWindowDetector, RelativeWordsAndLocaleFormsAgainstTheGivenNow) {
    // The machine's zone and clock must not matter: the reference is `now`
    // in the given zone.
    test::ScopedTimeZone machine("Pacific/Kiritimati");
    const std::vector<DetectCase> cases = {
        // name                          locale   text                                     phrases                    days
        {"tomorrow", "en_US", "tomorrow at noon", {"tomorrow"}, {11}},
        {"capitalised today", "en_US", "Today.", {"Today"}, {10}},
        {"yesterday", "en_US", "notes from yesterday", {"yesterday"}, {9}},
        {"amanhã", "pt_BR", "revisão amanhã", {"amanhã"}, {11}},
        {"ontem", "pt_BR", "reunião de ontem", {"ontem"}, {9}},
        {"medium English form", "en_US", "due Mar 20, 2026 please", {"Mar 20, 2026"}, {20}},
        {"long Portuguese form", "pt_BR", "prazo 20 de março de 2026", {"20 de março de 2026"}, {20}},
        {"two dates, no overlap", "en_US", "today or tomorrow", {"today", "tomorrow"}, {10, 11}},
        {"partial parses do not count", "en_US", "Mar 20", {}, {}},
        {"plain words", "en_US", "weekly sync", {}, {}},
    };
    for (const char* zone : {"America/New_York", "Asia/Kolkata"}) {
        const ZonedCalendar calendar = ZonedCalendar::gregorian(zone);
        // Late evening exposes a wrong zone: 23:00 on 10 March in New York is already 03:00 on 11
        // March in UTC, which would move "today" by a day.
        const Date now = calendar.date(2026, 3, 10, 23).value();
        for (const auto& item : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + item.name);
            const DateFormatWindowDetector detector(item.locale);
            const std::string text = item.text;
            const auto found = detector.detect(text, now, zone);
            // Must stop the row on a mismatch, since the loop indexes the expected lists by the
            // number found.
            ASSERT_EQ(found.size(), item.phrases.size());
            for (std::size_t i = 0; i < found.size(); ++i) {
                // begin and end are byte offsets into the UTF-8 text, end excluded: in "revisão
                // amanhã" the phrase begins at byte 9, as ã takes two bytes.
                EXPECT_EQ(text.substr(found[i].begin, found[i].end - found[i].begin), item.phrases[i]);
                // A match stands for noon of its day in the given zone, not for midnight or the
                // time of now.
                EXPECT_EQ(found[i].date, calendar.date(2026, 3, item.days[i], 12).value());
            }
        }
    }
}

TEST(DateFormatWindowDetector, InvalidInputFindsNothing) {
    const DateFormatWindowDetector detector("en_US");
    EXPECT_TRUE(detector.detect("today", Date{std::numeric_limits<double>::quiet_NaN()}, "UTC").empty());
    // The byte FF never occurs in UTF-8, so the whole text is refused although a known word
    // follows.
    EXPECT_TRUE(detector.detect("\xFF today", Date{0}, "UTC").empty());
    EXPECT_TRUE(detector.detect("", Date{0}, "UTC").empty());
}

} // namespace
} // namespace mirvak
