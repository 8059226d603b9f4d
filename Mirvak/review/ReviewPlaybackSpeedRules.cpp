#include "Mirvak/review/ReviewPlaybackSpeedRules.h"

#include "Mirvak/ui/DurationText.h"

#include <unicode/measfmt.h>

#include <cmath>
#include <memory>

namespace mirvak::ReviewPlaybackSpeedRules {

std::string durationText(double seconds) {
    double whole = std::isfinite(seconds) ? std::round(seconds) : 0; // halves away from zero
    if (whole < 0) {
        whole = 0;
    }
    const auto total = static_cast<long long>(whole);
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_NARROW, status);
    std::optional<std::string> text =
        U_SUCCESS(status) ? mirvak::durationText(format, DurationUnits::of(total)) : std::nullopt;
    return text ? *text : std::to_string(total) + "s";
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
