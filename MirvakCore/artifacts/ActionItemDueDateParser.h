#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/DateDetector.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace mirvak {

// Finds the deadline an English or Portuguese sentence names ("by EOD",
// "amanhã", "end of the month", "next Friday", "sexta que vem", "March
// 3rd", "dia 12", "in two weeks") and answers 12:00 of that day in the
// parser's zone.
//
// Two phases. First a fixed, ordered list of relative phrases on the folded
// text: the first rule whose pattern matches anywhere decides. Only when
// none does, the date detector reads the text as given; a detected date
// counts when its words name a calendar date or a span of days, weeks or
// months, and when it lies from the start of the reference day up to 400
// days after the reference.
//
// Everything is counted from `reference` in the Gregorian calendar of the
// zone (weeks from Monday): the detector runs with the reference as its
// clock and in the parser's zone, so the same sentence gives the same day
// whenever it is read again. A plain value; any thread.
class ActionItemDueDateParser {
public:
    // `timeZone` is a zone identifier; an unknown or empty one means the
    // machine's current zone. Without a detector the shared English and
    // Portuguese `DateDetector` is used.
    ActionItemDueDateParser(Date reference, std::string_view timeZone,
                            std::shared_ptr<const DateDetection> detector = nullptr);

    Date reference() const { return reference_; }
    // The zone actually used (the machine's when the given one was unknown).
    const std::string& timeZone() const { return timeZone_; }

    std::optional<Date> dueDate(std::string_view text) const;

    // Phase 1 over folded text, phase 2 over the text as spoken, and the
    // move to noon.
    std::optional<Date> relativeDate(const icu::UnicodeString& folded) const;
    std::optional<Date> detectedDate(std::string_view text) const;
    Date normalizedToNoon(Date date) const;

    // The detector used when the caller names none.
    static std::shared_ptr<const DateDetection> standardDetector();

    static constexpr double acceptanceWindow = 34'560'000; // 400 days in seconds

private:
    Date reference_;
    std::string timeZone_;
    std::shared_ptr<const DateDetection> detector_;
};

} // namespace mirvak
