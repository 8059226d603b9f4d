/*
 * Sums up one person's speaking over many meetings. The constructor adds up words, talk time and
 * fillers, then derives the averages and the ranked filler list from those totals; meetings in
 * which the person has no passage count for nothing.
 */
#include "MirvakCore/analytics/SpeakingHabits.h"

#include "MirvakCore/analytics/MeetingInsightsCalculator.h"

#include <algorithm>
#include <map>
#include <string>

namespace mirvak {

SpeakingHabits::SpeakingHabits(const std::vector<MeetingInsights>& insights, std::int64_t topFillerLimit) {
    double talkTime = 0;
    std::vector<double> shares;
    std::map<std::string, std::int64_t> fillers;
    for (const MeetingInsights& meeting : insights) {
        const MeetingInsights::Participant* you = meeting.you();
        if (!you || you->passages < 1) {
            continue;
        }
        ++meetingCount;
        words += you->words;
        talkTime += you->talkTime;
        // A meeting without a share or without the others' transcript is left out of this average
        // but still adds its words, time and fillers.
        if (meeting.yourTalkShare && meeting.hasOthersTranscript) {
            shares.push_back(*meeting.yourTalkShare);
        }
        for (const MeetingInsights::Filler& filler : meeting.yourFillers) {
            fillers[filler.word] += filler.count;
        }
    }
    if (!shares.empty()) {
        double sum = 0;
        for (double share : shares) {
            sum += share;
        }
        // Meetings weigh the same whatever their length: shares of 0.2 and 0.6 give 0.4.
        averageTalkShare = sum / static_cast<double>(shares.size());
    }
    // The pace comes from the totals, so longer meetings weigh more.
    if (talkTime >= MeetingInsightsCalculator::minimumPaceDuration && words >= 1) {
        averageWordsPerMinute = static_cast<double>(words) / (talkTime / 60.0);
    }
    // The total is taken before the list is cut, so it includes fillers that are not shown. The
    // map yields words in sorted order, which the stable sort below keeps among equal counts.
    for (const auto& [word, count] : fillers) {
        fillerCount += count;
        if (count >= 1) {
            topFillers.push_back({word, count});
        }
    }
    std::stable_sort(topFillers.begin(), topFillers.end(),
                     [](const MeetingInsights::Filler& a, const MeetingInsights::Filler& b) { return a.count > b.count; });
    // A negative limit becomes 0; cast directly it would turn into a huge one.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(topFillerLimit, 0));
    if (topFillers.size() > limit) {
        topFillers.resize(limit);
    }
}

std::optional<double> SpeakingHabits::fillersPerHundredWords() const {
    if (words >= 1) {
        return static_cast<double>(fillerCount) * 100.0 / static_cast<double>(words);
    }
    return std::nullopt;
}

} // namespace mirvak
