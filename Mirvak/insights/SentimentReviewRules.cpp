/*
 * Turns sentiment figures into the strings and bar geometry that a review screen shows. Numbers
 * are made harmless first: non-finite input becomes 0, valences are held to -1...+1, and values
 * too large for 64 bits saturate, so the later formatting and casts stay defined. Locale-dependent
 * text goes through ICU formatters kept in thread-local maps, and a plain English-style text is
 * assembled by hand when ICU reports a failure. The moment and speaker texts are composed from
 * these smaller pieces, so a change to one piece shows up in tooltips and titles alike.
 */
#include "Mirvak/insights/SentimentReviewRules.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/insights/SentimentSignalLook.h"
#include "Mirvak/ui/DurationText.h"

#include <unicode/measfmt.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include <fmt/format.h>

namespace mirvak {

namespace {

icu::Locale chosenLocale(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// Making a formatter costs far more than using one: one per locale and
// thread.
const icu::number::LocalizedNumberFormatter& valenceFormat(const std::string& locale) {
    // Keyed by the name as passed, so the empty key keeps the default locale that was current at
    // its first use on this thread. Map entries don't move when others are added, which keeps the
    // returned reference valid.
    thread_local std::map<std::string, icu::number::LocalizedNumberFormatter> formats;
    auto found = formats.find(locale);
    if (found == formats.end()) {
        found = formats
                    .emplace(locale, icu::number::NumberFormatter::withLocale(chosenLocale(locale))
                                         .precision(icu::number::Precision::fixedFraction(2))
                                         .sign(UNUM_SIGN_EXCEPT_ZERO))
                    .first;
    }
    return found->second;
}

const icu::MeasureFormat* narrowDurations(const std::string& locale) {
    thread_local std::map<std::string, std::unique_ptr<icu::MeasureFormat>> formats;
    auto found = formats.find(locale);
    if (found == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::MeasureFormat>(chosenLocale(locale), UMEASFMT_WIDTH_NARROW, status);
        // A failed formatter is stored as null, so the failure is remembered for the thread and
        // speakingTime goes straight to its own text on later calls.
        if (U_FAILURE(status)) {
            format.reset();
        }
        found = formats.emplace(locale, std::move(format)).first;
    }
    return found->second.get();
}

// Rounds halves up, so 59.5 gives 60 and 0.4 gives 0. Negative and non-finite times count as 0.
std::int64_t wholeSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    const double rounded = std::round(seconds);
    // Casting a double beyond the 64-bit range is undefined; 9.2e18 lies just below the largest
    // value, about 9.223e18, so the cast is only reached in range.
    return rounded >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(rounded);
}

} // namespace

double SentimentReviewRules::clampedValence(double valence) {
    // Tested before the clamp because std::clamp would hand a NaN straight back.
    if (!std::isfinite(valence)) {
        return 0;
    }
    return std::clamp(valence, -1.0, 1.0);
}

std::string SentimentReviewRules::valenceText(double valence, const std::string& locale) {
    const double shown = clampedValence(valence);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = valenceFormat(locale).formatDouble(shown, status).toString(status);
    if (U_FAILURE(status)) {
        // Without ICU the sign is added by hand: 0.25 becomes "+0.25", while -0.4 already has its
        // minus. A value that rounds to zero loses its sign, so -0.004 gives "0.00" and not
        // "-0.00".
        const std::string plain = fmt::format("{:.2f}", shown);
        return plain == "0.00" || plain == "-0.00" ? "0.00" : (shown > 0 ? "+" + plain : plain);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string SentimentReviewRules::gaugeHelp(const std::string& valueText) {
    return "Average valence " + valueText + ", from \u22121 (negative) to +1 (positive)";
}

// On a bar 100 wide, -0.4 has length 20 and runs from x 30 to the centre at 50; +0.4 starts at 50.
// A valence of 0 starts at 50 with the minimum width of 2, so it stays visible.
SentimentReviewRules::Bar SentimentReviewRules::bar(double valence, double width) {
    const double v = clampedValence(valence);
    const double half = width * 0.5;
    const double length = half * std::abs(v);
    const bool negative = v < 0;
    return {negative ? half - length : half, std::max(length, 2.0), negative};
}

std::string SentimentReviewRules::evidenceText(const UtteranceSentiment& utterance) {
    std::string text;
    for (const std::string& entry : utterance.evidence) {
        if (!text.empty()) {
            text += ", ";
        }
        if (entry == "tone") {
            text += "overall tone";
        } else if (entry == "voice") {
            text += "raised voice";
        } else {
            text += "\u201C" + entry + "\u201D";
        }
    }
    return text;
}

std::int64_t SentimentReviewRules::count(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Drops the fraction towards zero, 2.9 to 2 and -0.5 to 0. Both ends saturate before the cast
    // for the same reason as in wholeSeconds.
    const double truncated = std::trunc(value);
    if (truncated >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (truncated <= -9.2e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(truncated);
}

std::string SentimentReviewRules::chipHelp(SentimentSignal signal, std::int64_t count) {
    return std::to_string(count) + " " + SentimentSignalLook::of(signal).lowerCaseTitle + " moments";
}

std::optional<std::pair<SentimentSignal, std::string>> SentimentReviewRules::speakerSignal(
    const SpeakerSentiment& speaker) {
    const auto dominant = speaker.flaggedCounts.dominant();
    if (!dominant) {
        return std::nullopt;
    }
    return std::make_pair(dominant->first, std::to_string(count(dominant->second)) + " " +
                                               SentimentSignalLook::of(dominant->first).lowerCaseTitle);
}

std::string SentimentReviewRules::speakingTime(double seconds, const std::string& locale) {
    const DurationUnits units = DurationUnits::of(wholeSeconds(seconds));
    if (const icu::MeasureFormat* format = narrowDurations(locale)) {
        if (std::optional<std::string> text = durationText(*format, units)) {
            return *text;
        }
    }
    // Zero units are skipped, so 1 hour, 0 minutes and 5 seconds read "1h 5s". Seconds are also
    // written when nothing else was, so a duration of zero reads "0s" and the text is never empty.
    std::string text;
    if (units.hours > 0) {
        text += std::to_string(units.hours) + "h";
    }
    if (units.minutes > 0) {
        text += (text.empty() ? "" : " ") + std::to_string(units.minutes) + "m";
    }
    if (units.seconds > 0 || text.empty()) {
        text += (text.empty() ? "" : " ") + std::to_string(units.seconds) + "s";
    }
    return text;
}

std::string SentimentReviewRules::timestamp(double seconds) {
    return playbackTimestamp(seconds, false);
}

std::string SentimentReviewRules::momentHelp(const SentimentMeetingSummary::Moment& moment) {
    return "Play from " + timestamp(moment.utterance.start) + " with three seconds of context";
}

std::string SentimentReviewRules::momentTitle(const SentimentMeetingSummary::Moment& moment) {
    // Either half can be missing; with neither a signal nor a speaker name the result is empty,
    // and callers have to cope with that.
    std::string signal;
    if (const std::optional<SentimentSignal> shown = moment.utterance.signal()) {
        signal = "possible " + SentimentSignalLook::of(*shown).lowerCaseTitle;
    }
    if (moment.speaker.empty()) {
        return signal;
    }
    return signal.empty() ? moment.speaker : moment.speaker + " \u00B7 " + signal;
}

std::string SentimentReviewRules::momentEvidence(const SentimentMeetingSummary::Moment& moment) {
    return "Evidence: " + evidenceText(moment.utterance);
}

} // namespace mirvak
