#pragma once

#include "MirvakCore/analytics/SpeakingHabits.h"

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The texts and choices of the speaking-habits card, as plain functions so
// that they are tested without a display. `percentLocale` names an ICU
// locale (empty: the user's); `numbers` is the locale of the filler rate.
struct SpeakingHabitsContentRules {
    SpeakingHabitsContentRules() = delete;

    static constexpr const char* placeholderLabel = "Loading speaking habits";
    static constexpr const char* invitation =
        "Transcribe a meeting to see how much you talk, how fast, and which filler words you use.";
    static constexpr const char* noFillers = "No filler words detected.";

    // What the card shows, first match wins: the figures of habits that
    // counted a meeting, the placeholder while a first load runs, else the
    // invitation.
    enum class Shown { figures,
                       placeholder,
                       invitation };
    static Shown shown(const std::optional<SpeakingHabits>& habits, bool loading);

    // One metric column: its label, its value (or "—") and its tooltip.
    struct Metric {
        std::string label;
        std::string value;
        std::string help;
        // "Your talk share 42%": the column as one element for assistive
        // technology.
        std::string accessibleName() const { return label + " " + value; }
        bool operator==(const Metric&) const = default;
    };
    // Talk share, pace and fillers, in that order.
    static std::vector<Metric> metrics(const SpeakingHabits& habits, const std::string& percentLocale = {},
                                       const QLocale& numbers = QLocale::system());

    // "42%" in the locale's percent format, no fraction digits, or "—".
    static std::string talkShare(const std::optional<double>& share, const std::string& percentLocale = {});
    // "150 wpm" (rounded half away from zero) or "—".
    static std::string pace(const std::optional<double>& wordsPerMinute);
    // "1.5 / 100 words" with one fraction digit in `numbers`, or "—".
    static std::string fillers(const std::optional<double>& perHundredWords,
                               const QLocale& numbers = QLocale::system());
    // "From 2 transcribed meetings. Calculated on this computer."
    static std::string footnote(std::int64_t meetingCount);
};

} // namespace mirvak
