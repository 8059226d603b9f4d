#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <string>

namespace mirvak {

// What made revision `document`, in the words every label of a revision
// uses (the revision picker, the notes export): "Speaker tags" or "User
// correction" by its origin, then "Names from other tracks" for a copy that
// only wrote those names (`writesNamesOfOtherTracks`), joined by " · ".
// Empty for a machine transcript as recognised, which the picker shows with
// no words and the export calls "Machine transcript".
std::string revisionKindText(const TranscriptDocument& document);

} // namespace mirvak
