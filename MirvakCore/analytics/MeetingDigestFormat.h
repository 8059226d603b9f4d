#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// The short English texts of a digest's numbers, shared by its Markdown and
// its window. Pure functions; changes are signed with "+" or the minus sign
// U+2212, never the ASCII hyphen.
class MeetingDigestFormat {
public:
    MeetingDigestFormat() = delete;

    // "< 1 min" for 0 < seconds < 30, else whole minutes rounded half up:
    // "59 min", "1 h 05 min". Not finite or negative reads as 0; at most
    // ten years of 365.25 days.
    static std::string duration(double seconds);
    // "no change" below 30 seconds either way (or not finite), else the
    // sign and `duration` of the magnitude: "+25 min", "−2 min".
    static std::string durationDelta(double seconds);
    // "no change", "+1 meeting", "−3 meetings".
    static std::string countDelta(std::int64_t change);
    // "1 meeting", "0 meetings", "5 meetings".
    static std::string meetings(std::int64_t count);
    // value / total as a whole percentage, halves away from zero ("13%" for
    // 1 of 8); "0%" unless the total is positive and the value finite.
    static std::string percent(double value, double total);
};

} // namespace mirvak
