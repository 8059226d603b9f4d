#include "MirvakCore/explore/ExploreMoment.h"

#include <algorithm>

namespace mirvak {

ExploreMoment ExploreMoment::of(const ExploreMeeting& meeting, const ExploreUtterance& utterance) {
    return ExploreMoment{meeting.id,          meeting.displayTitle(), meeting.startedAt,
                         utterance.sourceID,  utterance.start,        utterance.text,
                         utterance.speaker,   std::max(utterance.end, utterance.start)};
}

} // namespace mirvak
