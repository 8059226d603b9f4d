#include "MirvakCore/artifacts/MomentPlayback.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mirvak {

namespace {

constexpr const char* applicationAudioSource = "application_audio";
constexpr double leadBeforeUtterance = 3;
constexpr double momentLeadIn = 10;
constexpr double mediaReachAfterMoment = 5;

} // namespace

MomentPlayback::MomentPlayback(const MomentMarker& marker, const std::optional<MomentSuggestion>& suggestion,
                               const Meeting& meeting, const std::string& microphone) {
    const double offset = marker.offset;
    if (suggestion) {
        sourceID = suggestion->sourceID;
    } else if (!microphone.empty()) {
        sourceID = microphone;
    } else {
        sourceID = applicationAudioSource;
    }
    const double anchor = suggestion ? suggestion->start : offset;
    start = std::min(std::max(anchor - leadBeforeUtterance, 0.0), std::max(offset - momentLeadIn, 0.0));

    // Every source but the microphones plays along; of the microphones only
    // the one chosen. The times are tested first: a long meeting has
    // hundreds of segments, and few of them reach the moment.
    std::vector<const std::string*> eligible;
    for (const Source& source : meeting.sources) {
        if (source.kind != "microphone" || source.id == sourceID) {
            eligible.push_back(&source.id);
        }
    }
    hasMedia = std::any_of(meeting.segments.begin(), meeting.segments.end(), [&](const Segment& segment) {
        return segment.start <= offset + mediaReachAfterMoment && segment.start + segment.duration > start &&
               std::any_of(eligible.begin(), eligible.end(),
                           [&](const std::string* id) { return *id == segment.sourceID; });
    });
}

} // namespace mirvak
