#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/MeetingInsights.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The texts and numbers of the "Insights" section, as plain functions so
// that they are tested without a display. `locale` names an ICU locale;
// empty is the user's.
struct MeetingInsightsContentRules {
    MeetingInsightsContentRules() = delete;

    static constexpr int maximumChips = 8;

    // The note above the statistics, with what is missing for a full view.
    static std::string note(const MeetingInsights& insights);
    // ICU's percent format with no fraction digits ("40%" in US English).
    static std::string percent(double share, const std::string& locale = {});
    // "You spoke 40% of the time", when the user's share is known.
    static std::optional<std::string> youSpoke(const MeetingInsights& insights, const std::string& locale = {});
    // The participants in the talk-share bar: those who spoke at all.
    static std::vector<MeetingInsights::Participant> speakers(const MeetingInsights& insights);
    // The width of each speaker's segment of a bar `width` wide, one point
    // taken off each for the gap.
    static std::vector<double> segmentWidths(const MeetingInsights& insights, double width);
    // The bar's value for assistive technology: "<name> <percent>, …".
    static std::string talkShareValue(const MeetingInsights& insights, const std::string& locale = {});
    // The theme's accent for the user, the palette entry of its place among
    // the others for everyone else.
    static Theme::Rgb participantColor(const Theme& theme, const MeetingInsights& insights,
                                       const MeetingInsights::Participant& participant);
    // "180 wpm" (rounded half away from zero) or "—", and its tooltip.
    static std::string pace(const std::optional<double>& wordsPerMinute);
    static std::string paceHelp(const std::optional<double>& wordsPerMinute);
    // "Ana · 2m 5s at 1:05".
    static std::string monologueDetail(const MeetingInsights::Monologue& monologue, const std::string& locale = {});
    static std::string monologuePlayHelp(const MeetingInsights::Monologue& monologue);
    static std::string questions(const MeetingInsights& insights);
    static std::string interruptions(const MeetingInsights& insights);
    // None without recorded time.
    static std::optional<std::string> silence(const MeetingInsights& insights, const std::string& locale = {});
    // "1.5 per 100 words" in the locale's decimals, when there are fillers
    // and words.
    static std::optional<std::string> fillerRate(const MeetingInsights& insights, const std::string& locale = {});
    // "um, 3 times".
    static std::string chipName(const MeetingInsights::Filler& filler);
};

} // namespace mirvak
