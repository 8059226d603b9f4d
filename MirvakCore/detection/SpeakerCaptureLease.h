#pragma once

#include "MirvakCore/detection/CaptureLease.h"

namespace mirvak {

// The capture lease for the speaker tags of one browser tab: the shared
// record as it stands.
using SpeakerCaptureLease = CaptureLease;

} // namespace mirvak
