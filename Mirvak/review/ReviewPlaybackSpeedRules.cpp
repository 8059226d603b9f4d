#include "Mirvak/review/ReviewPlaybackSpeedRules.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace mirvak::ReviewPlaybackSpeedRules {

std::string durationText(double seconds) {
    double whole = std::isfinite(seconds) ? std::round(seconds) : 0; // halves away from zero
    if (whole < 0) {
        whole = 0;
    }
    const auto total = static_cast<long long>(whole);
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long rest = total % 60;

    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_NARROW, status);
    std::vector<icu::Measure> measures;
    auto add = [&](long long value, icu::MeasureUnit* unit) {
        if (value != 0) {
            measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)), unit, status);
        } else {
            delete unit;
        }
    };
    add(hours, icu::MeasureUnit::createHour(status));
    add(minutes, icu::MeasureUnit::createMinute(status));
    add(rest, icu::MeasureUnit::createSecond(status));
    if (measures.empty()) {
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(0)), icu::MeasureUnit::createSecond(status),
                              status);
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) {
        return std::to_string(total) + "s";
    }
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string skipSilenceHelp(const SilenceSkipPlan& plan) {
    if (!plan.hasTranscript) {
        return "Transcribe this meeting to find silences worth skipping.";
    }
    std::string help = "Jump over pauses longer than 2 seconds without speech on any track.";
    if (!plan.untranscribedSourceIDs.empty()) {
        help += " Tracks without a transcript are never skipped.";
    }
    return help;
}

bool canSkipSilence(const SilenceSkipPlan& plan, bool repeating) {
    return plan.hasTranscript && !repeating;
}

std::optional<TimeLine> timeLine(const SilenceSkipPlan& plan, double speed, bool skipping, bool isPlanning) {
    const double saved = plan.timeSaved(speed, skipping);
    if (saved >= 1.0) {
        return TimeLine{"Time saved: " + durationText(saved),
                        "Plays in " + durationText(plan.listeningDuration(speed, skipping)) + " instead of " +
                            durationText(plan.duration) + ".",
                        false};
    }
    if (!plan.hasTranscript && !isPlanning) {
        return TimeLine{"Skip silence needs a transcript", {}, true};
    }
    return std::nullopt;
}

} // namespace mirvak::ReviewPlaybackSpeedRules
