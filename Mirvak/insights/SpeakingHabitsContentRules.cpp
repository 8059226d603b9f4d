/*
 * Turns the habits' numbers into the card's texts and picks what the card shows. Each missing
 * average becomes a dash instead of a zero, so a figure that could not be worked out is not
 * mistaken for a measured one.
 */
#include "Mirvak/insights/SpeakingHabitsContentRules.h"

#include "Mirvak/meeting/MeetingInsightsContentRules.h"

namespace mirvak {

namespace {

constexpr const char* absent = "\u2014";

} // namespace

// Figures win over loading: habits with 3 meetings stay on screen during a reload, while habits
// with 0 meetings count as none and give the placeholder or the invitation.
SpeakingHabitsContentRules::Shown SpeakingHabitsContentRules::shown(const std::optional<SpeakingHabits>& habits,
                                                                    bool loading) {
    if (habits && habits->meetingCount >= 1) {
        return Shown::figures;
    }
    return loading ? Shown::placeholder : Shown::invitation;
}

// The order of this list is the order of the columns on the card.
std::vector<SpeakingHabitsContentRules::Metric> SpeakingHabitsContentRules::metrics(const SpeakingHabits& habits,
                                                                                    const std::string& percentLocale,
                                                                                    const QLocale& numbers) {
    return {
        {"Your talk share", talkShare(habits.averageTalkShare, percentLocale),
         "Average share of talk time in meetings where both your microphone and meeting audio were transcribed"},
        {"Your pace", pace(habits.averageWordsPerMinute), "Words per minute while you were speaking"},
        {"Fillers", fillers(habits.fillersPerHundredWords(), numbers), "Filler words per hundred of your words"},
    };
}

std::string SpeakingHabitsContentRules::talkShare(const std::optional<double>& share,
                                                  const std::string& percentLocale) {
    return share ? MeetingInsightsContentRules::percent(*share, percentLocale) : absent;
}

// The optional is passed on whole, so the missing case is decided there and not here.
std::string SpeakingHabitsContentRules::pace(const std::optional<double>& wordsPerMinute) {
    return MeetingInsightsContentRules::pace(wordsPerMinute);
}

// A rate of 12.34 gives "12.3 / 100 words", or "12,3 / 100 words" with a German `numbers`; only
// the number follows the locale.
std::string SpeakingHabitsContentRules::fillers(const std::optional<double>& perHundredWords,
                                                const QLocale& numbers) {
    if (!perHundredWords) {
        return absent;
    }
    return numbers.toString(*perHundredWords, 'f', 1).toStdString() + " / 100 words";
}

// Only 1 takes the singular; 0 and 2 both read "meetings".
std::string SpeakingHabitsContentRules::footnote(std::int64_t meetingCount) {
    return "From " + std::to_string(meetingCount) + " transcribed " + (meetingCount == 1 ? "meeting" : "meetings") +
           ". Calculated on this computer.";
}

} // namespace mirvak
