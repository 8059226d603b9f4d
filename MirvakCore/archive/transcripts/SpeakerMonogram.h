#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak {

// The badge of a speaker: one or two letters and a colour from a palette,
// the same for the same name wherever it appears.
struct SpeakerMonogram {
    // The upper-cased first characters of the first and last word of the
    // name ("North Star" gives "NS"), of the local part of an e-mail
    // address, or "?" when the name has no word that starts with a letter or
    // a number.
    static std::string initials(std::string_view name);

    // A palette position in 0 ..< count from the 64-bit FNV-1a hash of the
    // name's UTF-8 bytes as given; 0 for a count below 1.
    static std::int64_t paletteIndex(std::string_view name, std::int64_t count);
};

} // namespace mirvak
