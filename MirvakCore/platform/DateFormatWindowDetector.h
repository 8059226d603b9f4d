#pragma once

#include "MirvakCore/platform/DateDetector.h"

#include <string>
#include <vector>

namespace mirvak {

// Date expressions written the way the locale writes dates in full, long
// and medium form ("Tuesday, March 10, 2026", "10 de março de 2026",
// "Mar 10, 2026") and the locale's relative day words ("today",
// "tomorrow", "the day after tomorrow", "ontem", "amanhã" …).
//
// Each window of one to six words, leftmost first and longest first, is
// tried as a whole: a relative word (compared case- and
// diacritic-insensitively) moves `now` by its days in the given zone; any
// other window must be parsed completely and strictly (not leniently) by
// one of the locale's date formats. Relative words are resolved here from
// the locale's words rather than by the date formats' own relative
// parsing, which reads the machine's clock. Points are 12:00 of their day
// in the given zone; windows never overlap.
//
// Stateless after construction (formats are made per call); safe to share
// between threads.
class DateFormatWindowDetector : public DateDetection {
public:
    // `locale` is an ICU locale id ("en_US", "pt_BR"); empty means the ICU
    // default locale. Throws std::runtime_error when ICU has no date
    // formats for it.
    explicit DateFormatWindowDetector(std::string locale = {});

    std::vector<DetectedDate> detect(std::string_view text, Date now, const std::string& timeZoneID) const override;

    static constexpr std::size_t longestWindow = 6;

private:
    struct RelativeWord {
        std::string folded;
        int days = 0;
    };
    std::string locale_;
    std::vector<RelativeWord> relativeWords_;
};

} // namespace mirvak
