#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The media kind of the archive's organisation filter.
enum class ArchiveMediaFilter {
    any,       // "Any media"
    video,     // "With video": saved video
    audioOnly, // "Audio only": saved audio and no saved video
};

inline constexpr std::array allArchiveMediaFilters{ArchiveMediaFilter::any, ArchiveMediaFilter::video,
                                                   ArchiveMediaFilter::audioOnly};

std::string_view toString(ArchiveMediaFilter filter);
std::optional<ArchiveMediaFilter> parseArchiveMediaFilter(std::string_view raw);
std::string_view title(ArchiveMediaFilter filter);
bool includes(ArchiveMediaFilter filter, bool hasVideo, bool hasAudio);

} // namespace mirvak
