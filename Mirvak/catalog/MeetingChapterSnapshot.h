#pragma once

#include "MirvakCore/artifacts/MeetingChapter.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the chapters panel shows: the chapters in order, and why saved
// chapter titles could not be read when that happened.
struct MeetingChapterSnapshot {
    std::vector<MeetingChapter> chapters;
    std::optional<std::string> problem;

    bool operator==(const MeetingChapterSnapshot&) const = default;
};

} // namespace mirvak
