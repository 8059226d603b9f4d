#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Display titles and series keys of meeting titles. Titles come from
// browser tabs, native windows and calendar events and carry noise: the
// browser's name after a separator, the meeting application's name,
// microphone and camera status, platform prefixes, and for web meetings
// often only a generated meeting code. Pure functions over constant
// tables; any thread may call them.
namespace MeetingSeriesBuilder {

// The title without its noise. Segments (split at "|", "–", "—" and then
// at " - ") are walked in order: a browser name ends the useful part, empty
// segments, application names and segments beginning with "microphone" or
// "camera" (folded) are dropped, the rest are joined with " - ". Then the
// prefixes "Meet: ", "Zoom: " and "Teams: " are removed in that order
// (case-sensitive), and the result is trimmed. When nothing is left the
// whole title trimmed comes back; a bare meeting code becomes
// "Google Meet call". Empty only when the trimmed title is empty.
std::string cleanTitle(std::string_view title);

// The folded words of the cleaned title that name a series: tokens of
// letters, numbers and "-" that hold a letter and no number, are no month
// name and no meeting code, joined with single spaces. Empty when no token
// is left or every one left is a generic word ("meeting", "call", …): such
// a meeting belongs to no series.
std::string seriesKey(std::string_view title);

// Whether the text has the shape of a generated web-meeting code: split at
// "-" (empty pieces dropped), exactly three pieces of 3, 4 and 3 characters.
bool isMeetCode(std::string_view text);

} // namespace MeetingSeriesBuilder

} // namespace mirvak
