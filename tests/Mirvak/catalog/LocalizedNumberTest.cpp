// Whole numbers as each locale writes them: its digits, its group
// separator and its grouping, from the named locale or the user's one.
#include "Mirvak/catalog/LocalizedNumber.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

struct Written {
    std::int64_t value;
    const char* locale;
    std::string text;
};

// U+202F (narrow no-break space) groups French digits, U+2019 Swiss German
// ones; Indian English groups by two above the thousands; Egyptian Arabic
// writes Arabic-Indic digits with U+066C between groups.
const Written written[] = {
    {0, "en_US", "0"},
    {7, "en_US", "7"},
    {1234567, "en_US", "1,234,567"},
    {-1234567, "en_US", "-1,234,567"},
    {std::numeric_limits<std::int64_t>::max(), "en_US", "9,223,372,036,854,775,807"},
    {1234567, "de_DE", "1.234.567"},
    {1234567, "fr_FR", "1\u202f234\u202f567"},
    {1234567, "de_CH", "1’234’567"},
    {1234567, "en_IN", "12,34,567"},
    {1234567, "ar_EG", "١٬٢٣٤٬٥٦٧"},
    {1234567, "bn_BD", "১২,৩৪,৫৬৭"},
    {1234, "th_TH", "1,234"},
    {1234, "th_TH@numbers=thai", "๑,๒๓๔"},
};

class LocalizedNumberTest : public testing::Test {
protected:
    ~LocalizedNumberTest() override { setDefault(previous); }
    static void setDefault(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

    icu::Locale previous = icu::Locale::getDefault();
};

TEST_F(LocalizedNumberTest, EachLocaleWritesItsOwnDigitsAndGroups) {
    for (const Written& c : written) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
        EXPECT_EQ(localizedWholeNumber(c.value, c.locale), c.text);
    }
}

TEST_F(LocalizedNumberTest, TheUsersLocaleIsReadAtEachCall) {
    for (const Written& c : written) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
        setDefault(icu::Locale(c.locale));
        EXPECT_EQ(localizedWholeNumber(c.value), c.text);
    }
}

// Formats made for one locale are kept: going back and forth between
// locales on one thread, each call still writes its own locale's text,
// whether the locale is named or is the user's.
TEST_F(LocalizedNumberTest, SwitchingLocalesBackAndForthGivesEachItsOwnText) {
    for (int round = 0; round < 3; ++round) {
        for (const Written& c : written) {
            SCOPED_TRACE(std::to_string(round) + " " + c.locale + " " + std::to_string(c.value));
            EXPECT_EQ(localizedWholeNumber(c.value, c.locale), c.text);
            setDefault(icu::Locale(c.locale));
            EXPECT_EQ(localizedWholeNumber(c.value), c.text);
            setDefault(icu::Locale("en_US"));
            EXPECT_EQ(localizedWholeNumber(1234567), "1,234,567");
        }
    }
}

TEST_F(LocalizedNumberTest, ThreadsWritingAtOnceEachGetTheirLocalesText) {
    std::vector<std::vector<std::string>> wrong(std::size(written));
    std::vector<std::thread> threads;
    for (std::size_t at = 0; at < std::size(written); ++at) {
        threads.emplace_back([&, at] {
            const Written& c = written[at];
            for (int round = 0; round < 200; ++round) {
                const std::string text = localizedWholeNumber(c.value, c.locale);
                if (text != c.text) {
                    wrong[at].push_back(text);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t at = 0; at < std::size(written); ++at) {
        EXPECT_TRUE(wrong[at].empty()) << written[at].locale << ": " << wrong[at].front();
    }
}

} // namespace
} // namespace mirvak
