#include "MirvakCore/explore/ExploreMeeting.h"

#include <algorithm>

namespace mirvak {

std::string ExploreMeeting::displayTitle() const {
    return calendarTitle && !calendarTitle->empty() ? *calendarTitle : title;
}

std::map<std::string, double> ExploreMeeting::talkTime() const {
    std::map<std::string, double> result;
    for (const ExploreUtterance& utterance : utterances) {
        result[utterance.speaker] += std::max(utterance.end - utterance.start, 0.0);
    }
    return result;
}

void ExploreMeeting::sortUtterances(std::vector<ExploreUtterance>& utterances) {
    std::stable_sort(utterances.begin(), utterances.end(), [](const ExploreUtterance& a, const ExploreUtterance& b) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        return a.id < b.id;
    });
}

} // namespace mirvak
