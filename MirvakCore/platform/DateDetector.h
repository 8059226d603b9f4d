#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One date expression found in a text: its byte range in the UTF-8 text and
// the point in time it denotes. No zone is reported: the point is read in
// the zone the detection ran in.
struct DetectedDate {
    std::size_t begin = 0;
    std::size_t end = 0;
    Date date;
    friend bool operator==(const DetectedDate&, const DetectedDate&) = default;
};

// What finds date expressions in speech. Implementations resolve relative
// expressions against the `now` and the zone they are given, never against
// the machine's clock, so the same text gives the same dates whenever it is
// read.
class DateDetection {
public:
    virtual ~DateDetection() = default;
    // The expressions of `text` in text order, without overlaps.
    virtual std::vector<DetectedDate> detect(std::string_view text, Date now, const std::string& timeZoneID) const = 0;
};

// Date expressions of English and Portuguese speech, by ICU regular
// expressions (case-insensitive, accents optional where speech-to-text may
// drop them):
// - month names with an optional ordinal and year: "March 3rd", "Mar 3,
//   2026", "the 3rd of March", "3 March", "3 de março de 2026";
// - numeric day and month with an optional year ("3/4", "03.04.2026"); the
//   order of day and month is the one of the locale's short date pattern;
//   "2026-04-03" is always year, month, day;
// - bare ordinals ("the 12th") and "dia 12": the next such day on or after
//   the day of `now`;
// - spans written in digits or number words (one–twelve, um–doze): "in two
//   weeks", "within 3 days", "daqui a 3 dias", "em duas semanas", "three
//   days ago", "há dois dias", "2 meses atrás".
// Points are 12:00 of the day in the given zone (spans keep the time of
// `now`). A month and day without a year is the next such day on or after
// the day of `now`. Impossible days (31 April) are no match. Stateless
// after construction; safe to share between threads.
class DateDetector : public DateDetection {
public:
    // Day and month order from the short date pattern of the ICU default
    // locale, or of `locale` when given (an ICU locale id such as "pt_BR").
    explicit DateDetector(std::optional<std::string> locale = std::nullopt);

    std::vector<DetectedDate> detect(std::string_view text, Date now, const std::string& timeZoneID) const override;

    bool dayBeforeMonth() const { return dayFirst_; }

private:
    bool dayFirst_ = false;
};

} // namespace mirvak
