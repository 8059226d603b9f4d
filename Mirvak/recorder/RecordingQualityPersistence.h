#pragma once

#include "MirvakCore/archive/library/manifest/RecordingQuality.h"

#include <string_view>

namespace mirvak {

class UserDefaults;

// The chosen recording quality in the user's settings, under
// "capture.recordingQuality": what the recorder starts with and what the
// Recording settings save.
struct RecordingQualityPersistence {
    static constexpr std::string_view key = "capture.recordingQuality";

    // Saves the normalized copy as compact JSON (no "audioBitrate" when
    // automatic). A failed write is logged and leaves the stored value.
    static void save(const RecordingQuality& quality, UserDefaults& defaults);
    // The stored quality, normalized; the standard preset when there is
    // none or it does not decode (the bad value stays until the next save).
    static RecordingQuality load(const UserDefaults& defaults);
};

} // namespace mirvak
