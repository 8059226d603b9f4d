#include "MirvakCore/archive/transcripts/TranscriptRevisionKind.h"

namespace mirvak {

std::string revisionKindText(const TranscriptDocument& document) {
    std::string text;
    if (document.revisionOrigin == TranscriptDocument::RevisionOrigin::speakerAttribution) {
        text = "Speaker tags";
    } else if (document.revisionOrigin == TranscriptDocument::RevisionOrigin::userCorrection) {
        text = "User correction";
    }
    // A copy that only wrote the names another track read keeps its
    // parent's origin, and would read as its parent.
    if (writesNamesOfOtherTracks(document)) {
        text += text.empty() ? "Names from other tracks" : " \u00B7 Names from other tracks";
    }
    return text;
}

} // namespace mirvak
