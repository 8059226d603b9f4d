#include "MirvakCore/explore/ExploreMeeting.h"

#include <algorithm>

namespace mirvak {

std::string ExploreMeeting::displayTitle() const {
    return calendarTitle && !calendarTitle->empty() ? *calendarTitle : title;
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
