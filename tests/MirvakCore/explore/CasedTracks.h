#pragma once

// A meeting's two tracks transcribed one after the other, as the
// processing worker stores them, for the tests of the transcript casing.

#include "MirvakCore/archive/library/store/Archive.h"

#include <map>
#include <string>
#include <vector>

namespace mirvak::test {

// The passages of a meeting's microphone ("mic") and window audio ("app")
// as the recogniser hears them, cased and saved track by track in `order`
// in a new meeting of `archive`, then the names the transcripts read
// written into both (the names copy of each track); the texts by source.
std::map<std::string, std::vector<std::string>> transcribedTracks(const Archive& archive,
                                                                  const std::map<std::string, std::vector<std::string>>& heard,
                                                                  const std::vector<std::string>& order);

} // namespace mirvak::test
